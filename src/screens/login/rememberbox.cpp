/*
 * Paints a checkable button as a tick box with a label and leaves input and the checked state to
 * QAbstractButton. Hover is read from underMouse() at paint time, so the enter and leave handlers
 * have to request the repaints.
 */
#include "screens/login/rememberbox.h"

#include "screens/login/loginicons.h"
#include "screens/login/loginstyle.h"

#include <QPainter>

RememberBox::RememberBox(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a click leaves the keyboard focus in the form's field
    setFont(LoginStyle::font(13));
}

// The leading 26 px must match the text offset in paintEvent, or the hint no longer fits the
// label; a 90 px label gives a width of 118.
QSize RememberBox::sizeHint() const
{
    return {26 + fontMetrics().horizontalAdvance(text()) + 2, 22};
}

void RememberBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(1, (height() - 18) / 2.0, 18, 18);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(LoginStyle::accent());
        p.drawRoundedRect(box, 5, 5);
        LoginIcons::paint(p, box.adjusted(2, 2, -2, -2), LoginIcons::Glyph::Check, Qt::white, 2.6);
    } else {
        p.setPen(QPen(underMouse() ? LoginStyle::muted() : LoginStyle::fieldHover(), 1.3));
        p.setBrush(LoginStyle::field());
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    if (hasFocus()) {
        // Centred 1.5 px outside the box, the 3 px pen has its inner edge on the box's sides.
        p.setPen(QPen(LoginStyle::accentSoft(), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 6, 6);
    }
    p.setPen(underMouse() ? LoginStyle::text() : LoginStyle::textSoft());
    p.drawText(QRectF(26, 0, width() - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

/*
 * Draws a text link that is underlined while hovered or focused. The size hint and the underline
 * both measure the text with the widget's own font, so they follow it when it changes.
 */
#include "screens/login/linkbutton.h"

#include "screens/login/loginstyle.h"

#include <QPainter>

LinkButton::LinkButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a click leaves the keyboard focus in the form's field
    setFont(LoginStyle::font(13, QFont::DemiBold));
}

QSize LinkButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 4, 22};
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool hot = underMouse() && isEnabled();
    p.setPen(hot ? Theme::Chrome::accentPale() : Theme::Chrome::accentLight());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignRight, text());
    if (hot || hasFocus()) {
        // The text is right-aligned, so the line starts one text width from the right edge to lie
        // exactly under it.
        const int w = fontMetrics().horizontalAdvance(text());
        const int y = height() / 2 + fontMetrics().ascent() / 2 + 3;
        p.drawLine(width() - w, y, width(), y);
    }
}

/*
 * A hand-painted button that shows a text, its placeholder state and whether the list is open.
 * setOpen() starts m_turn, whose values land in m_chevronAngle and request repaints, so
 * paintEvent() just draws the current angle. A click does not change the open state here; whoever
 * owns the field calls setOpen().
 */
#include "screens/login/brokerpickerfield.h"

#include "screens/login/loginicons.h"
#include "screens/login/loginstyle.h"

#include <QPainter>

using LoginIcons::Glyph;

BrokerPickerField::BrokerPickerField(QWidget *parent)
    : QAbstractButton(parent)
{
    setFixedHeight(46);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(LoginStyle::font(14));
    m_turn.setDuration(160);
    m_turn.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_chevronAngle = v.toReal();
        update();
    });
}

void BrokerPickerField::setDisplay(const QString &text, bool placeholder)
{
    setText(text);
    m_placeholder = placeholder;
    update();
}

void BrokerPickerField::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    m_turn.stop();
    // Starting from the current angle keeps a reversal smooth: closed at 120 degrees, the chevron
    // turns back from 120 to 0 without jumping to 180 first.
    m_turn.setStartValue(m_chevronAngle);
    m_turn.setEndValue(open ? 180.0 : 0.0);
    m_turn.start();
    update();
}

void BrokerPickerField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The focus ring's 3 px pen reaches 1.5 px beyond the box, so this inset keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const bool active = m_open || hasFocus();
    if (active) {
        p.setPen(QPen(LoginStyle::accentSoft(), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 11, 11);
    }
    p.setBrush(LoginStyle::field());
    const QColor border = active ? LoginStyle::accent()
        : underMouse()           ? LoginStyle::fieldHover()
                                 : LoginStyle::fieldBorder();
    p.setPen(QPen(border, 1));
    p.drawRoundedRect(box, 10, 10);

    LoginIcons::paint(p, QRectF(15, (height() - 18) / 2.0, 18, 18), Glyph::Server,
                      active ? LoginStyle::accent() : LoginStyle::dim());

    p.setFont(font());
    p.setPen(m_placeholder ? LoginStyle::dim() : LoginStyle::text());
    const QRectF textRect(44, 0, width() - 44 - 40, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));

    const QPointF c(width() - 22, height() / 2.0);
    // The chevron is drawn last because the painter stays moved and rotated from here on; anything
    // painted later would turn with it.
    p.translate(c);
    p.rotate(m_chevronAngle);
    LoginIcons::paint(p, QRectF(-9, -9, 18, 18), Glyph::ChevronDown,
                      m_open ? LoginStyle::accent() : LoginStyle::muted());
}

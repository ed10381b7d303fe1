/*
 * Draws a two-state switch over QAbstractButton, which handles the clicks, the keyboard and the
 * checked state. Painting reads the checked, enabled, focus and danger states afresh each time, so
 * a change needs only a repaint.
 */
#include "ui/kit/toggleswitch.h"

#include "ui/kit/theme.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void ToggleSwitch::setDanger(bool danger)
{
    if (m_danger == danger)
        return;
    m_danger = danger;
    update();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px focus outline inside the widget and sharp.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? (m_danger ? Theme::danger() : Theme::accent()) : Theme::border();
    if (!isEnabled())
        fill = isChecked() ? (m_danger ? Theme::dangerDisabled() : Theme::accentDisabled()) : Theme::disabledBorder();
    p.setPen(hasFocus() ? QPen(Theme::accentFocus(), 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // At 30 x 16 the track runs from 0.5 to 29.5 and the knob is 15 - 4 = 11 wide, so its left
    // edge is at 2.5 when off and 16.5 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

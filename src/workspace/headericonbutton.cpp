/*
 * Paints a flat icon button whose look comes from four inputs: highlight, hover or press, keyboard
 * focus and an optional dot. The setters and the enter and leave handlers just store state and ask
 * for a repaint. While the dot is shown, an endless animation feeds m_pulse from 0 to 1, and each
 * step repaints the button.
 */
#include "workspace/headericonbutton.h"

#include "workspace/workspacestyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

HeaderIconButton::HeaderIconButton(Icons::Name icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_anim = new QVariantAnimation(this);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(1400);
    m_anim->setLoopCount(-1);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pulse = v.toReal();
        update();
    });
}

void HeaderIconButton::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void HeaderIconButton::setDotVisible(bool visible)
{
    // Leaving early on an unchanged value also keeps a repeated call from restarting the pulse
    // halfway through.
    if (visible == m_dot)
        return;
    m_dot = visible;
    if (visible)
        m_anim->start();
    else
        m_anim->stop();
    // Without this reset the phase at which the animation stopped would linger until its next
    // value.
    m_pulse = 0;
    update();
}

void HeaderIconButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HeaderIconButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HeaderIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel focus outline on whole pixels and keeps it inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Qt::transparent;
    if (m_highlighted)
        fill = WorkspaceStyle::accent();
    else if (m_hover || isDown())
        fill = WorkspaceStyle::raised();
    if (fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 3, 3);
    }
    if (hasFocus()) {
        p.setPen(QPen(WorkspaceStyle::accentText(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 3, 3);
    }
    const QColor ink =
        m_highlighted ? QColor(Qt::white) : (m_hover ? WorkspaceStyle::text() : WorkspaceStyle::textSoft());
    const qreal side = 15;
    Icons::paint(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_icon, ink);
    if (m_dot) {
        const QPointF centre(width() - 8.5, 7.5);
        // A ring that grows and fades around a steady dot.
        QColor halo = WorkspaceStyle::red();
        // Halfway through a pulse the halo has opacity 0.55 * 0.5 = 0.275 and radius 3 + 2 = 5. At
        // the end it is fully transparent, so the jump back to the start of the loop is hardly
        // seen.
        halo.setAlphaF(0.55 * (1.0 - m_pulse));
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        const qreal r = 3.0 + 4.0 * m_pulse;
        p.drawEllipse(centre, r, r);
        p.setBrush(WorkspaceStyle::red());
        p.setPen(QPen(WorkspaceStyle::header(), 1.2));
        p.drawEllipse(centre, 3.2, 3.2);
    }
}

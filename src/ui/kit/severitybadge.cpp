/*
 * Paints a filled circle with a faint ring and a centred icon at a fixed 44 px size; set swaps
 * icon and colours together and repaints.
 */
#include "ui/kit/severitybadge.h"

#include <QPainter>

SeverityBadge::SeverityBadge(Icons::Name icon, const QColor &color, const QColor &background, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(color)
    , m_background(background)
{
    setFixedSize(44, 44);
}

void SeverityBadge::set(Icons::Name icon, const QColor &color, const QColor &background)
{
    m_icon = icon;
    m_color = color;
    m_background = background;
    update();
}

void SeverityBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor ring = m_color;
    ring.setAlpha(60);
    p.setPen(QPen(ring, 1));
    p.setBrush(m_background);
    p.drawEllipse(r);
    const qreal icon = 24;
    // The circle's centre is at 22, so the 24 px icon covers 10 to 34 in both directions.
    Icons::paint(p, QRectF(r.center().x() - icon / 2, r.center().y() - icon / 2, icon, icon), m_icon, m_color);
}

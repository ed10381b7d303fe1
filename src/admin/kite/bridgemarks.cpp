/*
 * Paints a round mark whose colours follow a single flag. The kind given at construction sets the
 * fixed size and picks the branch in paintEvent(), while setActive() stores the flag and asks for
 * a repaint if it changed.
 */
#include "admin/kite/bridgemarks.h"

#include "ui/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

BridgeMark::BridgeMark(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setFixedSize(sizeHint());
}

QSize BridgeMark::sizeHint() const
{
    return m_kind == Kind::Dot ? QSize(10, 10) : QSize(64, 64);
}

void BridgeMark::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void BridgeMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = m_active ? Theme::profit() : Theme::textDisabled();
    // The 2 px ring pen reaches 1 px either side of its path, so this inset keeps it inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (m_kind == Kind::Dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_active ? Theme::alpha(Theme::online(), 70) : Theme::alpha(ink, 50));
        // In the 10 px dot this faint halo is 8 px across and the solid core below is 4 px.
        p.drawEllipse(r);
        p.setBrush(m_active ? Theme::online() : ink);
        p.drawEllipse(r.adjusted(2, 2, -2, -2));
        return;
    }
    p.setPen(QPen(m_active ? Theme::alpha(ink, 90) : Theme::borderLight(), 2));
    p.setBrush(m_active ? Theme::profitSoft() : Theme::surfaceAlt());
    p.drawEllipse(r);
    paintKey(p, ink);
}

void BridgeMark::paintKey(QPainter &p, const QColor &ink)
{
    // A key lying on a diagonal: a ring for the bow, a shaft and two teeth, in a 24-unit box.
    p.save();
    // At 64 px a unit is 64 / 48 = 1.33 px, so the 24-unit box spans half the mark.
    const qreal unit = width() / 48.0;
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(-45);
    p.scale(unit, unit);
    QPen pen(ink, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(-9, 0), 5.5, 5.5);
    QPainterPath shaft;
    shaft.moveTo(-3.5, 0);
    shaft.lineTo(13, 0);
    shaft.moveTo(13, 0);
    shaft.lineTo(13, 4.5);
    shaft.moveTo(8.5, 0);
    shaft.lineTo(8.5, 3.5);
    p.drawPath(shaft);
    p.restore();
}

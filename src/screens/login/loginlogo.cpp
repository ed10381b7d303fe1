/*
 * Draws the mark from an SVG resource chosen by variant, and paints a simpler one by hand when
 * that resource is absent or does not parse. Both ways save and restore the painter, so the
 * caller's pen, brush and transform survive.
 */
#include "screens/login/loginlogo.h"

#include "ui/kit/theme.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace {

void paintStandIn(QPainter &p, const QRectF &r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are set out on a 64-unit square. The scale comes from the width alone: a
    // rect 22 px wide gives 0.34375, and one taller than wide stays empty at the bottom.
    const qreal s = r.width() / 64.0;
    p.translate(r.topLeft());
    p.scale(s, s);
    QLinearGradient face(0, 0, 64, 64);
    face.setColorAt(0, Theme::Chrome::logoDeep());
    face.setColorAt(1, Theme::Chrome::accentDeep());
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 5.5, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QPointF(30, 30), 15, 15);
    p.drawLine(QPointF(36, 36), QPointF(48, 48));
    QPainterPath trend;
    trend.moveTo(19, 35);
    trend.lineTo(26, 28);
    trend.lineTo(31, 32);
    trend.lineTo(41, 21);
    p.setPen(QPen(Theme::Chrome::mint(), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(trend);
    p.restore();
}

} // namespace

void LoginLogo::paint(QPainter &painter, const QRectF &rect, Variant variant)
{
    const QString path =
        variant == Variant::Large ? QStringLiteral(":/images/login-logo.svg") : QStringLiteral(":/images/logo.svg");
    if (QFile::exists(path)) {
        QSvgRenderer renderer(path);
        if (renderer.isValid()) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, rect);
            painter.restore();
            return;
        }
    }
    paintStandIn(painter, rect);
}

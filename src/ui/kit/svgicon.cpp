/*
 * Draws small line icons from SVG text built in code. svg() holds the shapes; pixmap() renders
 * them once into a fixed bitmap, while icon() returns a QIcon whose engine keeps just the glyph
 * and colour and renders afresh at the size asked for. Both go through svg(), so a shape is
 * changed in one place.
 */
#include "ui/kit/svgicon.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace SvgIcon {

QString svg(Glyph glyph, const QColor &color)
{
    QString body;
    switch (glyph) {
    case Glyph::Shield:
        body = QStringLiteral("<path d='M12 2.5 4.5 5.5v6c0 4.6 3.1 8.6 7.5 10 4.4-1.4 7.5-5.4 7.5-10v-6z'/>"
                              "<path d='M9 12l2.2 2.2L15.5 10'/>");
        break;
    case Glyph::Refresh:
        body = QStringLiteral("<path d='M20 11a8 8 0 0 0-14.3-4.9L4 8'/><path d='M4 3.5V8h4.5'/>"
                              "<path d='M4 13a8 8 0 0 0 14.3 4.9L20 16'/><path d='M20 20.5V16h-4.5'/>");
        break;
    case Glyph::Download:
        body = QStringLiteral("<path d='M12 3.5v11'/><path d='M7.5 10.5 12 15l4.5-4.5'/><path d='M4.5 19.5h15'/>");
        break;
    case Glyph::Close:
        body = QStringLiteral("<path d='M6 6l12 12'/><path d='M18 6 6 18'/>");
        break;
    }
    // QColor::name() is #rrggbb, so the colour's alpha is not carried into the stroke.
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='%1' "
                          "stroke-width='1.8' stroke-linecap='round' stroke-linejoin='round'>%2</svg>")
        .arg(color.name(), body);
}

QPixmap pixmap(Glyph glyph, const QColor &color, int logicalSize, qreal devicePixelRatio)
{
    QSvgRenderer renderer(svg(glyph, color).toUtf8());
    // Physical pixels: logicalSize 16 at ratio 1.5 gives a 24×24 bitmap.
    QPixmap pm(QSize(logicalSize, logicalSize) * devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    renderer.render(&p);
    p.end();
    // Set after painting, so that the SVG is drawn in physical pixels and only later uses see the
    // logical size.
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

namespace {
/// Renders the SVG at whatever size and scale the icon is asked for.
class Engine : public QIconEngine
{
public:
    Engine(Glyph glyph, const QColor &color)
        : m_glyph(glyph)
        , m_color(color)
    {
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        QSvgRenderer renderer(svg(m_glyph, m_color).toUtf8());
        renderer.render(painter, rect);
    }
    QIconEngine *clone() const override { return new Engine(m_glyph, m_color); }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new QPixmap has undefined content; the strokes cover just part of it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(), size), mode, state);
        return pm;
    }

private:
    Glyph m_glyph;
    QColor m_color;
};
} // namespace

QIcon icon(Glyph glyph, const QColor &color)
{
    // QIcon takes ownership of the engine.
    return QIcon(new Engine(glyph, color));
}

} // namespace SvgIcon

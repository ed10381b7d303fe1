/*
 * Turns an icon name and a colour into a drawing. The name selects an SVG fragment, svg() wraps it
 * into a document with the colour written in, and paint() parses that document and renders it into
 * a rectangle. QIcon objects reach the same path through an engine that keeps the name and colour
 * and draws for the size requested. Nothing is cached here, so each paint builds and parses the
 * document again.
 */
#include "ui/kit/icons.h"

#include "ui/kit/theme.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

// Paths on a 16 x 16 grid; "C" stands for the colour. Strokes are 1.5 wide with round ends.
const char *source(Icons::Name name)
{
    using N = Icons::Name;
    // The switch has no default, so a compiler that checks enum switches can report a name added
    // without a drawing; such a name would get the empty string below and draw nothing.
    switch (name) {
    case N::Close:
        return R"(<path d="M4 4l8 8M12 4l-8 8"/>)";
    case N::Help:
        return R"(<circle cx="8" cy="8" r="6.25"/><path d="M6.2 6.3a1.9 1.9 0 1 1 2.6 1.75c-.5.22-.8.6-.8 1.15v.4"/><circle cx="8" cy="11.4" r=".45" fill="C"/>)";
    case N::Maximize:
        // The two elbows sit at the outer corners. Restore has them at the inner points (9.5, 6.5)
        // and (6.5, 9.5), so its arrows point inwards.
        return R"(<path d="M9.5 2.75h3.75v3.75M6.5 13.25H2.75V9.5M13.25 2.75L9 7M2.75 13.25L7 9"/>)";
    case N::Restore:
        return R"(<path d="M13.25 6.5H9.5V2.75M2.75 9.5H6.5v3.75M9.5 6.5l3.75-3.75M6.5 9.5l-3.75 3.75"/>)";
    case N::Search:
        return R"(<circle cx="7" cy="7" r="4.25"/><path d="M10.2 10.2l3.3 3.3"/>)";
    case N::Alert:
        // A bar from 4.6 to 8.7 above a dot at 11.2. Info is the reverse, with its dot at 4.9 and
        // its bar from 7.2 to 11.4.
        return R"(<circle cx="8" cy="8" r="6.25"/><path d="M8 4.6v4.1"/><circle cx="8" cy="11.2" r=".5" fill="C"/>)";
    case N::Warning:
        return R"(<path d="M8 2.3l6.2 11H1.8z" stroke-linejoin="round"/><path d="M8 6.4v3.2"/><circle cx="8" cy="11.5" r=".45" fill="C"/>)";
    case N::Question:
        return R"(<path d="M5.6 5.6a2.4 2.4 0 1 1 3.3 2.25c-.6.25-.9.75-.9 1.4v.6"/><circle cx="8" cy="12.3" r=".55" fill="C"/>)";
    case N::Info:
        return R"(<circle cx="8" cy="8" r="6.25"/><path d="M8 7.2v4.2"/><circle cx="8" cy="4.9" r=".5" fill="C"/>)";
    case N::Check:
        return R"(<path d="M3.2 8.4l3 3 6.6-6.6"/>)";
    case N::Plus:
        return R"(<path d="M8 3v10M3 8h10"/>)";
    case N::Minus:
        return R"(<path d="M3 8h10"/>)";
    case N::Trash:
        return R"(<path d="M2.75 4.25h10.5M6.25 4.25V2.75h3.5v1.5M4 4.25l.7 9h6.6l.7-9M6.75 6.75v4.5M9.25 6.75v4.5"/>)";
    case N::Refresh:
        // The arc starts at the right, runs clockwise for 315 degrees and stops at the upper
        // right, where the hook forms the arrow head.
        return R"(<path d="M13 8a5 5 0 1 1-1.46-3.54M13 2.75v2.5h-2.5"/>)";
    case N::Edit:
        return R"(<path d="M10.3 2.9l2.8 2.8-7.6 7.6H2.7v-2.8z M9 4.2l2.8 2.8"/>)";
    case N::Chart:
        return R"(<path d="M2.5 2.5v11h11"/><path d="M4.8 10.5l2.7-3 2.2 1.8 3.3-4.3"/>)";
    case N::Download:
        return R"(<path d="M8 2.5v7.5M4.8 7l3.2 3.2L11.2 7M2.75 13.25h10.5"/>)";
    case N::ChevronDown:
        return R"(<path d="M4 6l4 4 4-4"/>)";
    case N::ChevronRight:
        return R"(<path d="M6 4l4 4-4 4"/>)";
    case N::Order:
        return R"(<rect x="2.75" y="2.75" width="10.5" height="10.5" rx="1.5"/><path d="M8 5.3v5.4M5.3 8h5.4"/>)";
    case N::Settings:
        return R"(<circle cx="8" cy="8" r="2"/><path d="M8 1.8v1.6M8 12.6v1.6M1.8 8h1.6M12.6 8h1.6M3.6 3.6l1.15 1.15M11.25 11.25l1.15 1.15M3.6 12.4l1.15-1.15M11.25 4.75l1.15-1.15"/>)";
    case N::Bell:
        return R"(<path d="M4 11.25V7.5a4 4 0 0 1 8 0v3.75l1.1 1.25H2.9zM6.6 14a1.5 1.5 0 0 0 2.8 0"/>)";
    case N::User:
        return R"(<circle cx="8" cy="5.5" r="2.75"/><path d="M2.75 13.5c.6-2.6 2.7-4 5.25-4s4.65 1.4 5.25 4"/>)";
    case N::Logout:
        return R"(<path d="M6.5 2.75h-3.75v10.5h3.75M10.5 5l3 3-3 3M13.25 8H6"/>)";
    case N::Copy:
        return R"(<rect x="5.25" y="5.25" width="8" height="8" rx="1.2"/><path d="M10.75 5.25v-2.5h-8v8h2.5"/>)";
    case N::Eye:
        return R"(<path d="M1.5 8s2.4-4.5 6.5-4.5S14.5 8 14.5 8s-2.4 4.5-6.5 4.5S1.5 8 1.5 8z"/><circle cx="8" cy="8" r="2"/>)";
    case N::Lock:
        return R"(<rect x="3" y="7" width="10" height="6.5" rx="1.2"/><path d="M5.25 7V5a2.75 2.75 0 0 1 5.5 0v2"/>)";
    case N::Filter:
        return R"(<path d="M2.5 3h11l-4.25 5.25v4.5l-2.5 1.25V8.25z" stroke-linejoin="round"/>)";
    case N::Calendar:
        return R"(<rect x="2.5" y="3.5" width="11" height="10" rx="1.2"/><path d="M2.5 6.75h11M5.5 2v3M10.5 2v3"/>)";
    case N::Wallet:
        return R"(<rect x="2" y="4" width="12" height="9" rx="1.5"/><path d="M2 6.5h12M10.5 9.5h1.5"/>)";
    case N::Properties:
        return R"(<path d="M3 4h10M3 8h10M3 12h6"/>)";
    case N::Bank:
        return R"(<path d="M2.5 6.25L8 2.75l5.5 3.5z" stroke-linejoin="round"/><path d="M4.25 8v4M6.75 8v4M9.25 8v4M11.75 8v4M2.25 13.5h11.5"/>)";
    case N::Phone:
        return R"(<rect x="4.5" y="1.75" width="7" height="12.5" rx="1.5"/><path d="M7 11.75h2"/>)";
    case N::Shield:
        return R"(<path d="M8 1.9l5 1.9v3.6c0 3.1-2.1 5.6-5 6.7-2.9-1.1-5-3.6-5-6.7V3.8z" stroke-linejoin="round"/><path d="M5.9 8.1l1.5 1.5 2.8-2.9"/>)";
    case N::External:
        return R"(<path d="M9.5 2.75h3.75v3.75M13.25 2.75L7.5 8.5M11.5 9.25v3a1 1 0 0 1-1 1H3.75a1 1 0 0 1-1-1V5.5a1 1 0 0 1 1-1h3"/>)";
    case N::Power:
        // The arc takes the long way round from x = 5.1 to 10.9, leaving a gap at the top for the
        // bar.
        return R"(<path d="M5.1 4.4a5 5 0 1 0 5.8 0M8 2.25v5.25"/>)";
    }
    return "";
}

/// Renders the SVG at the exact pixel size asked for, so icons stay sharp at 150 % and 200 %.
class SvgIconEngine : public QIconEngine
{
public:
    SvgIconEngine(Icons::Name name, const QColor &color)
        : m_name(name)
        , m_color(color)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        Icons::paint(*painter, rect, m_name, colorFor(mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // A size of 16 x 16 at scale 1.5 becomes 24 x 24 pixels, and the ratio set below makes it
        // count as 16 x 16 again.
        const QSize px = size * scale;
        QImage img(px, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; without the fill they would show around the
        // strokes.
        img.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is converted.
            QPainter p(&img);
            Icons::paint(p, QRectF(QPointF(0, 0), QSizeF(px)), m_name, colorFor(mode));
        }
        QPixmap pm = QPixmap::fromImage(img);
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    // QIcon clones the engine when a shared icon is about to be modified, so the copy must carry
    // the same name and colour.
    QIconEngine *clone() const override { return new SvgIconEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("QuorvexSvgIcon"); }

private:
    // Modes other than Disabled share m_color, which is fixed when the icon is made, while the
    // disabled colour is read from the theme at each drawing.
    QColor colorFor(QIcon::Mode mode) const { return mode == QIcon::Disabled ? Theme::textDisabled() : m_color; }

    Icons::Name m_name;
    QColor m_color;
};

} // namespace

QByteArray Icons::svg(Name name, const QColor &color)
{
    QByteArray body(source(name));
    // name() yields #rrggbb without the alpha, which paint() applies as opacity instead.
    const QByteArray c = color.name().toLatin1();
    // Dots lose their stroke: at 1.5 wide it would grow a radius of 0.5 to 1.25. Matching the
    // whole attribute leaves the path data untouched.
    body.replace("fill=\"C\"", "fill=\"" + c + "\" stroke=\"none\"");
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\" fill=\"none\" stroke=\"" + c +
        "\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" + body + "</svg>";
}

QIcon Icons::icon(Name name, const QColor &color)
{
    // QIcon takes ownership of the engine.
    return QIcon(new SvgIconEngine(name, color));
}

QIcon Icons::icon(Name name)
{
    return icon(name, Theme::textMuted());
}

void Icons::paint(QPainter &painter, const QRectF &rect, Name name, const QColor &color)
{
    QSvgRenderer renderer(svg(name, color));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplying keeps an opacity the caller has set: 0.5 with an alpha of 51 gives 0.5 x 0.2 =
    // 0.1.
    if (color.alpha() < 255)
        painter.setOpacity(painter.opacity() * color.alphaF());
    // The 16 x 16 view box is stretched to the rectangle, so one that is not square distorts the
    // icon.
    renderer.render(&painter, rect);
    painter.restore();
}

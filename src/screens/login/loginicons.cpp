/*
 * Turns a glyph id into a small SVG document and draws it. The shape markup names no colour of its
 * own; svg() wraps it in a root element whose stroke colour, opacity, width and round ends the
 * shapes inherit. paint() builds that document anew at each call, parses it and renders it into
 * the target rectangle, so nothing is cached or shared between calls.
 */
#include "screens/login/loginicons.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Shapes are laid out on the 24 by 24 grid that svg() declares as its view box. The switch has no
// default, so a compiler with switch warnings on can point out a Glyph added without a case.
const char *body(LoginIcons::Glyph glyph)
{
    using G = LoginIcons::Glyph;
    switch (glyph) {
    case G::Server:
        // The h.01 strokes have almost no length; the round caps set in svg() make them show as
        // dots.
        return R"(<rect x="3.5" y="4" width="17" height="7" rx="2"/>)"
               R"(<rect x="3.5" y="13" width="17" height="7" rx="2"/>)"
               R"(<path d="M7.5 7.5h.01M7.5 16.5h.01M11 7.5h5.5M11 16.5h5.5"/>)";
    case G::ChevronDown:
        return R"(<path d="M6.5 9.5l5.5 5.5 5.5-5.5"/>)";
    case G::User:
        return R"(<circle cx="12" cy="8.2" r="3.9"/><path d="M4.5 20.2c.6-3.9 3.6-6.2 7.5-6.2s6.9 2.3 7.5 6.2"/>)";
    case G::UserPlus:
        return R"(<circle cx="10" cy="8.2" r="3.9"/><path d="M3 20.2c.6-3.9 3.3-6.2 7-6.2 2.2 0 4 .8 5.2 2.1"/>)"
               R"(<path d="M19 13.5v6M16 16.5h6"/>)";
    case G::Lock:
        return R"(<rect x="4.5" y="10.5" width="15" height="10" rx="2.4"/><path d="M8 10.5V7.8a4 4 0 0 1 8 0v2.7"/>)"
               R"(<path d="M12 14.6v2"/>)";
    case G::Eye:
        return R"(<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/>)"
               R"(<circle cx="12" cy="12" r="2.9"/>)";
    case G::EyeOff:
        return R"(<path d="M9.9 5.8A9.7 9.7 0 0 1 12 5.5c6 0 9.5 6.5 9.5 6.5a16.6 16.6 0 0 1-2.6 3.4"/>)"
               R"(<path d="M6.3 7.4C3.9 9.2 2.5 12 2.5 12S6 18.5 12 18.5c1.9 0 3.5-.6 4.9-1.5"/>)"
               R"(<path d="M9.9 10a2.9 2.9 0 0 0 4.1 4.1"/><path d="M3.5 3.5l17 17"/>)";
    case G::Search:
        return R"(<circle cx="10.8" cy="10.8" r="6.3"/><path d="M20 20l-4.6-4.6"/>)";
    case G::Minus:
        return R"(<path d="M6 12h12"/>)";
    case G::Close:
        return R"(<path d="M7 7l10 10M17 7L7 17"/>)";
    case G::Shield:
        return R"(<path d="M12 3.2l7 2.8v5.3c0 4.4-2.9 8.1-7 9.5-4.1-1.4-7-5.1-7-9.5V6z"/>)";
    case G::ShieldCheck:
        return R"(<path d="M12 3.2l7 2.8v5.3c0 4.4-2.9 8.1-7 9.5-4.1-1.4-7-5.1-7-9.5V6z"/>)"
               R"(<path d="M8.9 12.1l2.2 2.2 4.1-4.3"/>)";
    case G::Headset:
        return R"(<path d="M4.5 14.5v-2.2a7.5 7.5 0 0 1 15 0v2.2"/>)"
               R"(<rect x="3.5" y="13.5" width="4" height="6" rx="1.6"/>)"
               R"(<rect x="16.5" y="13.5" width="4" height="6" rx="1.6"/><path d="M18.5 19.5c0 1.3-1.6 2-4 2H13"/>)";
    case G::Pulse:
        return R"(<path d="M3 12.5h3.6l2.6-6.5 4.6 12 2.6-5.5H21"/>)";
    case G::Bolt:
        return R"(<path d="M13.2 2.8L5.5 13.3h6l-.8 7.9 7.8-10.6h-6z"/>)";
    case G::AlertCircle:
        return R"(<circle cx="12" cy="12" r="8.6"/><path d="M12 7.6v5.2M12 16.3h.01"/>)";
    case G::Check:
        return R"(<path d="M5.5 12.5l4.2 4.2 8.8-9.2"/>)";
    }
    // Reached only for a value outside the enumerators; the document then has no shapes and draws
    // nothing.
    return "";
}

} // namespace

QByteArray LoginIcons::svg(Glyph glyph, const QColor &color, qreal strokeWidth)
{
    QByteArray doc = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke=")";
    doc += color.name(QColor::HexRgb).toLatin1();
    // The #rrggbb form carries no alpha, so it goes into stroke-opacity: an alpha of 128 out of
    // 255 is written as 0.502.
    doc += R"(" stroke-opacity=")" + QByteArray::number(color.alphaF(), 'f', 3);
    // The width is in view box units and scales with the icon: 1.8 drawn into an 18 px square is
    // 1.35 px wide.
    doc += R"(" stroke-width=")" + QByteArray::number(strokeWidth, 'f', 2);
    doc += R"(" stroke-linecap="round" stroke-linejoin="round">)";
    doc += body(glyph);
    doc += "</svg>";
    return doc;
}

void LoginIcons::paint(QPainter &painter, const QRectF &rect, Glyph glyph, const QColor &color, qreal strokeWidth)
{
    QSvgRenderer renderer(svg(glyph, color, strokeWidth));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, rect);
    painter.restore();
}

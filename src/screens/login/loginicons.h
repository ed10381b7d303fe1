#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>

class QPainter;

/// The line icons of the login screen, drawn as vectors so they stay sharp at any display scale.
namespace LoginIcons {

enum class Glyph {
    Server,
    ChevronDown,
    User,
    UserPlus,
    Lock,
    Eye,
    EyeOff,
    Search,
    Minus,
    Close,
    Shield,
    ShieldCheck,
    Headset,
    Pulse,
    Bolt,
    AlertCircle,
    Check
};

/// The SVG document (24 × 24 view box) of a glyph, stroked in `color`.
QByteArray svg(Glyph glyph, const QColor &color, qreal strokeWidth = 1.8);
/// Paints the glyph into `rect`.
void paint(QPainter &painter, const QRectF &rect, Glyph glyph, const QColor &color, qreal strokeWidth = 1.8);

} // namespace LoginIcons

#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

/// Line icons of the start screens, drawn from SVG so they stay sharp at any display scale.
namespace SvgIcon {
enum class Glyph { Shield, Refresh, Download, Close };

/// SVG text of a 24×24 line icon in the given colour.
QString svg(Glyph glyph, const QColor &color);
/// The icon rendered for `logicalSize` at the given device pixel ratio.
QPixmap pixmap(Glyph glyph, const QColor &color, int logicalSize, qreal devicePixelRatio);
QIcon icon(Glyph glyph, const QColor &color);
} // namespace SvgIcon

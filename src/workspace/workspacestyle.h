#pragma once

#include "ui/kit/theme.h"

#include <QColor>
#include <QString>

class QWidget;

/// The workspace's chrome (header, tab strip, bottom tab bar): the login screen's deep navy around the kit's panels,
/// with the kit's one accent colour for everything active.
namespace WorkspaceStyle {

inline QColor header()
{
    return QColor(0x0a, 0x10, 0x1f);
}
inline QColor strip()
{
    return QColor(0x10, 0x18, 0x2b);
}
inline QColor gutter()
{
    return QColor(0x1a, 0x23, 0x36);
} // the band between panels
inline QColor raised()
{
    return QColor(0x1b, 0x26, 0x3d);
} // hovered and open chrome items
inline QColor rule()
{
    return QColor(0x24, 0x30, 0x48);
} // lines between chrome rows
inline QColor text()
{
    return QColor(0xe2, 0xe8, 0xf0);
}
inline QColor textSoft()
{
    return QColor(0xa9, 0xb6, 0xc9);
}
inline QColor muted()
{
    return QColor(0x7d, 0x8a, 0xa0);
}
inline QColor accent()
{
    return Theme::accent();
}
inline QColor accentText()
{
    return QColor(0x8d, 0xb6, 0xff);
} // accent-tinted text on navy
inline QColor green()
{
    return QColor(0x10, 0xb9, 0x81);
}
inline QColor amber()
{
    return QColor(0xf5, 0x9e, 0x0b);
}
inline QColor red()
{
    return QColor(0xef, 0x44, 0x44);
}

inline constexpr int headerHeight = 40;
inline constexpr int stripHeight = 34;
inline constexpr int bottomBarHeight = 28;
inline constexpr int gutterPx = 4;

/// The style sheet of the workspace's chrome controls (selected by their `chrome` property only, so the views
/// inside keep the kit's look).
QString styleSheet();
/// Sets the `highlighted` property and re-applies the style.
void setHighlighted(QWidget *widget, bool highlighted);

} // namespace WorkspaceStyle

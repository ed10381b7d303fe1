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
    return Theme::Chrome::deep();
}
inline QColor strip()
{
    return Theme::Chrome::strip();
}
inline QColor gutter()
{
    return Theme::Chrome::gutter();
}
inline QColor raised()
{
    return Theme::Chrome::raised();
}
inline QColor rule()
{
    return Theme::Chrome::line();
}
inline QColor text()
{
    return Theme::Chrome::barText();
}
inline QColor textSoft()
{
    return Theme::Chrome::barTextSoft();
}
inline QColor muted()
{
    return Theme::Chrome::barMuted();
}
inline QColor accent()
{
    return Theme::accent();
}
inline QColor accentText()
{
    return Theme::Chrome::accentText();
}
inline QColor green()
{
    return Theme::Chrome::green();
}
inline QColor amber()
{
    return Theme::Chrome::amber();
}
inline QColor red()
{
    return Theme::Chrome::red();
}

inline constexpr int headerHeight = 40;
inline constexpr int stripHeight = 34;
inline constexpr int bottomBarHeight = 28;
inline constexpr int gutterPx = 4;

/// Sets the `highlighted` property and re-applies the style.
void setHighlighted(QWidget *widget, bool highlighted);

} // namespace WorkspaceStyle

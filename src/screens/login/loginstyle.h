/*
 * Gives the login widgets their colours and fonts under local names. Colours are fetched from
 * Theme::Chrome at each call and not kept here, but a widget that stores one, in its palette for
 * example, keeps the value it got.
 */
#pragma once

#include "ui/kit/theme.h"

#include <QColor>
#include <QFont>
#include <QString>

/// Colours (from the theme's dark chrome) and type of the login screen: a dark, quiet surface with one blue accent.
namespace LoginStyle {

inline QColor backgroundTop()
{
    return Theme::Chrome::backgroundTop();
}
inline QColor backgroundBottom()
{
    return Theme::Chrome::backgroundBottom();
}
inline QColor card()
{
    return Theme::Chrome::card();
}
inline QColor cardBorder()
{
    return Theme::alpha(Theme::Chrome::slate(), 36);
}
inline QColor field()
{
    return Theme::Chrome::deep();
}
inline QColor fieldBorder()
{
    return Theme::Chrome::fieldBorder();
}
inline QColor fieldHover()
{
    return Theme::Chrome::fieldHover();
}
inline QColor text()
{
    return Theme::Chrome::text();
}
inline QColor textSoft()
{
    return Theme::Chrome::textSoft();
}
inline QColor muted()
{
    return Theme::Chrome::muted();
}
inline QColor dim()
{
    return Theme::Chrome::dim();
}
inline QColor accent()
{
    return Theme::Chrome::accent();
}
inline QColor accentDeep()
{
    return Theme::Chrome::accentDeep();
}
// A translucent form of accent(), so its look depends on what lies beneath it.
inline QColor accentSoft()
{
    return Theme::alpha(Theme::Chrome::accent(), 40);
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
inline QColor redText()
{
    return Theme::Chrome::redText();
}
inline QColor rule()
{
    return Theme::Chrome::rule();
}

// The size is in pixels, not points, so text keeps its proportion to the fixed pixel heights of
// the form; it must be above zero. The style hint steers the choice towards another sans serif
// when Noto Sans is not installed.
inline QFont font(int pixelSize, int weight = QFont::Normal)
{
    QFont f(QStringLiteral("Noto Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

/// Spaced capitals for small labels.
inline QFont spacedFont(int pixelSize, int weight, qreal spacingPx)
{
    QFont f = font(pixelSize, weight);
    // Absolute spacing adds pixels, not a percentage: 3.2 over seven letters widens the text by
    // about 22 px.
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacingPx);
    return f;
}

} // namespace LoginStyle

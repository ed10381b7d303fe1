/*
 * Builds the login screen's colours and fonts through small inline functions, so several source
 * files can include them without duplicate definitions. Each call returns a fresh value that the
 * caller may alter freely.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

/// Colours and type of the login screen: a dark, quiet surface with one blue accent.
namespace LoginStyle {

inline QColor backgroundTop()
{
    return QColor(0x07, 0x0b, 0x16);
}
inline QColor backgroundBottom()
{
    return QColor(0x0a, 0x12, 0x24);
}
inline QColor card()
{
    // The fourth argument is alpha out of 255: 235 is about 92% opaque, so a little of the
    // background shows through.
    return QColor(0x0f, 0x17, 0x2a, 235);
}
inline QColor cardBorder()
{
    return QColor(0x94, 0xa3, 0xb8, 36);
}
inline QColor field()
{
    return QColor(0x0a, 0x10, 0x1f);
}
inline QColor fieldBorder()
{
    return QColor(0x1f, 0x2a, 0x40);
}
inline QColor fieldHover()
{
    return QColor(0x2c, 0x3a, 0x55);
}
inline QColor text()
{
    return QColor(0xf1, 0xf5, 0xf9);
}
inline QColor textSoft()
{
    return QColor(0xcb, 0xd5, 0xe1);
}
inline QColor muted()
{
    return QColor(0x8b, 0x98, 0xad);
}
inline QColor dim()
{
    return QColor(0x5b, 0x67, 0x7d);
}
inline QColor accent()
{
    return QColor(0x3b, 0x82, 0xf6);
}
inline QColor accentDeep()
{
    return QColor(0x25, 0x63, 0xeb);
}
inline QColor accentSoft()
{
    // Same blue as accent() at 40 / 255, about 16% opacity; change the two together.
    return QColor(0x3b, 0x82, 0xf6, 40);
}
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
inline QColor redText()
{
    return QColor(0xfc, 0xa5, 0xa5);
}
inline QColor rule()
{
    return QColor(0xff, 0xff, 0xff, 18);
}

// pixelSize must be above zero. The weight is a QFont::Weight value passed as an int, as in the
// default.
inline QFont font(int pixelSize, int weight = QFont::Normal)
{
    QFont f(QStringLiteral("Noto Sans"));
    // Guides the fallback to another sans-serif face if the named family isn't installed.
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
    f.setLetterSpacing(QFont::AbsoluteSpacing, spacingPx);
    return f;
}

} // namespace LoginStyle

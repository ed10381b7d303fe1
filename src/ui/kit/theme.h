#pragma once

#include "ui/kit/kittabletypes.h"

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QPainter;

/// The terminal's one look: colours, metrics, fonts and the application style sheet.
class Theme
{
public:
    // Colours
    static QColor face() { return QColor(0xe9, 0xeb, 0xef); }        // window face
    static QColor surface() { return QColor(0xff, 0xff, 0xff); }     // panels, cards, rows
    static QColor surfaceAlt() { return QColor(0xf6, 0xf7, 0xf9); }  // alternate rows, footers
    static QColor headerFace() { return QColor(0xf1, 0xf3, 0xf6); }  // table headers, second rows
    static QColor border() { return QColor(0xc8, 0xcd, 0xd5); }      // thin frame lines
    static QColor borderLight() { return QColor(0xe3, 0xe6, 0xeb); } // grid lines
    static QColor text() { return QColor(0x1d, 0x23, 0x2c); }
    static QColor textMuted() { return QColor(0x6a, 0x73, 0x80); }
    static QColor textDisabled() { return QColor(0xa4, 0xab, 0xb5); }
    static QColor accent() { return QColor(0x1d, 0x5f, 0xd1); }
    static QColor accentHover() { return QColor(0x17, 0x4f, 0xb0); }
    static QColor accentSoft() { return QColor(0xe3, 0xed, 0xfc); } // selected rows, active tabs
    static QColor hover() { return QColor(0xec, 0xf2, 0xfc); }      // hovered rows and entries
    static QColor profit() { return QColor(0x12, 0x80, 0x3c); }
    static QColor loss() { return QColor(0xd0, 0x26, 0x26); }
    static QColor profitSoft() { return QColor(0xdb, 0xf5, 0xe3); } // flash up
    static QColor lossSoft() { return QColor(0xfd, 0xe2, 0xe2); }   // flash down
    static QColor danger() { return QColor(0xd0, 0x26, 0x26); }
    static QColor dangerHover() { return QColor(0xb3, 0x1c, 0x1c); }
    static QColor dangerSoft() { return QColor(0xfd, 0xe8, 0xe8); }
    static QColor warning() { return QColor(0xd9, 0x77, 0x06); }
    static QColor warningSoft() { return QColor(0xfe, 0xf3, 0xdc); }
    static QColor info() { return QColor(0x16, 0xa3, 0x4a); }
    static QColor infoSoft() { return QColor(0xdf, 0xf6, 0xe7); }
    static QColor dim() { return QColor(0, 0, 0, 38); } // black at 15 %

    // Metrics (device-independent pixels)
    static constexpr int fontPx = 11;      // body text
    static constexpr int smallFontPx = 10; // headers, hints, sub-texts
    static constexpr int titleFontPx = 12; // dialog and panel titles
    static constexpr int rowHeight = 24;
    static constexpr int headerHeight = 26;
    static constexpr int controlHeight = 24; // buttons, fields
    static constexpr int titleBarHeight = 32;
    static constexpr int radius = 3;
    static constexpr int iconPx = 13;

    // Fonts
    static constexpr const char *family = "Noto Sans";
    static constexpr const char *monoFamily = "Noto Sans Mono";
    /// Registers the shipped Noto fonts and makes Noto Sans the application font. Returns false when one is missing.
    static bool loadFonts();
    static QFont font(int pixelSize = fontPx, bool bold = false);
    static QFont monoFont(int pixelSize = fontPx);

    /// Fusion style, the palette, the application font and the style sheet.
    static void apply(QApplication &app);
    static QString styleSheet();

    /// The one rule from a table tone to its colour.
    static QColor toneColor(KitTone tone);
    /// The tone's name in style sheet selectors ("profit", "loss", ...).
    static QString toneName(KitTone tone);
    /// Colour of a profit or loss amount: green for zero and gains, red for losses.
    static QColor pnlColor(double value) { return value < 0 ? loss() : profit(); }

    /// A 13 px tick box centred in rect, green when ticked.
    static void paintTickBox(QPainter &p, const QRect &rect, Qt::CheckState state, bool enabled);
    /// A spinning mark (an open arc) of the given size centred in rect, at angle degrees.
    static void paintSpinner(QPainter &p, const QRectF &rect, int angle, const QColor &color);

private:
    static QString choiceSwitchSheet();
};

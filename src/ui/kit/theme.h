#pragma once

#include "app/table/kittabletypes.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QVariant>

class QWidget;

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
    static QColor tooltip() { return QColor(0x26, 0x2c, 0x36); }
    static QColor selectedHover() { return QColor(0xd5, 0xe3, 0xfa); } // hovered selected row
    static QColor dangerRowHover() { return QColor(0xfb, 0xd9, 0xd9); }
    static QColor warningRowHover() { return QColor(0xfc, 0xe9, 0xc4); }
    static QColor highlightRow() { return QColor(0xff, 0xf9, 0xdb); }
    static QColor subRow() { return QColor(0xfa, 0xfb, 0xfc); }     // expanded detail rows
    static QColor columnLine() { return QColor(0xee, 0xf0, 0xf3); } // faint line between table columns
    static QColor menuBorder() { return QColor(0xb0, 0xb7, 0xc2); } // context menus, dialog frames
    static QColor borderHover() { return QColor(0xa9, 0xb1, 0xbd); }
    static QColor buttonHover() { return QColor(0xf3, 0xf5, 0xf8); }
    static QColor pressed() { return QColor(0xe6, 0xe9, 0xee); }
    static QColor toolHoverBorder() { return QColor(0xd5, 0xda, 0xe1); }
    static QColor toolPressed() { return QColor(0xdd, 0xe1, 0xe7); }
    static QColor toolCheckedBorder() { return QColor(0xb9, 0xcd, 0xf2); }
    static QColor disabledFace() { return QColor(0xf4, 0xf5, 0xf7); }
    static QColor disabledBorder() { return QColor(0xd9, 0xdd, 0xe3); }
    static QColor accentFocus() { return QColor(0x0d, 0x3a, 0x86); }
    static QColor accentDisabled() { return QColor(0x8f, 0xb0, 0xe6); }
    static QColor accentDisabledText() { return QColor(0xee, 0xf3, 0xfb); }
    static QColor dangerFocus() { return QColor(0x7f, 0x11, 0x11); }
    static QColor dangerDisabled() { return QColor(0xe9, 0x9a, 0x9a); }
    static QColor dangerDisabledText() { return QColor(0xfd, 0xf0, 0xf0); }
    static QColor dangerBorder() { return QColor(0xf3, 0xb4, 0xb4); } // frame of an error message
    static QColor scrollHandle() { return QColor(0xc3, 0xc9, 0xd2); }
    static QColor scrollHandleHover() { return QColor(0xa3, 0xab, 0xb7); }
    static QColor tickerFace() { return QColor(0xe2, 0xe4, 0xe8); }
    static QColor metricsFace() { return QColor(0xe4, 0xe6, 0xea); }
    static QColor profitDeep() { return QColor(0x0b, 0x5e, 0x2b); } // gains on the metrics bar
    static QColor lossDeep() { return QColor(0x99, 0x1b, 0x1b); }   // losses on the metrics bar
    static QColor liveEdge() { return QColor(0xa8, 0xdc, 0xb9); }   // edge of the live feed badge
    static QColor downEdge() { return QColor(0xf0, 0xb0, 0xb0); }
    static QColor online() { return QColor(0x22, 0xc5, 0x5e); } // online dot

    /// The dark chrome: the login screen and the workspace's header, strips and bars.
    struct Chrome
    {
        static QColor backgroundTop() { return QColor(0x07, 0x0b, 0x16); }
        static QColor backgroundBottom() { return QColor(0x0a, 0x12, 0x24); }
        static QColor card() { return QColor(0x0f, 0x17, 0x2a, 235); }
        static QColor cardFaceTop() { return QColor(0x13, 0x1d, 0x33); }
        static QColor cardFaceBottom() { return QColor(0x0d, 0x15, 0x27); } // also the broker list
        static QColor deep() { return QColor(0x0a, 0x10, 0x1f); }           // fields; the workspace header
        static QColor fieldBorder() { return QColor(0x1f, 0x2a, 0x40); }
        static QColor fieldHover() { return QColor(0x2c, 0x3a, 0x55); }
        static QColor text() { return QColor(0xf1, 0xf5, 0xf9); }
        static QColor textSoft() { return QColor(0xcb, 0xd5, 0xe1); }
        static QColor muted() { return QColor(0x8b, 0x98, 0xad); }
        static QColor dim() { return QColor(0x5b, 0x67, 0x7d); }
        static QColor slate() { return QColor(0x94, 0xa3, 0xb8); } // card edges, chrome menu items
        static QColor slateDim() { return QColor(0x64, 0x74, 0x8b); }
        static QColor accent() { return QColor(0x3b, 0x82, 0xf6); }
        static QColor accentDeep() { return QColor(0x25, 0x63, 0xeb); }
        static QColor accentLight() { return QColor(0x60, 0xa5, 0xfa); }
        static QColor accentPale() { return QColor(0x93, 0xc5, 0xfd); }
        static QColor accentMist() { return QColor(0xbf, 0xdb, 0xfe); }
        static QColor indigo() { return QColor(0x63, 0x66, 0xf1); }
        static QColor indigoMist() { return QColor(0xc7, 0xd2, 0xfe); }
        static QColor logoDeep() { return QColor(0x1e, 0x3a, 0x8a); }
        static QColor mint() { return QColor(0x6e, 0xe7, 0xb7); }
        static QColor green() { return QColor(0x10, 0xb9, 0x81); }
        static QColor amber() { return QColor(0xf5, 0x9e, 0x0b); }
        static QColor noticeText() { return QColor(0xfc, 0xd3, 0x4d); }
        static QColor red() { return QColor(0xef, 0x44, 0x44); }
        static QColor redText() { return QColor(0xfc, 0xa5, 0xa5); }
        static QColor tooltip() { return QColor(0x11, 0x1a, 0x2e); }
        static QColor tooltipBorder() { return QColor(0x24, 0x32, 0x4d); }
        static QColor strip() { return QColor(0x10, 0x18, 0x2b); }
        static QColor gutter() { return QColor(0x1a, 0x23, 0x36); } // the band between panels
        static QColor raised() { return QColor(0x1b, 0x26, 0x3d); } // hovered and open chrome items
        static QColor line() { return QColor(0x24, 0x30, 0x48); }   // lines between chrome rows
        static QColor barText() { return QColor(0xe2, 0xe8, 0xf0); }
        static QColor barTextSoft() { return QColor(0xa9, 0xb6, 0xc9); }
        static QColor barMuted() { return QColor(0x7d, 0x8a, 0xa0); }
        static QColor accentText() { return QColor(0x8d, 0xb6, 0xff); } // accent-tinted text on navy
        static QColor actionHoverBorder() { return QColor(0x3a, 0x48, 0x66); }
        static QColor depositBorder() { return QColor(0x1f, 0x5a, 0x4a); }
        static QColor depositHover() { return QColor(0x0f, 0x2a, 0x26); }
        static QColor withdrawBorder() { return QColor(0x5d, 0x44, 0x20); }
        static QColor withdrawHover() { return QColor(0x2a, 0x21, 0x13); }
        static QColor exitHover() { return QColor(0x3a, 0x16, 0x20); }
        static QColor badge() { return QColor(0x14, 0x23, 0x3f); }
        static QColor badgeBorder() { return QColor(0x27, 0x40, 0x6b); }
        static QColor rule() { return QColor(255, 255, 255, 18); } // hairlines on the login card
    };

    /// Colour families of category badges on light rows (the audit journal's action types).
    struct Badge
    {
        static QColor indigo() { return QColor(0x4f, 0x46, 0xe5); }
        static QColor sky() { return QColor(0x02, 0x84, 0xc7); }
        static QColor amber() { return QColor(0xd9, 0x77, 0x06); }
        static QColor rose() { return QColor(0xe1, 0x1d, 0x48); }
        static QColor emerald() { return QColor(0x05, 0x96, 0x69); }
        static QColor slate() { return QColor(0x47, 0x55, 0x69); }
        static QColor orange() { return QColor(0xea, 0x58, 0x0c); }
    };

    /// The plain light look of the start screens (splash, update notices).
    struct Screen
    {
        static QColor face() { return QColor(0xf3, 0xf4, 0xf6); }
        static QColor card() { return QColor(0xff, 0xff, 0xff); }
        static QColor well() { return QColor(0xf9, 0xfa, 0xfb); }
        static QColor border() { return QColor(0xe5, 0xe7, 0xeb); }
        static QColor borderStrong() { return QColor(0xd1, 0xd5, 0xdb); }
        static QColor ink() { return QColor(0x11, 0x18, 0x27); }
        static QColor inkSoft() { return QColor(0x37, 0x41, 0x51); }
        static QColor body() { return QColor(0x4b, 0x55, 0x63); }
        static QColor muted() { return QColor(0x6b, 0x72, 0x80); }
        static QColor faint() { return QColor(0x9c, 0xa3, 0xaf); }
        static QColor blue() { return QColor(0x25, 0x63, 0xeb); }
        static QColor blueHover() { return QColor(0x1d, 0x4e, 0xd8); }
        static QColor bluePressed() { return QColor(0x1e, 0x40, 0xaf); }
        static QColor blueSoft() { return QColor(0xef, 0xf6, 0xff); }
    };

    /// color with the given alpha (0..255).
    static QColor alpha(QColor color, int alpha)
    {
        color.setAlpha(alpha);
        return color;
    }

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
    static constexpr const char *devanagariFamily = "Noto Sans Devanagari";
    /// Registers the shipped Noto fonts and makes Noto Sans the application font. Returns false when one is missing.
    static bool loadFonts();
    static QFont font(int pixelSize = fontPx, bool bold = false);
    static QFont monoFont(int pixelSize = fontPx);

    /// Fusion style, the palette, the application font and the style sheet.
    static void apply(QApplication &app);
    static QString styleSheet();

    /// Colours that tell categories apart (permission groups), by index; past the end the last one.
    static QColor swatch(int index);

    /// The one rule from a table tone to its colour.
    static QColor toneColor(KitTone tone);
    /// The tone's name in style sheet selectors ("profit", "loss", ...).
    static QString toneName(KitTone tone);
    /// Colour of a profit or loss amount: green for zero and gains, red for losses.
    static QColor pnlColor(double value) { return value < 0 ? loss() : profit(); }

    /// A 13 px tick box centred in rect, green when ticked.
    static void paintTickBox(QPainter &p, const QRect &rect, Qt::CheckState state, bool enabled);
    /// Sets a style property (such as "kitTone") and re-applies the style sheet, which reads properties only on polish.
    static void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);
    /// A spinning mark (an open arc) of the given size centred in rect, at angle degrees.
    static void paintSpinner(QPainter &p, const QRectF &rect, int angle, const QColor &color);

private:
    static QString choiceSwitchSheet();
    static QString chromeSheet();
    static QString loginSheet();
    static QString screenSheet();
    /// Replaces every @name in css by the colour of that name.
    static QString fillColours(QString css);
};

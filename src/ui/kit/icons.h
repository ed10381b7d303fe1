#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QPainter;

/// Vector icons drawn from small SVG sources in one colour, crisp at every display scale.
class Icons
{
public:
    enum class Name {
        Close,
        Help,
        Maximize,
        Restore,
        Search,
        Alert,
        Warning,
        Question,
        Info,
        Check,
        Plus,
        Minus,
        Trash,
        Refresh,
        Edit,
        Chart,
        Download,
        ChevronDown,
        ChevronRight,
        Order,
        Settings,
        Bell,
        User,
        Logout,
        Copy,
        Eye,
        Lock,
        Filter,
        Calendar,
        Wallet,
        Properties,
        Bank,
        Phone,
        Shield,
        External,
        Power
    };

    /// An icon in the given colour; the disabled mode is drawn in the theme's disabled colour.
    static QIcon icon(Name name, const QColor &color);
    /// An icon in the muted text colour.
    static QIcon icon(Name name);
    /// Paints an icon directly into rect.
    static void paint(QPainter &painter, const QRectF &rect, Name name, const QColor &color);
    /// The SVG document of an icon with its strokes and fills in color.
    static QByteArray svg(Name name, const QColor &color);
};

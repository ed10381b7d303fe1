#pragma once

#include <QList>
#include <QString>

/// The colour family of an action badge; the view turns it into a colour of the theme.
enum class AuditHue { Slate, Indigo, Sky, Amber, Rose, Emerald, Orange };

/// The action types of the Audit Logs filter, in the filter's order, and the badge rule: an action takes the hue of
/// the first type its code contains (FORCE_LOGOUT is a LOGOUT), slate when it contains none.
class AuditActionTypes
{
public:
    struct Type
    {
        QString value; // "ALL", "SETTLEMENT_RUN", ...
        QString label; // what the filter shows
        AuditHue hue = AuditHue::Slate;
    };

    static QString all() { return QStringLiteral("ALL"); }
    /// ALL first, then the types in badge order.
    static const QList<Type> &types();

    /// The first type (not ALL) contained in `action` in upper case; empty when none is.
    static QString typeOf(const QString &action);
    static AuditHue hueOf(const QString &action);
    /// Switch changes (actions containing TOGGLE) carry a warning mark, everything else a check mark.
    static bool isToggle(const QString &action);
    /// A code as shown: underscores as blanks ("ORDER PLACED").
    static QString spaced(const QString &code);
};

/*
 * Classifies audit action codes by searching them for known type names. typeOf() walks the table
 * in types() and returns the first match, hueOf() looks that match up again for its colour, and
 * isToggle() tests the code by itself.
 */
#include "app/audit/auditactiontypes.h"

const QList<AuditActionTypes::Type> &AuditActionTypes::types()
{
    // Order decides the badge: ORDER_PLACED_TOGGLE meets ORDER_PLACED first and turns sky,
    // although isToggle() is true for it.
    static const QList<Type> list{
        {QStringLiteral("ALL"), QStringLiteral("ALL ACTIVITIES"), AuditHue::Slate},
        {QStringLiteral("SETTLEMENT_RUN"), QStringLiteral("SETTLEMENT RUN"), AuditHue::Indigo},
        {QStringLiteral("ORDER_PLACED"), QStringLiteral("ORDER PLACED"), AuditHue::Sky},
        {QStringLiteral("ORDER_CANCELLED"), QStringLiteral("ORDER CANCELLED"), AuditHue::Amber},
        {QStringLiteral("LIQUIDATION"), QStringLiteral("LIQUIDATION"), AuditHue::Rose},
        {QStringLiteral("LOGIN"), QStringLiteral("LOGIN"), AuditHue::Emerald},
        {QStringLiteral("LOGOUT"), QStringLiteral("LOGOUT"), AuditHue::Slate},
        {QStringLiteral("TOGGLE"), QStringLiteral("TOGGLE"), AuditHue::Orange},
    };
    return list;
}

QString AuditActionTypes::typeOf(const QString &action)
{
    const QString code = action.toUpper();
    for (const Type &type : types()) {
        // ALL is a filter choice and must be skipped; otherwise a code such as INSTALLED would
        // match it by its letters.
        if (type.value != all() && code.contains(type.value))
            return type.value;
    }
    return QString();
}

AuditHue AuditActionTypes::hueOf(const QString &action)
{
    const QString type = typeOf(action);
    for (const Type &t : types()) {
        if (t.value == type)
            return t.hue;
    }
    // Reached when typeOf() gave an empty text, which equals no value in the table.
    return AuditHue::Slate;
}

bool AuditActionTypes::isToggle(const QString &action)
{
    return action.toUpper().contains(QLatin1String("TOGGLE"));
}

QString AuditActionTypes::spaced(const QString &code)
{
    return QString(code).replace(QLatin1Char('_'), QLatin1Char(' '));
}

/*
 * Sorts permission codes into a fixed, ordered table of groups and turns codes into display text.
 * indexOf() is the one place that matches prefixes. of(), codesOf() and shortLabel() all build on
 * it, so the table alone decides where a code lands.
 */
#include "app/roles/permissiongroups.h"

namespace PermissionGroups {

const QList<PermissionGroup> &all()
{
    // The order matters: indexOf() takes the first match and falls back to the last index, so the
    // entry without prefixes has to stay at the end. A new group goes above it.
    static const QList<PermissionGroup> groups{
        {QStringLiteral("User Management"), {QStringLiteral("USER_")}},
        {QStringLiteral("Roles"), {QStringLiteral("ROLE_")}},
        {QStringLiteral("Clients"), {QStringLiteral("CLIENT_")}},
        {QStringLiteral("Trading"), {QStringLiteral("TRADING_"), QStringLiteral("TRADE_")}},
        {QStringLiteral("Finance"), {QStringLiteral("FINANCE_"), QStringLiteral("BANK_")}},
        {QStringLiteral("Risk"), {QStringLiteral("RISK_")}},
        {QStringLiteral("Policies"), {QStringLiteral("POLICY_")}},
        {QStringLiteral("Symbols"), {QStringLiteral("SYMBOL_"), QStringLiteral("GLOBAL_")}},
        {QStringLiteral("Kite"), {QStringLiteral("KITE_")}},
        {QStringLiteral("Settings & Audit"),
         {QStringLiteral("SETTINGS_"), QStringLiteral("AUDIT_"), QStringLiteral("DASHBOARD_"),
          QStringLiteral("APP_UPDATE_")}},
        {QStringLiteral("Other Permissions"), {}},
    };
    return groups;
}

int indexOf(const QString &code)
{
    const QList<PermissionGroup> &groups = all();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        for (const QString &prefix : groups.at(i).prefixes) {
            if (code.startsWith(prefix))
                return int(i);
        }
    }
    return int(groups.size() - 1);
}

const PermissionGroup &of(const QString &code)
{
    return all().at(indexOf(code));
}

QStringList codesOf(int index, const QStringList &catalogue)
{
    QStringList codes;
    for (const QString &code : catalogue) {
        if (indexOf(code) == index)
            codes.append(code);
    }
    return codes;
}

QString shortLabel(const QString &code)
{
    const PermissionGroup &group = of(code);
    QString label = code;
    // Only the group's first prefix is cut, so "TRADING_VIEW" becomes "VIEW" while "TRADE_VIEW",
    // in the same group, becomes "TRADE VIEW". The remaining prefix keeps the two labels apart.
    if (!group.prefixes.isEmpty() && label.startsWith(group.prefixes.first()))
        label = label.mid(group.prefixes.first().size());
    return label.replace(u'_', u' ');
}

QString badgeText(const QString &code)
{
    return QString(code).replace(u'_', u' ');
}

} // namespace PermissionGroups

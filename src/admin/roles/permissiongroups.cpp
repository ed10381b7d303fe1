/*
 * Sorts permission codes into display groups by prefix and shortens them for labels. The lookups
 * rest on indexOf, whose result is a position in the table from all(); the role editor uses that
 * position as a list row, and the badge painter uses it to pick a swatch.
 */
#include "admin/roles/permissiongroups.h"

using namespace Qt::Literals::StringLiterals;

namespace PermissionGroups {

const QList<PermissionGroup> &all()
{
    // The order matters: "Other Permissions" must stay last, because indexOf returns the last
    // position for a code that matches no prefix.
    static const QList<PermissionGroup> groups{
        {u"User Management"_s, {u"USER_"_s}, u"#2563eb"_s},         // blue
        {u"Roles"_s, {u"ROLE_"_s}, u"#7c3aed"_s},                   // purple
        {u"Clients"_s, {u"CLIENT_"_s}, u"#0d9488"_s},               // teal
        {u"Trading"_s, {u"TRADING_"_s, u"TRADE_"_s}, u"#059669"_s}, // emerald
        {u"Finance"_s, {u"FINANCE_"_s, u"BANK_"_s}, u"#d97706"_s},  // amber
        {u"Risk"_s, {u"RISK_"_s}, u"#ea580c"_s},                    // orange
        {u"Policies"_s, {u"POLICY_"_s}, u"#4f46e5"_s},              // indigo
        {u"Symbols"_s, {u"SYMBOL_"_s, u"GLOBAL_"_s}, u"#0891b2"_s}, // cyan
        {u"Kite"_s, {u"KITE_"_s}, u"#65a30d"_s},                    // lime
        {u"Settings & Audit"_s,
         {u"SETTINGS_"_s, u"AUDIT_"_s, u"DASHBOARD_"_s, u"APP_UPDATE_"_s},
         u"#475569"_s},                             // slate
        {u"Other Permissions"_s, {}, u"#64748b"_s}, // slate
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
    // Strips the group's first prefix only, so codes filed under a later prefix keep theirs:
    // "USER_EDIT" becomes "EDIT", while "TRADE_EDIT" becomes "TRADE EDIT" because Trading's first
    // prefix is "TRADING_".
    const PermissionGroup &group = of(code);
    QString label = code;
    if (!group.prefixes.isEmpty() && label.startsWith(group.prefixes.first()))
        label = label.mid(group.prefixes.first().size());
    return label.replace(u'_', u' ');
}

QString badgeText(const QString &code)
{
    return QString(code).replace(u'_', u' ');
}

} // namespace PermissionGroups

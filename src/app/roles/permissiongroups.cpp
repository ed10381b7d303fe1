#include "app/roles/permissiongroups.h"

using namespace Qt::Literals::StringLiterals;

namespace PermissionGroups {

const QList<PermissionGroup> &all()
{
    static const QList<PermissionGroup> groups{
        {u"User Management"_s, {u"USER_"_s}},
        {u"Roles"_s, {u"ROLE_"_s}},
        {u"Clients"_s, {u"CLIENT_"_s}},
        {u"Trading"_s, {u"TRADING_"_s, u"TRADE_"_s}},
        {u"Finance"_s, {u"FINANCE_"_s, u"BANK_"_s}},
        {u"Risk"_s, {u"RISK_"_s}},
        {u"Policies"_s, {u"POLICY_"_s}},
        {u"Symbols"_s, {u"SYMBOL_"_s, u"GLOBAL_"_s}},
        {u"Kite"_s, {u"KITE_"_s}},
        {u"Settings & Audit"_s, {u"SETTINGS_"_s, u"AUDIT_"_s, u"DASHBOARD_"_s, u"APP_UPDATE_"_s}},
        {u"Other Permissions"_s, {}},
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
    if (!group.prefixes.isEmpty() && label.startsWith(group.prefixes.first()))
        label = label.mid(group.prefixes.first().size());
    return label.replace(u'_', u' ');
}

QString badgeText(const QString &code)
{
    return QString(code).replace(u'_', u' ');
}

} // namespace PermissionGroups

/*
 * Builds the user record from token claims and answers permission questions on it. The `roles`
 * claim feeds two fields: its entries become the permission list, and the role is then picked from
 * that same list. Ids pass through one text conversion, so numeric and textual claims read alike.
 */
#include "net/auth/user.h"

#include "net/auth/roles.h"

#include <QJsonArray>

#include <cmath>

namespace {

QString claimText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers below 2^53 print as plain integers, 42.0 as "42", and the bound also keeps
        // the cast to qint64 in range. Others print with up to 17 digits, enough to give the same
        // double back.
        return d == std::trunc(d) && std::fabs(d) < 9.007199254740992e15 ? QString::number(qint64(d))
                                                                         : QString::number(d, 'g', 17);
    }
    return QString();
}

} // namespace

QStringList User::rolesEntries(const QJsonValue &roles)
{
    if (roles.isString()) {
        const QString text = roles.toString();
        // Splitting an empty text would give one empty entry, hence the check.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
    }
    if (roles.isArray()) {
        // Not what the backend sends, but a list of texts means the same.
        QStringList entries;
        for (const QJsonValue &entry : roles.toArray()) {
            if (entry.isString())
                entries.append(entry.toString());
        }
        return entries;
    }
    return {};
}

QString User::roleOf(const QStringList &entries)
{
    for (const QString &entry : entries) {
        if (entry.startsWith(QLatin1StringView("ROLE_")))
            return entry;
    }
    return QString(Roles::PlainUser);
}

User User::fromClaims(const QJsonObject &claims)
{
    User user;
    const QJsonValue id = claims.value(QLatin1StringView("userId"));
    // An id of another type, such as a boolean, is ignored and the field stays null.
    if (id.isString() || id.isDouble())
        user.id = id;
    user.username = claimText(claims.value(QLatin1StringView("sub")));
    user.permissions = rolesEntries(claims.value(QLatin1StringView("roles")));
    user.role = roleOf(user.permissions);
    user.sessionId = claimText(claims.value(QLatin1StringView("sid")));
    return user;
}

QJsonObject User::toJson() const
{
    // An undefined value would leave the key out of the object, so null is written to keep "id"
    // present.
    return QJsonObject{
        {QStringLiteral("id"), id.isUndefined() ? QJsonValue(QJsonValue::Null) : id},
        {QStringLiteral("username"), username},
        {QStringLiteral("role"), role},
        {QStringLiteral("permissions"), QJsonArray::fromStringList(permissions)},
        {QStringLiteral("sessionId"), sessionId},
    };
}

QString User::idText() const
{
    return claimText(id);
}

bool User::hasPermission(QLatin1StringView code) const
{
    return permissions.contains(code, Qt::CaseSensitive);
}

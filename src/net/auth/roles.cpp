/*
 * Answers questions about a role name by plain text tests and keeps no state. The staff and super
 * tests first bring the name to one bare upper-case form, while the client, display and record
 * tests take the text as given, so for them case matters.
 */
#include "net/auth/roles.h"

namespace {

QString bareUpper(const QString &role)
{
    // Upper-casing comes before the search, so "role_dealer" also loses its prefix and gives
    // "DEALER". The prefix is removed wherever it first occurs, not just at the start.
    QString name = role.toUpper();
    const qsizetype at = name.indexOf(QLatin1StringView("ROLE_"));
    if (at >= 0)
        name.remove(at, 5);
    return name;
}

} // namespace

bool Roles::isClient(const QString &role)
{
    return role == Client;
}

bool Roles::isStaff(const QString &role, const QString &username)
{
    const QString name = bareUpper(role);
    return name.contains(QLatin1StringView("ADMIN")) || name.contains(QLatin1StringView("DEALER")) ||
        name.contains(QLatin1StringView("MANAGER")) ||
        username.compare(QLatin1StringView("admin"), Qt::CaseInsensitive) == 0;
}

bool Roles::isSuper(const QString &role)
{
    return bareUpper(role).contains(QLatin1StringView("SUPER"));
}

QString Roles::displayName(const QString &role)
{
    QString shown = role;
    const qsizetype at = shown.indexOf(QLatin1StringView("ROLE_"));
    if (at >= 0)
        shown.remove(at, 5);
    return shown;
}

bool Roles::isProtectedRecord(const QString &roleRecordName)
{
    return roleRecordName == QLatin1StringView("SUPER_ADMIN") || roleRecordName == QLatin1StringView("ADMIN");
}

bool Roles::isEditableRecord(const QString &roleRecordName)
{
    return roleRecordName != QLatin1StringView("SUPER_ADMIN");
}

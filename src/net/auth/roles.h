#pragma once

#include <QLatin1StringView>
#include <QString>

/// The role tests the terminal makes on the signed-in user's role name (role names come from the backend).
namespace Roles {

inline constexpr QLatin1StringView Client("ROLE_CLIENT");
/// The role of a token that has no "ROLE_" entry.
inline constexpr QLatin1StringView PlainUser("ROLE_USER");

/// Client mode: the role is exactly "ROLE_CLIENT".
bool isClient(const QString &role);
/// Staff: the role name upper-cased, without "ROLE_", contains "ADMIN", "DEALER" or "MANAGER"; or the user name is
/// "admin" in any case.
bool isStaff(const QString &role, const QString &username);
/// The role name upper-cased, without "ROLE_", contains "SUPER" (sees every client, not only its hierarchy).
bool isSuper(const QString &role);
/// The role as shown: its first "ROLE_" removed ("ROLE_SUPER_ADMIN" → "SUPER_ADMIN").
QString displayName(const QString &role);

/// Role records the role editor treats specially: "SUPER_ADMIN" and "ADMIN".
bool isProtectedRecord(const QString &roleRecordName);
/// "SUPER_ADMIN" cannot be edited.
bool isEditableRecord(const QString &roleRecordName);

} // namespace Roles

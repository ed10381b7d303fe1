#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

/// The signed-in user, as the session token's claims describe it.
struct User
{
    QJsonValue id;           // `userId`: number or text, as the token gives it; null when absent
    QString username;        // `sub`
    QString role;            // the first "ROLE_" entry of `roles`, else "ROLE_USER"
    QStringList permissions; // every entry of `roles`, role entries included, in token order, untrimmed
    QString sessionId;       // `sid`

    /// Builds the record from decoded claims.
    static User fromClaims(const QJsonObject &claims);
    /// The `roles` claim split at commas (entries keep their blanks); absent or empty gives an empty list.
    static QStringList rolesEntries(const QJsonValue &roles);
    /// The first entry that begins with "ROLE_", else "ROLE_USER".
    static QString roleOf(const QStringList &entries);

    /// The record as stored in `user_data`: id, username, role, permissions, sessionId.
    QJsonObject toJson() const;
    /// The id as text ("42"), as used in per-user topics and endpoints.
    QString idText() const;
    /// `permissions` holds `code` exactly (case-sensitive, whole entry).
    bool hasPermission(QLatin1StringView code) const;

    friend bool operator==(const User &, const User &) = default;
};

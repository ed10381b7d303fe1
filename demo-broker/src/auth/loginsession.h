#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

/// One signed-in user: the server side of a token's "sid".
struct LoginSession
{
    QString sessionId;
    qint64 userId = 0;
    QString username;
    QString role;
    bool isClient = false;
    QDateTime loginTime; // local time
    QString ipAddress;
    QString userAgent;
    qint64 expiresAtSecs = 0; // seconds since the epoch; the token's "exp"

    /// The Session record: sessionId, userId, username, role, loginTime (local date-time text), ipAddress,
    /// userAgent, expiresAt.
    QJsonObject toJson() const;
};

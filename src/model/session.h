#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

/// One signed-in user's session, as GET /sessions/active lists it and LOGIN messages carry it.
struct Session
{
    QString sessionId; ///< key of the list (text even when the backend sends a number)
    qint64 userId = 0;
    QString username;
    QString role;
    QDateTime loginTime;     ///< local time; invalid when absent or unreadable
    QJsonValue loginTimeRaw; ///< as received (text or a list of numbers), for exports that write it raw
    QString ipAddress;
    QString userAgent;
    QJsonObject raw; ///< the record as received

    static Session fromJson(const QJsonObject &o);

    /// A role containing CLIENT (ignoring case) marks a client; anything else is a dealer.
    bool isClient() const { return role.contains(QLatin1StringView("CLIENT"), Qt::CaseInsensitive); }
};

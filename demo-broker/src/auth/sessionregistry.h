#pragma once

#include "auth/loginsession.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

/// The live login sessions of one broker; announces every start and end.
class SessionRegistry : public QObject
{
    Q_OBJECT
public:
    explicit SessionRegistry(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    /// Registers a new session; its sessionId must be unique.
    void start(const LoginSession &session);
    /// Ends one session; false when it is not live. `reason`: LOGOUT, FORCE_LOGOUT, REPLACED, EXPIRED, ...
    bool end(const QString &sessionId, const QString &reason);
    /// Ends every session of one account (clients and staff have separate id spaces).
    int endAllOf(bool isClient, qint64 userId, const QString &reason);
    /// Ends the sessions whose token has expired at `nowSecs`.
    int sweepExpired(qint64 nowSecs);

    const LoginSession *find(const QString &sessionId) const;
    /// Live sessions, newest first.
    QList<LoginSession> active() const;
    int count() const { return int(m_sessions.size()); }

    static QString newSessionId();

Q_SIGNALS:
    void sessionStarted(const LoginSession &session);
    void sessionEnded(const LoginSession &session, const QString &reason);

private:
    QHash<QString, LoginSession> m_sessions;
};

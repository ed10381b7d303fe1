#pragma once

// The session monitor lives for the run and follows the sign-in by itself (active while a user is signed in):
//
//     m_sessionMonitor = std::make_unique<SessionMonitor>(auth, live, alerts);
//
// It turns the broker's session events into alerts and signs the user out 2 s after the server ended their own
// session.

#include "net/live/livesubscription.h"

#include <QJsonValue>
#include <QObject>
#include <QTimer>

class AlertStore;
class AuthStore;
class LiveChannel;

/// Listens to /topic/sessions while signed in: alerts for sessions that begin and end, logout when ours ends.
class SessionMonitor : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLogoutDelayMs = 2000;

    SessionMonitor(AuthStore &auth, LiveChannel &live, AlertStore &alerts, int logoutDelayMs = kLogoutDelayMs,
                   QObject *parent = nullptr);
    ~SessionMonitor() override;

    /// Listening to the sessions topic.
    bool isActive() const { return m_subscription.isActive(); }
    /// The own-session logout is scheduled.
    bool logoutPending() const { return m_logoutTimer.isActive(); }

    /// One message of the sessions topic (the listener; public so messages can be fed directly).
    void handleMessage(const QJsonValue &message);

    // The texts of the alerts.
    static QString terminatedTitle() { return QStringLiteral("Session Terminated"); }
    static QString terminatedMessage()
    {
        return QStringLiteral("Your session has been closed from another device or by admin.");
    }
    /// The login screen's line after the server ended the user's own session, by the event's `reason` when the
    /// server gives one ("REPLACED", "FORCE_LOGOUT", "EXPIRED").
    static QString signOutReason(const QString &serverReason);

Q_SIGNALS:
    /// The server ended the signed-in user's own session; the logout follows after the delay.
    void ownSessionTerminated();

private:
    void follow(bool authenticated);
    void logoutNow();

    AuthStore &m_auth;
    LiveChannel &m_live;
    AlertStore &m_alerts;
    LiveSubscription m_subscription;
    QTimer m_logoutTimer;
    QString m_logoutReason;
};

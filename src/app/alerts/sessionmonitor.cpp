/*
 * Turns the session events of the broker into alerts while a user is signed in, and signs the user
 * out shortly after the server ended their own session. The sign-in state drives it: follow
 * subscribes or cancels, handleMessage sorts the events, and a one-shot timer leads to logoutNow.
 */
#include "app/alerts/sessionmonitor.h"

#include "app/alerts/alertstore.h"
#include "model/sessionmessage.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSessionMonitor, "SessionMonitor")

namespace {

const QString kTopic = QStringLiteral("/topic/sessions");

/// "ROLE_DEALER" → "DEALER" (only the first "ROLE_" goes).
QString shownRole(QString role)
{
    const qsizetype at = role.indexOf(QLatin1String("ROLE_"));
    if (at >= 0)
        role.remove(at, 5);
    return role;
}

QString titleOf(const Session &s)
{
    // Both values go into one arg call, so a username that contains "%2" is not filled in a second
    // time.
    return QStringLiteral("%1 (%2)").arg(s.username, shownRole(s.role));
}

} // namespace

SessionMonitor::SessionMonitor(AuthStore &auth, LiveChannel &live, AlertStore &alerts, int logoutDelayMs,
                               QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_live(live)
    , m_alerts(alerts)
{
    m_logoutTimer.setSingleShot(true);
    m_logoutTimer.setInterval(logoutDelayMs);
    connect(&m_logoutTimer, &QTimer::timeout, this, &SessionMonitor::logoutNow);
    connect(&m_auth, &AuthStore::isAuthenticatedChanged, this, &SessionMonitor::follow);
    // The signal reports later changes only, so a user who is already signed in is picked up here.
    follow(m_auth.isAuthenticated());
}

SessionMonitor::~SessionMonitor() = default;

void SessionMonitor::follow(bool authenticated)
{
    if (authenticated) {
        // A repeated sign-in signal must not subscribe twice, or each message would be handled
        // twice.
        if (!m_subscription.isActive())
            m_subscription = m_live.subscribe(
                kTopic, [this](const QJsonValue &v) { handleMessage(v); }, this);
        return;
    }
    m_subscription.cancel();
    // Already signed out (by the user, or by a rejected session): nothing left to log out.
    m_logoutTimer.stop();
}

void SessionMonitor::handleMessage(const QJsonValue &message)
{
    if (!message.isObject())
        return;
    const SessionMessage m = SessionMessage::fromJson(message.toObject());
    switch (m.type) {
    case SessionMessage::Type::Login:
        m_alerts.addAlert(QStringLiteral("LOGIN"), titleOf(*m.session),
                          QStringLiteral("Logged in from %1").arg(m.session->ipAddress));
        return;
    case SessionMessage::Type::Logout: {
        const auto user = m_auth.user();
        // The empty check matters: a user without a session id and a message without one would
        // otherwise compare equal and sign the user out.
        if (user && !user->sessionId.isEmpty() && user->sessionId == m.sessionId) {
            qCInfo(lcSessionMonitor).noquote() << "Current session has been terminated by server.";
            m_alerts.addAlert(QStringLiteral("LOGOUT"), terminatedTitle(), terminatedMessage());
            // A second message about the same session neither restarts the countdown nor replaces
            // the first reason.
            if (!m_logoutTimer.isActive()) {
                m_logoutReason = signOutReason(message.toObject().value(QLatin1String("reason")).toString());
                m_logoutTimer.start();
            }
            Q_EMIT ownSessionTerminated();
        } else if (m.session) {
            const QString ip = m.session->ipAddress.isEmpty() ? QStringLiteral("Unknown IP") : m.session->ipAddress;
            m_alerts.addAlert(QStringLiteral("LOGOUT"), titleOf(*m.session),
                              QStringLiteral("Logged out from %1").arg(ip));
        } else {
            // Without session details only the first eight characters of the id are shown:
            // "3f2a9c1d-77b0" becomes "3f2a9c1d".
            m_alerts.addAlert(QStringLiteral("LOGOUT"), QStringLiteral("User Logged Out"),
                              QStringLiteral("Session %1 has been terminated.").arg(m.sessionId.left(8)));
        }
        return;
    }
    case SessionMessage::Type::Other:
        return;
    }
}

QString SessionMonitor::signOutReason(const QString &serverReason)
{
    if (serverReason == QLatin1String("REPLACED"))
        return QStringLiteral("Your session ended: signed in from another place");
    if (serverReason == QLatin1String("FORCE_LOGOUT"))
        return QStringLiteral("Your session ended: closed by an administrator");
    if (serverReason == QLatin1String("EXPIRED"))
        return QStringLiteral("Your session ended: it expired");
    // Also the text for a missing reason, which arrives here as an empty string.
    return QStringLiteral("Your session ended: closed from another device or by an administrator");
}

void SessionMonitor::logoutNow()
{
    // The reason was stored when the countdown began, because the message itself is gone by now.
    if (m_auth.isAuthenticated())
        m_auth.logout(m_logoutReason);
}

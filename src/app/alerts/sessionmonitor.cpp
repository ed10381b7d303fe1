#include "app/alerts/sessionmonitor.h"

#include "app/alerts/alertstore.h"
#include "model/sessionmessage.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"

#include <QLoggingCategory>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcSessionMonitor, "SessionMonitor")

namespace {

const QString kTopic = u"/topic/sessions"_s;

/// "ROLE_DEALER" → "DEALER" (only the first "ROLE_" goes).
QString shownRole(QString role)
{
    const qsizetype at = role.indexOf("ROLE_"_L1);
    if (at >= 0)
        role.remove(at, 5);
    return role;
}

QString titleOf(const Session &s)
{
    return u"%1 (%2)"_s.arg(s.username, shownRole(s.role));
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
    follow(m_auth.isAuthenticated());
}

SessionMonitor::~SessionMonitor() = default;

void SessionMonitor::follow(bool authenticated)
{
    if (authenticated) {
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
        m_alerts.addAlert(u"LOGIN"_s, titleOf(*m.session), u"Logged in from %1"_s.arg(m.session->ipAddress));
        return;
    case SessionMessage::Type::Logout: {
        const auto user = m_auth.user();
        if (user && !user->sessionId.isEmpty() && user->sessionId == m.sessionId) {
            qCInfo(lcSessionMonitor).noquote() << "Current session has been terminated by server.";
            m_alerts.addAlert(u"LOGOUT"_s, terminatedTitle(), terminatedMessage());
            if (!m_logoutTimer.isActive()) {
                m_logoutReason = signOutReason(message.toObject().value("reason"_L1).toString());
                m_logoutTimer.start();
            }
            Q_EMIT ownSessionTerminated();
        } else if (m.session) {
            const QString ip = m.session->ipAddress.isEmpty() ? u"Unknown IP"_s : m.session->ipAddress;
            m_alerts.addAlert(u"LOGOUT"_s, titleOf(*m.session), u"Logged out from %1"_s.arg(ip));
        } else {
            m_alerts.addAlert(u"LOGOUT"_s, u"User Logged Out"_s,
                              u"Session %1 has been terminated."_s.arg(m.sessionId.left(8)));
        }
        return;
    }
    case SessionMessage::Type::Other:
        return;
    }
}

QString SessionMonitor::signOutReason(const QString &serverReason)
{
    if (serverReason == "REPLACED"_L1)
        return u"Your session ended: signed in from another place"_s;
    if (serverReason == "FORCE_LOGOUT"_L1)
        return u"Your session ended: closed by an administrator"_s;
    if (serverReason == "EXPIRED"_L1)
        return u"Your session ended: it expired"_s;
    return u"Your session ended: closed from another device or by an administrator"_s;
}

void SessionMonitor::logoutNow()
{
    if (m_auth.isAuthenticated())
        m_auth.logout(m_logoutReason);
}

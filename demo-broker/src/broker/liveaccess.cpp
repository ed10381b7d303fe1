/*
 * Decides who may subscribe to a live destination and who receives each message sent there.
 * requiredCode maps broadcast topics to a permission code and userTopicId picks out the per-client
 * ones; maySubscribe judges a subscription by both, while audienceFor returns a predicate to be
 * run against each subscriber. Where rights matter, the connection's session id is resolved to a
 * principal at the time of the check, not when the connection was made.
 */
#include "broker/liveaccess.h"

#include "auth/authservice.h"
#include "auth/loginsession.h"
#include "broker/brokercontext.h"
#include "http/principal.h"

namespace {
const QLatin1String kUserPrefix("/topic/user/");
const QLatin1String kSessions("/topic/sessions");
const QString kSessionRead = QStringLiteral("SESSION_READ");

/// The client id of a "/topic/user/{id}/..." destination, or nullopt for any other destination.
std::optional<qint64> userTopicId(const QString &destination)
{
    if (!destination.startsWith(kUserPrefix))
        return std::nullopt;
    bool ok = false;
    const qint64 id = destination.mid(kUserPrefix.size()).section(QLatin1Char('/'), 0, 0).toLongLong(&ok);
    // An unreadable id becomes 0 instead of nullopt, so the topic still counts as per-client:
    // /topic/user/42/risk gives 42, /topic/user/abc/risk gives 0. With nullopt, maySubscribe would
    // let it through as an ordinary topic.
    return ok ? std::optional<qint64>(id) : std::optional<qint64>(0);
}
} // namespace

QString LiveAccess::requiredCode(const QString &destination)
{
    if (destination == QLatin1String("/topic/live-activity"))
        return QStringLiteral("AUDIT_READ");
    if (destination == QLatin1String("/topic/risk"))
        return QStringLiteral("RISK_READ");
    // Matched by prefix, so a new topic below /topic/admin/ needs FINANCE_READ without a change
    // here. The two above match only in full.
    if (destination.startsWith(QLatin1String("/topic/admin/")))
        return QStringLiteral("FINANCE_READ");
    return {};
}

std::optional<Principal> LiveAccess::principalOf(const LivePrincipal &who) const
{
    // Without an auth service nobody resolves to a principal, so the checks that need one refuse.
    if (!m_context.auth)
        return std::nullopt;
    return m_context.auth->principalOfSession(who.sessionId);
}

bool LiveAccess::maySubscribe(const LivePrincipal &who, const QString &destination) const
{
    const QString code = requiredCode(destination);
    const std::optional<qint64> client = userTopicId(destination);
    if (code.isEmpty() && !client)
        return true; // quotes, session events (filtered per message) and anything else
    const std::optional<Principal> principal = principalOf(who);
    if (!principal)
        return false;
    // Broadcast topics with a code are for staff: a client is refused whatever codes its principal
    // holds.
    if (!code.isEmpty())
        return !principal->isClient && principal->has(code);
    // A client's own topics are settled by the gateway; staff need a per-client code and reach to the client.
    if (principal->isClient)
        return principal->userId == *client;
    const bool readsClients = principal->has(QStringLiteral("CLIENT_READ")) ||
        principal->has(QStringLiteral("RISK_READ")) || principal->has(QStringLiteral("TRADING_READ"));
    return readsClients && m_context.accounts.canSeeClient(*principal, *client);
}

LiveGateway::Audience LiveAccess::audienceFor(const QString &destination, const QJsonObject &payload) const
{
    if (destination == kSessions) {
        const QJsonObject record = payload.value(QStringLiteral("session")).toObject();
        // Only the id, the user and the client flag are filled in; sessionVisibleTo sees defaults
        // in the other fields. The predicate outlives this call, hence the copy in its capture.
        LoginSession session;
        session.sessionId =
            payload.value(QStringLiteral("sessionId")).toString(record.value(QStringLiteral("sessionId")).toString());
        session.userId = record.value(QStringLiteral("userId")).toInteger();
        session.isClient = record.value(QStringLiteral("role")).toString() == QLatin1String("ROLE_CLIENT");
        return [this, session](const LivePrincipal &who) {
            // Everyone hears about their own sessions: the session monitor signs out when its own one ends.
            if (who.userId == session.userId && who.isClient == session.isClient)
                return true;
            const std::optional<Principal> principal = principalOf(who);
            return principal && !principal->isClient && principal->has(kSessionRead) &&
                m_context.sessionVisibleTo(*principal, session);
        };
    }
    const QString code = requiredCode(destination);
    if (code.isEmpty())
        return {};
    const std::optional<qint64> clientId = payload.contains(QStringLiteral("clientId"))
        ? std::optional<qint64>(payload.value(QStringLiteral("clientId")).toInteger())
        : std::nullopt;
    return [this, code, clientId](const LivePrincipal &who) {
        const std::optional<Principal> principal = principalOf(who);
        if (!principal || principal->isClient || !principal->has(code))
            return false;
        // A message without clientId, such as the /topic/risk ping, goes to all staff holding the
        // code; an activity event for client 42 goes only to those who reach client 42.
        return !clientId || m_context.accounts.canSeeClient(*principal, *clientId);
    };
}

/*
 * Keeps a session list from one REST answer and a stream of topic messages, and answers from it
 * whether a navigator node is online. start subscribes before it asks for the list, so nothing
 * sent in between is missed. Live messages and the list answer both go through apply, and the id
 * and name sets are refreshed before changed is emitted, so listeners see sets that match the
 * list.
 */
#include "app/navigator/onlinesessions.h"

#include "app/navigator/navigatorlog.h"
#include "model/jsonreader.h"
#include "model/sessionmessage.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include <utility>

OnlineSessions::OnlineSessions(RestClient &rest, LiveChannel &live, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_live(live)
{
}

void OnlineSessions::start(bool loadList)
{
    m_subscription = m_live.subscribe(
        QStringLiteral("/topic/sessions"), [this](const QJsonValue &body) { applyMessage(body); }, this);
    if (!loadList)
        return;
    m_listPending = true;
    m_pendingMessages.clear();
    m_rest.get("/sessions/active", this, [this](const RestResult &result) {
        m_listPending = false;
        // Taking the queue also empties it on failure; nothing is lost then, because applyMessage
        // had already applied each message to the old list.
        const QList<QJsonValue> replay = std::exchange(m_pendingMessages, {});
        if (!result.accepted()) {
            qCWarning(lcNavigatorStore).noquote()
                << "Failed to load active sessions:" << (result.ok ? result.message() : result.errorString);
            return;
        }
        QList<Session> list;
        for (const QJsonValue &v : JsonReader::toArray(result.data())) {
            if (v.isObject())
                list.append(Session::fromJson(v.toObject()));
        }
        m_sessions = std::move(list);
        // Replay does no harm twice: a LOGIN whose id is listed is ignored, and a LOGOUT for an
        // absent id removes nothing. If the answer still lists a session that logged out
        // meanwhile, its queued LOGOUT removes it here.
        for (const QJsonValue &message : replay)
            apply(message);
        rebuildIndex();
        Q_EMIT changed();
    });
}

void OnlineSessions::applyMessage(const QJsonValue &message)
{
    if (m_listPending)
        m_pendingMessages.append(message);
    if (apply(message)) {
        rebuildIndex();
        Q_EMIT changed();
    }
}

bool OnlineSessions::apply(const QJsonValue &message)
{
    if (!message.isObject())
        return false;
    const SessionMessage m = SessionMessage::fromJson(message.toObject());
    switch (m.type) {
    case SessionMessage::Type::Login: {
        if (!m.session)
            return false;
        for (const Session &s : std::as_const(m_sessions)) {
            if (s.sessionId == m.session->sessionId)
                return false;
        }
        m_sessions.prepend(*m.session);
        return true;
    }
    case SessionMessage::Type::Logout:
        return m_sessions.removeIf([&](const Session &s) { return s.sessionId == m.sessionId; }) > 0;
    case SessionMessage::Type::Other:
        break;
    }
    return false;
}

void OnlineSessions::rebuildIndex()
{
    // Built anew because two sessions can share a user; dropping the entry with the first logout
    // would turn the other session's user offline.
    m_userIds.clear();
    m_usernames.clear();
    for (const Session &s : std::as_const(m_sessions)) {
        m_userIds.insert(s.userId);
        m_usernames.insert(s.username);
    }
}

bool OnlineSessions::isOnline(const NavigatorNode &node) const
{
    if (node.type != NavigatorNode::Type::Dealer && node.type != NavigatorNode::Type::Client)
        return false;
    if (m_sessions.isEmpty())
        return false;
    // 7 is the length of "client-", so "client-ravi" looks up "ravi".
    if (node.id.startsWith(QLatin1String("client-")) && m_usernames.contains(node.id.mid(7)))
        return true;
    if (const std::optional<qint64> rawId = node.rawId(); rawId && m_userIds.contains(*rawId))
        return true;
    const qint64 digits = NavigatorNode::digitsNumber(node.id);
    return digits != 0 && m_userIds.contains(digits);
}

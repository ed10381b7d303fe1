/*
 * Keeps live sessions in a hash keyed by sessionId and signals their start and end. Bulk endings
 * go through end(), so each removed session gets its own signal. The hash is changed before the
 * signal goes out, so a directly connected slot already sees the new state.
 */
#include "auth/sessionregistry.h"

#include <QUuid>

#include <algorithm>

QString SessionRegistry::newSessionId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void SessionRegistry::start(const LoginSession &session)
{
    m_sessions.insert(session.sessionId, session);
    Q_EMIT sessionStarted(session);
}

bool SessionRegistry::end(const QString &sessionId, const QString &reason)
{
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return false;
    // Copied because erasing destroys the stored session, while the signal still needs it.
    const LoginSession ended = it.value();
    m_sessions.erase(it);
    Q_EMIT sessionEnded(ended, reason);
    return true;
}

int SessionRegistry::endAllOf(bool isClient, qint64 userId, const QString &reason)
{
    // Ids are gathered first because end() erases from the hash, which must not happen while it is
    // being iterated.
    QStringList ids;
    for (const LoginSession &session : std::as_const(m_sessions)) {
        if (session.isClient == isClient && session.userId == userId)
            ids.append(session.sessionId);
    }
    int ended = 0;
    for (const QString &id : std::as_const(ids))
        ended += end(id, reason) ? 1 : 0;
    return ended;
}

int SessionRegistry::sweepExpired(qint64 nowSecs)
{
    QStringList ids;
    for (const LoginSession &session : std::as_const(m_sessions)) {
        if (session.expiresAtSecs <= nowSecs)
            ids.append(session.sessionId);
    }
    int ended = 0;
    for (const QString &id : std::as_const(ids))
        ended += end(id, QStringLiteral("EXPIRED")) ? 1 : 0;
    return ended;
}

const LoginSession *SessionRegistry::find(const QString &sessionId) const
{
    const auto it = m_sessions.constFind(sessionId);
    // The pointer refers to the hash's own element, so use it before sessions are next added or
    // removed.
    return it == m_sessions.constEnd() ? nullptr : &it.value();
}

QList<LoginSession> SessionRegistry::active() const
{
    QList<LoginSession> list = m_sessions.values();
    std::sort(list.begin(), list.end(), [](const LoginSession &a, const LoginSession &b) {
        // Hash order is arbitrary; the id breaks ties between equal login times so the listing
        // stays stable.
        if (a.loginTime != b.loginTime)
            return a.loginTime > b.loginTime;
        return a.sessionId < b.sessionId;
    });
    return list;
}

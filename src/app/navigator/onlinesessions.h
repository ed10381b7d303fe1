#pragma once

#include "app/navigator/navigatornode.h"
#include "model/session.h"
#include "net/live/livesubscription.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class RestClient;
class LiveChannel;

/// The signed-in sessions behind the navigator's green dots: listed once from GET /sessions/active, then kept
/// current from the LOGIN and LOGOUT messages of /topic/sessions for as long as this object lives.
class OnlineSessions : public QObject
{
    Q_OBJECT
public:
    OnlineSessions(RestClient &rest, LiveChannel &live, QObject *parent = nullptr);

    /// Subscribes to the sessions topic and, with `loadList`, asks for the active sessions (a failure is only
    /// logged). Messages that arrive while the list is on its way are applied again on top of it.
    void start(bool loadList);

    const QList<Session> &sessions() const { return m_sessions; }
    const QSet<qint64> &userIds() const { return m_userIds; }

    /// Applies one message of the sessions topic: LOGIN adds its session at the front unless its id is listed,
    /// LOGOUT removes every session with that id; anything else is ignored.
    void applyMessage(const QJsonValue &message);

    /// Whether a dealer or client node stands for a signed-in user: its id is "client-" and a session's username,
    /// its raw record's id is a session's user id, or the number formed by its id's digits is one (when not 0).
    bool isOnline(const NavigatorNode &node) const;

Q_SIGNALS:
    void changed();

private:
    void setSessions(QList<Session> sessions);
    bool apply(const QJsonValue &message);
    void rebuildIndex();

    RestClient &m_rest;
    LiveChannel &m_live;
    LiveSubscription m_subscription;
    QList<Session> m_sessions;
    QSet<qint64> m_userIds;
    QSet<QString> m_usernames;
    bool m_listPending = false;
    QList<QJsonValue> m_pendingMessages;
};

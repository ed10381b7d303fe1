/*
 * Declares the shared state of one broker instance: its connections, who subscribes to what, the
 * access callbacks, the heartbeat switch and the firehose. Connections are held as plain pointers
 * and must be taken out before they are destroyed. Most changes go through the add and remove
 * calls, which keep the lists and the signals in step.
 */
#pragma once

#include "live/livegateway.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

class StompConnection;

/// The live connections of one broker instance and their subscriptions, by destination.
class LiveHub : public QObject
{
    Q_OBJECT
public:
    LiveHub(LiveOptions options, LiveGateway::Authenticate authenticate, QObject *parent = nullptr);

    const LiveOptions &options() const { return m_options; }
    std::optional<LivePrincipal> authenticate(const QString &token) const;
    void setSubscribeRule(LiveGateway::SubscribeRule rule) { m_subscribeRule = std::move(rule); }
    // With no rule set, this check lets every destination through.
    bool maySubscribe(const LivePrincipal &principal, const QString &destination) const
    {
        return !m_subscribeRule || m_subscribeRule(principal, destination);
    }

    void addConnection(StompConnection *connection);
    void removeConnection(StompConnection *connection);
    // Returns a copy, so a caller may close connections while iterating over it.
    QList<StompConnection *> connections() const { return m_connections.values(); }
    int establishedCount() const;

    void addSubscription(StompConnection *connection, const QByteArray &id, const QString &destination);
    void removeSubscription(StompConnection *connection, const QByteArray &id, const QString &destination);
    // Counts subscriptions, not connections: one connection with two ids on a destination counts
    // as 2.
    int subscriberCount(const QString &destination) const { return int(m_byDestination.value(destination).size()); }

    void publish(const QString &destination, const QByteArray &body, const LiveGateway::Audience &audience = {});

    bool heartbeatsStopped() const { return m_heartbeatsStopped; }
    void setHeartbeatsStopped(bool stopped) { m_heartbeatsStopped = stopped; }

    void setFirehose(const QString &destination, const QList<QByteArray> &bodies);

Q_SIGNALS:
    void subscribed(const LivePrincipal &principal, const QString &destination);
    void unsubscribed(const LivePrincipal &principal, const QString &destination);

private:
    struct Subscriber
    {
        StompConnection *connection;
        QByteArray id;
    };
    void startFirehoseFor(const Subscriber &subscriber);

    LiveOptions m_options;
    LiveGateway::Authenticate m_authenticate;
    LiveGateway::SubscribeRule m_subscribeRule;
    QSet<StompConnection *> m_connections;
    // No list here stays empty, as the last removal erases its key.
    QHash<QString, QList<Subscriber>> m_byDestination;
    bool m_heartbeatsStopped = false;
    // Empty means the firehose is off; m_firehoseBodies is then empty too.
    QString m_firehoseDestination;
    QList<QByteArray> m_firehoseBodies;
};

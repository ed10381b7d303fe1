/*
 * Maps each destination to its subscriptions and passes published messages on to them. A
 * connection sits in a set and its subscriptions in per-destination lists; publish() walks one
 * list and delivers to the connections still in the set. The firehose uses the same lists:
 * switching it on starts a feed for the subscriptions already there, and one that arrives later
 * gets its feed as it is added.
 */
#include "live/livehub.h"

#include "live/firehose.h"
#include "live/stompconnection.h"
#include "live/stomplink.h"

LiveHub::LiveHub(LiveOptions options, LiveGateway::Authenticate authenticate, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_authenticate(std::move(authenticate))
{
}

std::optional<LivePrincipal> LiveHub::authenticate(const QString &token) const
{
    // Without a callback no token is accepted, and an empty token is refused without asking the
    // callback.
    if (!m_authenticate || token.isEmpty())
        return std::nullopt;
    return m_authenticate(token);
}

void LiveHub::addConnection(StompConnection *connection)
{
    m_connections.insert(connection);
}

void LiveHub::removeConnection(StompConnection *connection)
{
    // Only the set shrinks here. List entries leave through removeSubscription(), which still
    // calls into the connection, so the object must be alive for that.
    m_connections.remove(connection);
}

int LiveHub::establishedCount() const
{
    int n = 0;
    for (auto *c : m_connections)
        n += c->isEstablished() ? 1 : 0;
    return n;
}

void LiveHub::addSubscription(StompConnection *connection, const QByteArray &id, const QString &destination)
{
    m_byDestination[destination].append({connection, id});
    if (!m_firehoseDestination.isEmpty() && destination == m_firehoseDestination)
        startFirehoseFor({connection, id});
    Q_EMIT subscribed(connection->principal(), destination);
}

void LiveHub::removeSubscription(StompConnection *connection, const QByteArray &id, const QString &destination)
{
    auto it = m_byDestination.find(destination);
    if (it == m_byDestination.end())
        return;
    // Both parts must match, because subscription ids are chosen per connection and two
    // connections may use the same one. An unknown id removes nothing and so raises no signal.
    const auto removed = it->removeIf([&](const Subscriber &s) { return s.connection == connection && s.id == id; });
    if (it->isEmpty())
        m_byDestination.erase(it);
    if (removed == 0)
        return;
    if (destination == m_firehoseDestination)
        connection->link()->stopFirehose(id);
    Q_EMIT unsubscribed(connection->principal(), destination);
}

void LiveHub::publish(const QString &destination, const QByteArray &body, const LiveGateway::Audience &audience)
{
    const auto it = m_byDestination.constFind(destination);
    if (it == m_byDestination.constEnd())
        return;
    // A delivery may close a connection and change the list: work on a copy.
    const QList<Subscriber> subscribers = *it;
    for (const Subscriber &s : subscribers) {
        // The set lookup has to come first: an earlier delivery in this loop may have removed the
        // connection, and its pointer must not be followed then.
        if (m_connections.contains(s.connection) && (!audience || audience(s.connection->principal())))
            s.connection->deliver(destination, s.id, body);
    }
}

void LiveHub::setFirehose(const QString &destination, const QList<QByteArray> &bodies)
{
    // The old feeds are stopped before the name changes, since the old name is the key that finds
    // them.
    if (!m_firehoseDestination.isEmpty()) {
        for (const Subscriber &s : m_byDestination.value(m_firehoseDestination))
            s.connection->link()->stopFirehose(s.id);
    }
    m_firehoseDestination = bodies.isEmpty() ? QString() : destination;
    m_firehoseBodies = bodies;
    if (m_firehoseDestination.isEmpty())
        return;
    for (const Subscriber &s : m_byDestination.value(m_firehoseDestination))
        startFirehoseFor(s);
}

void LiveHub::startFirehoseFor(const Subscriber &subscriber)
{
    StompLink *link = subscriber.connection->link();
    if (!link->acceptsFirehose())
        return;
    // A paced feed goes out in smaller messages, so its quotes arrive spread over time rather than in lumps.
    const qsizetype batchBytes = m_options.firehoseRate > 0 ? 4 * 1024 : 32 * 1024;
    // The batches are built anew for each subscriber because its id, STOMP version and framing are
    // part of the text.
    link->startFirehose(subscriber.id,
                        Firehose::buildBatches(m_firehoseDestination, subscriber.id, m_firehoseBodies,
                                               subscriber.connection->version(), link->usesSockJsFraming(), batchBytes),
                        m_options.firehoseRate);
}

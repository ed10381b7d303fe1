/*
 * Keeps one STOMP connection open for many listeners and brings it back after a loss. connect()
 * reads address, token and broker name and hands over to openConnection(); the result arrives in
 * stompConnected(), stompError() or stompClosed(), and the last arms the reconnect timer while the
 * channel is active. Listeners queue up while there is no connection, then move to per-destination
 * lists, where the listeners of one destination share a server subscription. Messages find their
 * list by subscription id. disconnect() drops all listeners, whereas a lost connection keeps them
 * for re-subscribing.
 */
#include "net/live/livechannel.h"

#include "net/live/livelog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookieJar>

#include <exception>

Q_LOGGING_CATEGORY(lcWs, "WS")

LiveChannel::LiveChannel(Provider apiUrl, Provider brokerName, Provider token, Options options, QObject *parent)
    : QObject(parent)
    , m_apiUrl(std::move(apiUrl))
    , m_brokerName(std::move(brokerName))
    , m_token(std::move(token))
    , m_options(std::move(options))
{
    m_reconnectTimer.setSingleShot(true);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, &LiveChannel::openConnection);
}

// Ends quietly: no signal is emitted and waiting connect callbacks are discarded uncalled.
// Dropping the entries cuts their context guards while the members those guards would reach still
// exist.
LiveChannel::~LiveChannel()
{
    m_reconnectTimer.stop();
    if (m_connection) {
        m_connection->detach(false);
        m_connection = nullptr;
    }
    for (auto &d : m_destinations) {
        for (ListenerEntry &e : d->listeners)
            dropEntry(e);
    }
    for (Queued &q : m_queue)
        dropEntry(q.entry);
}

QUrl LiveChannel::endpointFor(const QString &apiUrl)
{
    // Only the path is searched: a host such as "api.broker.in" must stay as it is.
    QUrl url(apiUrl);
    // A path "/trade/api/v1" becomes "/trade/ws/v1"; a path without "/api" is left unchanged.
    QString path = url.path();
    const qsizetype at = path.indexOf(QLatin1String("/api"));
    if (at >= 0)
        path.replace(at, 4, QStringLiteral("/ws"));
    url.setPath(path);
    return url;
}

bool LiveChannel::isConnected() const
{
    return m_connected && m_connection && m_connection->isConnected();
}

QString LiveChannel::transportName() const
{
    return m_connection ? m_connection->transportName() : QString();
}

// `done` runs before the return when the channel is already connected or no broker is selected.
// Otherwise it waits in m_pending, and calls made during a running attempt join that attempt
// instead of starting another.
void LiveChannel::connect(ConnectCallback done, QObject *context)
{
    if (isConnected()) {
        if (done)
            done(ConnectOutcome::Connected, QString());
        return;
    }
    if (m_connectPending) {
        if (done)
            m_pending.push_back({std::move(done), context, context != nullptr});
        return;
    }
    const QString apiUrl = m_apiUrl ? m_apiUrl() : QString();
    if (apiUrl.isEmpty()) {
        qCCritical(lcWs).noquote() << "No broker selected for WebSocket connection";
        if (done)
            done(ConnectOutcome::NoBroker, QStringLiteral("No broker selected for WebSocket connection"));
        return;
    }
    // Token, address and broker name are read here and kept for the session. Timed reconnects go
    // straight to openConnection() and reuse them, so a changed token takes effect only through a
    // new connect().
    m_sessionToken = (m_token ? m_token() : QString()).toUtf8();
    m_endpoint = endpointFor(apiUrl);
    m_sessionBroker = m_brokerName ? m_brokerName() : QString();

    m_reconnectTimer.stop();
    if (m_connection) {
        m_connection->detach(false);
        m_connection = nullptr;
    }
    m_connected = false;
    m_active = true;
    m_connectPending = true;
    if (done)
        m_pending.push_back({std::move(done), context, context != nullptr});
    openConnection();
}

void LiveChannel::openConnection()
{
    // The timer leads here as well, and a channel that was told to disconnect must not open again.
    if (!m_active)
        return;
    if (m_connection) {
        m_connection->detach(false);
        m_connection = nullptr;
    }
    LiveTransport *transport =
        m_options.transportFactory ? m_options.transportFactory() : new SockJsClient(&m_network, m_options.sockJs);
    StompConnection::Settings settings;
    settings.token = m_sessionToken;
    settings.heartbeatMs = m_options.heartbeatMs;
    m_connection = new StompConnection(transport, this, settings, this);
    m_connection->open(m_endpoint);
}

void LiveChannel::stompConnected()
{
    // Set before any subscribing, because serverSubscribe() does nothing while this flag is false.
    m_connected = true;
    m_connectPending = false;
    // Server subscriptions belonged to the previous connection.
    m_bySubscription.clear();
    // An empty id marks a destination as not subscribed on this connection, which is what the loop
    // further down looks for.
    for (auto &d : m_destinations)
        d->subscriptionId.clear();

    qCInfo(lcWs).noquote() << "WebSocket Connected to:" << m_sessionBroker;

    // The queue goes first. A queued listener for a new destination subscribes it at once, and the
    // loop below then skips it because it has an id; one for a known destination just joins the
    // list, and the loop subscribes it. Either way the server gets one subscription per
    // destination.
    std::vector<Queued> queued = std::exchange(m_queue, {});
    for (Queued &q : queued) {
        if (!m_connected)
            break; // a listener-free path, but disconnect() may run from a context's destruction
        registerEntry(q.destination, std::move(q.entry));
    }
    const auto destinations = m_destinations; // a copy: subscribing does not change it, but stay safe
    for (const auto &d : destinations) {
        if (!m_connected || !d->subscriptionId.isEmpty() || d->liveCount == 0)
            continue;
        qCInfo(lcWs).noquote()
            << QStringLiteral("Re-subscribing to %1 with %2 listeners").arg(d->name).arg(d->liveCount);
        serverSubscribe(*d, d);
    }
    if (!m_connected)
        return;
    Q_EMIT wsConnected();
    settlePending(ConnectOutcome::Connected, QString());
}

void LiveChannel::stompError(const QString &message, const QByteArray &body)
{
    qCCritical(lcWs).noquote() << "Broker reported error: " + message;
    qCCritical(lcWs).noquote() << "Additional details: " + QString::fromUtf8(body);
    // Read before the flag is reset: an error that arrives while not yet connected is the answer
    // to the connect attempt, and only such an error can count as a refused session.
    const bool answeredConnect = !m_connected;
    m_connected = false;
    const bool pending = std::exchange(m_connectPending, false);
    // A callback or a signal handler may delete the channel, so members are touched again only
    // after checking this pointer. m_active is also read late, since a callback may have called
    // disconnect().
    const QPointer<LiveChannel> self(this);
    settlePending(ConnectOutcome::Failed, message);
    if (!self)
        return;
    if (pending)
        Q_EMIT connectFailed(message);
    if (self && m_active && answeredConnect && isSessionRefusal(message, body))
        Q_EMIT sessionRefused(message);
}

// Judges by wording, ignoring case. The word stems cover variants: "unauthori" matches both
// "Unauthorized" and "unauthorised". The line break between message and details keeps a word from
// forming across the join.
bool LiveChannel::isSessionRefusal(const QString &message, const QByteArray &details)
{
    static const QLatin1StringView words[] = {
        QLatin1StringView("unauthori"),     QLatin1StringView("forbidden"),
        QLatin1StringView("access denied"), QLatin1StringView("access is denied"),
        QLatin1StringView("authenticat"),   QLatin1StringView("token"),
        QLatin1StringView("jwt"),           QLatin1StringView("expired"),
        QLatin1StringView("credentials"),
    };
    const QString text = message + QLatin1Char('\n') + QString::fromUtf8(details);
    for (QLatin1StringView word : words) {
        if (text.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Waiting connect callbacks are left alone here, so a connect() whose connection closes before it
// is established is settled by a later attempt, or by disconnect().
void LiveChannel::stompClosed(const QString &reason)
{
    if (m_connection) {
        m_connection->detach(false);
        m_connection = nullptr;
    }
    m_connected = false;
    qCWarning(lcWs).noquote() << "WebSocket connection closed";
    qCInfo(lcWs).noquote() << "Close reason:" << reason;
    Q_EMIT wsDisconnected();
    // Checked after the signal, because a handler may have called disconnect(), which clears
    // m_active, or connect(), which has already opened a new connection. The timer must not
    // interfere with either.
    if (m_active && !m_connection)
        m_reconnectTimer.start(m_options.reconnectDelayMs);
}

void LiveChannel::settlePending(ConnectOutcome outcome, const QString &error)
{
    // The list is taken out first, so each callback runs at most once and a connect() made from
    // inside one adds to a fresh list.
    std::vector<PendingCallback> pending = std::exchange(m_pending, {});
    for (PendingCallback &p : pending) {
        // hasContext tells a context that has since been destroyed, whose callback is skipped,
        // from one that was never given.
        if (p.hasContext && !p.context)
            continue;
        p.fn(outcome, error);
    }
}

void LiveChannel::disconnect()
{
    // Remembered because the flag is reset below; wsDisconnected is reported only when a
    // connection had been established.
    const bool wasConnected = m_connected;
    m_active = false;
    m_reconnectTimer.stop();
    if (m_connection) {
        m_connection->detach(true);
        m_connection = nullptr;
    }
    m_connected = false;
    m_connectPending = false;

    // Marking the entries matters even though the lists are cleared next: a dispatch in progress
    // holds its own reference to a destination and skips entries marked as removed.
    for (auto &d : m_destinations) {
        for (ListenerEntry &e : d->listeners)
            dropEntry(e);
        d->liveCount = 0;
    }
    m_destinations.clear();
    m_bySubscription.clear();
    for (Queued &q : m_queue)
        dropEntry(q.entry);
    m_queue.clear();
    // The next sign-in may be another user: no cookie of this session goes with it.
    m_network.setCookieJar(new QNetworkCookieJar(&m_network));

    if (wasConnected) {
        qCWarning(lcWs).noquote() << "WebSocket connection closed";
        Q_EMIT wsDisconnected();
    }
    // Comes last, so that a callback that calls connect() again starts from the cleared state.
    settlePending(ConnectOutcome::Cancelled, QString());
}

LiveSubscription LiveChannel::subscribe(const QString &destination, Listener listener, QObject *context)
{
    ListenerEntry entry;
    entry.fn = std::make_shared<Listener>(std::move(listener));
    return addEntry(destination, std::move(entry), context);
}

LiveSubscription LiveChannel::subscribeRaw(const QString &destination, RawListener listener, QObject *context)
{
    ListenerEntry entry;
    entry.raw = std::make_shared<RawListener>(std::move(listener));
    return addEntry(destination, std::move(entry), context);
}

LiveSubscription LiveChannel::addEntry(const QString &destination, ListenerEntry entry, QObject *context)
{
    entry.id = ++m_nextListenerId;
    if (context) {
        const quint64 id = entry.id;
        // The guard captures destination and id rather than the entry, since the entry moves from
        // the queue to a destination list. When the context is destroyed, the id finds it in
        // either place.
        entry.contextGuard = QObject::connect(context, &QObject::destroyed, this,
                                              [this, destination, id] { unsubscribe(destination, id); });
    }
    const quint64 id = entry.id;
    if (!m_connection || !m_connected) {
        qCInfo(lcWs).noquote() << "Queueing subscription for:" << destination;
        m_queue.push_back({destination, std::move(entry)});
    } else {
        registerEntry(destination, std::move(entry));
    }
    return LiveSubscription(this, destination, id);
}

// Only the first listener of a destination causes a server subscription; later ones join the
// existing list. liveCount counts the entries not marked as removed and must change together with
// them.
void LiveChannel::registerEntry(const QString &destination, ListenerEntry entry)
{
    qsizetype index = indexOf(destination);
    if (index < 0) {
        auto d = std::make_shared<Destination>();
        d->name = destination;
        d->utf8 = destination.toUtf8();
        m_destinations.push_back(d);
        serverSubscribe(*d, d);
        index = qsizetype(m_destinations.size()) - 1;
    }
    Destination &d = *m_destinations[size_t(index)];
    d.listeners.push_back(std::move(entry));
    ++d.liveCount;
}

void LiveChannel::serverSubscribe(Destination &d, const std::shared_ptr<Destination> &shared)
{
    // Without a connection the id stays empty, and stompConnected() subscribes the destination
    // later.
    if (!m_connection || !m_connected)
        return;
    // The counter runs on across reconnects, so an id is not reused and a late message for an
    // ended subscription finds no entry in the map.
    d.subscriptionId = "sub-" + QByteArray::number(m_nextSubscription++);
    m_bySubscription.insert(d.subscriptionId, shared);
    m_connection->subscribe(d.subscriptionId, d.utf8);
}

qsizetype LiveChannel::indexOf(const QString &destination) const
{
    for (size_t i = 0; i < m_destinations.size(); ++i) {
        if (m_destinations[i]->name == destination)
            return qsizetype(i);
    }
    return -1;
}

void LiveChannel::dropEntry(ListenerEntry &entry)
{
    // Makes a second call harmless; several removal paths can reach the same entry.
    if (entry.removed)
        return;
    entry.removed = true;
    if (entry.contextGuard)
        QObject::disconnect(entry.contextGuard);
    // The callable itself is kept until compaction: it may be running right now.
}

void LiveChannel::removeDestination(qsizetype index)
{
    // This copy keeps the destination alive past the erase below, which may release the list's own
    // reference.
    std::shared_ptr<Destination> d = m_destinations[size_t(index)];
    if (!d->subscriptionId.isEmpty()) {
        if (m_connection && m_connected)
            m_connection->unsubscribe(d->subscriptionId);
        m_bySubscription.remove(d->subscriptionId);
        d->subscriptionId.clear();
    }
    for (ListenerEntry &e : d->listeners)
        dropEntry(e);
    d->liveCount = 0;
    m_destinations.erase(m_destinations.begin() + index);
}

void LiveChannel::unsubscribe(const QString &destination)
{
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->destination == destination) {
            dropEntry(it->entry);
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    const qsizetype index = indexOf(destination);
    if (index >= 0)
        removeDestination(index);
}

// Looks in the queue as well as in the destination list, because the listener may not have been
// registered yet. An unknown or already removed id changes nothing.
void LiveChannel::unsubscribe(const QString &destination, quint64 listenerId)
{
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->entry.id == listenerId && it->destination == destination) {
            dropEntry(it->entry);
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    const qsizetype index = indexOf(destination);
    if (index < 0)
        return;
    Destination &d = *m_destinations[size_t(index)];
    for (auto it = d.listeners.begin(); it != d.listeners.end(); ++it) {
        if (it->id != listenerId || it->removed)
            continue;
        dropEntry(*it);
        --d.liveCount;
        // Erasing during a dispatch would shift the entries under the index loop in
        // stompMessage(): if the listener at 0 removed itself, the next would move to 0 while the
        // loop went on to 1 and missed it. The entry is then only marked, and compact() erases it
        // later.
        if (m_dispatchDepth == 0)
            d.listeners.erase(it);
        else
            d.needsCompaction = true;
        break;
    }
    // The last listener takes the server subscription with it.
    if (d.liveCount == 0)
        removeDestination(index);
}

void LiveChannel::compact()
{
    for (auto &d : m_destinations) {
        if (!d->needsCompaction)
            continue;
        d->needsCompaction = false;
        std::erase_if(d->listeners, [](const ListenerEntry &e) { return e.removed; });
    }
}

// On success `value` is set and `error` is left alone; on failure it is the other way round. An
// empty body is a failure.
bool LiveChannel::parseBody(QByteArrayView body, QJsonValue &value, QString &error)
{
    QJsonParseError parseError;
    // Wraps the body without copying it, so the bytes must stay valid during the call.
    const QByteArray raw = QByteArray::fromRawData(body.data(), body.size());
    const QJsonDocument doc = QJsonDocument::fromJson(raw, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        return true;
    }
    // A bare scalar ("42", "\"text\"", "true") is JSON too, though a document cannot hold it.
    const QByteArray trimmed = raw.trimmed();
    if (!trimmed.isEmpty() && trimmed[0] != '{' && trimmed[0] != '[') {
        QJsonParseError wrappedError;
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + trimmed + "]", &wrappedError);
        // The size check refuses a list without brackets: "42" becomes "[42]" with one element and
        // passes, while "1,2" becomes "[1,2]" with two and fails.
        if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1) {
            value = wrapped.array().at(0);
            return true;
        }
    }
    error = parseError.errorString();
    return false;
}

void LiveChannel::stompMessage(const StompFrameView &frame)
{
    const QByteArrayView subscription = frame.header("subscription");
    const auto it = m_bySubscription.constFind(QByteArray::fromRawData(subscription.data(), subscription.size()));
    if (it == m_bySubscription.constEnd())
        return; // a subscription already ended (or of an earlier connection)
    // Held by value because a listener may unsubscribe the destination or disconnect the channel,
    // which removes it from the map and the list during the loop.
    const std::shared_ptr<Destination> d = it.value();

    // Parsed once, and only when a listener wants the parsed value.
    QJsonValue value;
    enum class Parse { NotYet, Done, Failed } parse = Parse::NotYet;

    ++m_dispatchDepth;
    const size_t count = d->listeners.size(); // listeners added meanwhile wait for the next message
    for (size_t i = 0; i < count && i < d->listeners.size(); ++i) {
        if (d->listeners[i].removed)
            continue;
        // Copies of the pointers keep the callable alive while it runs. A listener that subscribes
        // another may make the vector reallocate, so no reference into it is held across the call.
        const std::shared_ptr<RawListener> raw = d->listeners[i].raw;
        const std::shared_ptr<Listener> fn = d->listeners[i].fn;
        if (fn && parse == Parse::NotYet) {
            QString error;
            parse = parseBody(frame.body, value, error) ? Parse::Done : Parse::Failed;
            if (parse == Parse::Failed)
                qCWarning(lcWs).noquote() << "Failed to parse message body:" << error;
        }
        // Raw listeners still receive a body that could not be parsed; only those wanting the
        // parsed value are passed over.
        if (fn && parse == Parse::Failed)
            continue;
        // An exception is logged and stops here, so one failing listener does not keep the message
        // from the rest or leave the dispatch depth raised.
        try {
            if (raw)
                (*raw)(frame.body);
            else
                (*fn)(value);
        } catch (const std::exception &e) {
            qCWarning(lcWs).noquote()
                << QStringLiteral("Listener of %1 failed: %2").arg(d->name, QString::fromUtf8(e.what()));
        } catch (...) {
            qCWarning(lcWs).noquote() << QStringLiteral("Listener of %1 failed").arg(d->name);
        }
    }
    // Dispatches can nest, and only the outermost may erase entries, since the outer loops still
    // rely on their indexes.
    if (--m_dispatchDepth == 0)
        compact();
}

// True for a queued listener as well as a registered one.
bool LiveChannel::hasListener(const QString &destination, quint64 listenerId) const
{
    for (const Queued &q : m_queue) {
        if (q.entry.id == listenerId && q.destination == destination)
            return true;
    }
    const qsizetype index = indexOf(destination);
    if (index < 0)
        return false;
    for (const ListenerEntry &e : m_destinations[size_t(index)]->listeners) {
        if (e.id == listenerId && !e.removed)
            return true;
    }
    return false;
}

// Registered destinations in the order they were first added; those that exist only in the queue
// are not listed.
QStringList LiveChannel::destinations() const
{
    QStringList names;
    for (const auto &d : m_destinations)
        names.append(d->name);
    return names;
}

// Queued listeners are not counted, so the result can be 0 although hasListener() is true for one
// of them.
int LiveChannel::listenerCount(const QString &destination) const
{
    const qsizetype index = indexOf(destination);
    return index < 0 ? 0 : m_destinations[size_t(index)]->liveCount;
}

bool LiveChannel::hasServerSubscription(const QString &destination) const
{
    const qsizetype index = indexOf(destination);
    return index >= 0 && !m_destinations[size_t(index)]->subscriptionId.isEmpty();
}

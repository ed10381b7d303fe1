#pragma once

// The live channel: one STOMP connection (inside SockJS) per run and the registry of listeners per destination.
//
// How a store uses it (the store keeps its handles as members, so closing it removes its listeners):
//
//     class TradingStore : public QObject {
//         LiveChannel &m_ws;
//         LiveSubscription m_ticks, m_orders;
//         void followClient(qint64 clientId) {
//             // Replacing a handle cancels the previous client's listener.
//             m_orders = m_ws.subscribe(QStringLiteral("/topic/user/%1/orders").arg(clientId),
//                                       [this](const QJsonValue &v) { mergeOrders(v); }, this);
//         }
//         void start() {
//             // Fine before the connection is up: queued, and made once it is.
//             m_ticks = m_ws.subscribe(QStringLiteral("/topic/ticks"), [this](const QJsonValue &tick) {
//                 m_pendingTicks.append(tick.toObject()); // cheap: batch, don't recompute per tick
//             }, this);
//             QObject::connect(&m_ws, &LiveChannel::wsConnected, this, &TradingStore::reloadAfterGap);
//         }
//     };
//
// Listeners run on the UI thread, synchronously, in registration order, each message's body parsed once and
// shared by all of them. They may subscribe, cancel or even disconnect from inside the call.
//
// Only the root connects and disconnects:
//
//     // after sign-in
//     m_ws.connect([](LiveChannel::ConnectOutcome outcome, const QString &error) {
//         if (outcome == LiveChannel::ConnectOutcome::Failed)
//             qCWarning(lcApp).noquote() << "WebSocket connection failed:" << error;
//     }, this);
//     // after sign-out: closes the connection and forgets every listener and queued subscription
//     m_ws.disconnect();

#include "net/live/livesubscription.h"
#include "net/live/sockjsclient.h"
#include "net/live/stompconnection.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

/// Intervals and transports of the live channel; the defaults are the production values.
struct LiveChannelOptions
{
    /// Makes the transport for one connection attempt (a fake in tests).
    using TransportFactory = std::function<LiveTransport *()>;

    int reconnectDelayMs = 5000;
    int heartbeatMs = 4000;
    SockJsOptions sockJs;
    TransportFactory transportFactory; ///< empty: SockJS over the service's own network access manager
};

/// Owns the live connection (reconnecting every 5 s while down) and dispatches its messages to listeners.
class LiveChannel : public QObject, private StompConnectionHandler
{
    Q_OBJECT
public:
    using Listener = std::function<void(const QJsonValue &body)>;
    /// A listener that reads the body itself: the bytes as they arrived, valid during the call only.
    using RawListener = std::function<void(QByteArrayView body)>;
    using Provider = std::function<QString()>;
    using TransportFactory = LiveChannelOptions::TransportFactory;

    using Options = LiveChannelOptions;

    enum class ConnectOutcome {
        Connected, ///< the STOMP session is up
        Failed,    ///< the server sent ERROR before that (the channel keeps retrying)
        NoBroker,  ///< no broker selected: nothing was started
        Cancelled  ///< disconnect() came first
    };
    using ConnectCallback = std::function<void(ConnectOutcome outcome, const QString &error)>;

    /// `apiUrl` is the selected broker's REST base ("" when none is selected), `brokerName` its name for the
    /// log, `token` the session token; all are read when connect() runs.
    LiveChannel(Provider apiUrl, Provider brokerName, Provider token, LiveChannelOptions options = LiveChannelOptions(),
                QObject *parent = nullptr);
    ~LiveChannel() override;

    /// Connects unless connected; callers during a pending connect share its outcome. `done` (optional) is
    /// called once, unless `context` is destroyed first.
    void connect(ConnectCallback done = {}, QObject *context = nullptr);
    /// Registers `listener` for `destination` (queued while not connected). The listener is removed when the
    /// handle is cancelled or destroyed, or when `context` is destroyed.
    [[nodiscard]] LiveSubscription subscribe(const QString &destination, Listener listener, QObject *context = nullptr);
    /// As subscribe(), for a listener that parses the body itself (so a destination whose listeners are all raw
    /// is never parsed into a QJsonValue). A body that is not JSON is the listener's to report.
    [[nodiscard]] LiveSubscription subscribeRaw(const QString &destination, RawListener listener,
                                                QObject *context = nullptr);
    /// Removes every listener of the destination (queued ones too) and its server subscription.
    void unsubscribe(const QString &destination);
    /// Removes one listener; the server subscription goes with the destination's last listener.
    void unsubscribe(const QString &destination, quint64 listenerId);
    bool isConnected() const;
    /// Closes the connection (no reconnection) and forgets every registration and queued subscription.
    void disconnect();

    /// The SockJS endpoint of a broker: its apiUrl with the first "/api" of the path replaced by "/ws".
    static QUrl endpointFor(const QString &apiUrl);
    /// Whether an ERROR frame in answer to CONNECT refuses the session token (rather than, say, reporting a
    /// broker that is briefly unavailable): its message or details speak of authorization.
    static bool isSessionRefusal(const QString &message, const QByteArray &details);

    // Read-only views of the registry, for diagnostics and tests.
    bool hasListener(const QString &destination, quint64 listenerId) const;
    QStringList destinations() const;
    int listenerCount(const QString &destination) const;
    int queuedCount() const { return int(m_queue.size()); }
    bool hasServerSubscription(const QString &destination) const;
    QString transportName() const;
    qint64 outgoingHeartbeatMs() const { return m_connection ? m_connection->outgoingHeartbeatMs() : 0; }
    qint64 incomingHeartbeatMs() const { return m_connection ? m_connection->incomingHeartbeatMs() : 0; }

Q_SIGNALS:
    /// After every successful (re)connection, once the queued and registered destinations are subscribed.
    void wsConnected();
    /// After every close.
    void wsDisconnected();
    /// The pending connect failed with the server's error message.
    void connectFailed(const QString &error);
    /// The server answered a CONNECT, first or on reconnection, by refusing the session token: the session is
    /// gone (expired, ended, or forgotten by a restarted server). The channel keeps retrying; the owner decides.
    void sessionRefused(const QString &error);

private:
    struct ListenerEntry
    {
        quint64 id = 0;
        std::shared_ptr<Listener> fn;
        std::shared_ptr<RawListener> raw;
        QMetaObject::Connection contextGuard;
        bool removed = false;
    };
    struct Destination
    {
        QString name;
        QByteArray utf8;
        std::vector<ListenerEntry> listeners;
        int liveCount = 0;
        QByteArray subscriptionId; ///< the server subscription feeding it; empty when none
        bool needsCompaction = false;
    };
    struct Queued
    {
        QString destination;
        ListenerEntry entry;
    };
    struct PendingCallback
    {
        ConnectCallback fn;
        QPointer<QObject> context;
        bool hasContext = false;
    };

    void stompConnected() override;
    void stompMessage(const StompFrameView &frame) override;
    void stompError(const QString &message, const QByteArray &body) override;
    void stompClosed(const QString &reason) override;

    void openConnection();
    LiveSubscription addEntry(const QString &destination, ListenerEntry entry, QObject *context);
    void registerEntry(const QString &destination, ListenerEntry entry);
    void serverSubscribe(Destination &d, const std::shared_ptr<Destination> &shared);
    void removeDestination(qsizetype index);
    void dropEntry(ListenerEntry &entry);
    void compact();
    void settlePending(ConnectOutcome outcome, const QString &error);
    qsizetype indexOf(const QString &destination) const;
    static bool parseBody(QByteArrayView body, QJsonValue &value, QString &error);

    Provider m_apiUrl;
    Provider m_brokerName;
    Provider m_token;
    Options m_options;
    QNetworkAccessManager m_network;

    StompConnection *m_connection = nullptr;
    bool m_active = false; ///< a connection is wanted (between connect and disconnect)
    bool m_connected = false;
    bool m_connectPending = false;
    std::vector<PendingCallback> m_pending;
    QUrl m_endpoint;
    QByteArray m_sessionToken;
    QString m_sessionBroker;
    QTimer m_reconnectTimer;

    std::vector<std::shared_ptr<Destination>> m_destinations; // in registration order
    QHash<QByteArray, std::shared_ptr<Destination>> m_bySubscription;
    std::vector<Queued> m_queue;
    quint64 m_nextListenerId = 0;
    quint64 m_nextSubscription = 0;
    int m_dispatchDepth = 0;
};

/*
 * Carries one STOMP connection over one WebSocket, with or without SockJS framing. Incoming
 * messages are unpacked and handed to the StompConnection, which answers through sendStomp(),
 * closeLink() and abortLink(). Firehose pumps, one per subscription id, write to the same socket.
 * m_closing stops traffic in both directions once a shutdown begins, while m_finished makes sure
 * that finished() is emitted only once.
 */
#include "live/websocketlink.h"

#include "live/firehose.h"
#include "live/livehub.h"
#include "live/sockjsframes.h"
#include "live/stompconnection.h"

#include <QWebSocket>

WebSocketLink::WebSocketLink(std::unique_ptr<QWebSocket> socket, Framing framing, LiveHub *hub, QObject *parent)
    : QObject(parent)
    , m_socket(socket.release())
    , m_framing(framing)
    , m_hub(hub)
{
    m_socket->setParent(this);
    // Clients send small frames; nobody gets to park megabytes here.
    m_socket->setMaxAllowedIncomingMessageSize(1024 * 1024);
    m_socket->setMaxAllowedIncomingFrameSize(1024 * 1024);
    m_clock.start();
    connect(m_socket, &QWebSocket::textMessageReceived, this, &WebSocketLink::onText);
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, &WebSocketLink::onBinary);
    connect(m_socket, &QWebSocket::disconnected, this, &WebSocketLink::onDisconnected);
    m_connection = new StompConnection(hub, this, this);

    if (m_framing == Framing::SockJs) {
        sendText(QByteArray(SockJsFrames::open.data(), SockJsFrames::open.size()));
        m_heartbeat.setSingleShot(true);
        connect(&m_heartbeat, &QTimer::timeout, this, &WebSocketLink::onHeartbeat);
        m_heartbeat.start(m_hub->options().sockJsHeartbeatMs);
    }
    // The socket may have dropped before its signal was connected above. The queued call runs
    // after the constructor returns, so the creator has time to connect to finished().
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, &WebSocketLink::onDisconnected, Qt::QueuedConnection);
}

WebSocketLink::~WebSocketLink()
{
    // The connection unregisters while this link is still whole.
    m_connection->linkClosed();
    qDeleteAll(std::exchange(m_pumps, {}));
}

void WebSocketLink::sendText(const QByteArray &utf8)
{
    if (m_closing)
        return;
    m_lastWriteMs = m_clock.elapsed();
    const QString text = QString::fromUtf8(utf8);
    m_socket->sendTextMessage(text);
    if (!m_pumps.isEmpty()) {
        // The pumps share this socket, so they are told about bytes they did not write themselves.
        for (auto *pump : std::as_const(m_pumps))
            pump->noteForeignBytes(utf8.size());
    }
}

void WebSocketLink::sendStomp(const QByteArray &data)
{
    if (m_framing == Framing::SockJs)
        sendText(SockJsFrames::array(data));
    else
        sendText(data);
}

void WebSocketLink::closeLink(int code, const QString &reason)
{
    if (m_closing)
        return;
    // The hash is emptied before the pumps are deleted, so m_pumps never holds dangling pointers.
    qDeleteAll(std::exchange(m_pumps, {}));
    if (m_framing == Framing::SockJs) {
        // The SockJS close message must go out before m_closing is set, because sendText() drops
        // everything afterwards.
        sendText(SockJsFrames::close(code, reason));
        m_closing = true;
        m_socket->close(QWebSocketProtocol::CloseCodeNormal, reason);
    } else {
        m_closing = true;
        // Codes outside 1000 to 4999 do not fit the WebSocket range and become a normal closure.
        const auto wsCode =
            code >= 1000 && code < 5000 ? QWebSocketProtocol::CloseCode(code) : QWebSocketProtocol::CloseCodeNormal;
        m_socket->close(wsCode, reason.left(100));
    }
}

void WebSocketLink::abortLink()
{
    m_closing = true;
    qDeleteAll(std::exchange(m_pumps, {}));
    m_socket->abort();
    // Queued, so that finished() from this call cannot reach the owner while abortLink() is still
    // running. If the socket reports its disconnect too, m_finished turns the later call into a
    // no-op.
    QMetaObject::invokeMethod(this, &WebSocketLink::onDisconnected, Qt::QueuedConnection);
}

void WebSocketLink::startFirehose(const QByteArray &subscriptionId, const QList<FirehoseBatch> &batches,
                                  int quotesPerSecond)
{
    // A repeated id replaces its pump, and an empty batch list still ends the old one.
    stopFirehose(subscriptionId);
    if (m_closing || batches.isEmpty())
        return;
    auto *pump = new FirehosePump(m_socket, batches, this, quotesPerSecond);
    m_pumps.insert(subscriptionId, pump);
    pump->start();
}

void WebSocketLink::stopFirehose(const QByteArray &subscriptionId)
{
    delete m_pumps.take(subscriptionId);
}

void WebSocketLink::onText(const QString &message)
{
    if (m_closing)
        return;
    if (m_framing == Framing::Raw) {
        m_connection->receive(message.toUtf8());
        return;
    }
    if (message.isEmpty())
        return;
    QList<QByteArray> messages;
    if (!SockJsFrames::decodeMessages(message.toUtf8(), &messages)) {
        // Broken JSON from a SockJS client: the session cannot continue.
        m_connection->linkClosed();
        m_closing = true;
        m_socket->close(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("Broken framing."));
        return;
    }
    for (const QByteArray &m : std::as_const(messages)) {
        // An earlier message of the same array may have closed the link; the rest is then dropped.
        if (m_closing)
            break;
        m_connection->receive(m);
    }
}

void WebSocketLink::onBinary(const QByteArray &message)
{
    if (m_framing == Framing::Raw && !m_closing)
        m_connection->receive(message);
}

void WebSocketLink::onDisconnected()
{
    if (m_finished)
        return;
    m_finished = true;
    m_closing = true;
    m_heartbeat.stop();
    qDeleteAll(std::exchange(m_pumps, {}));
    m_connection->linkClosed();
    Q_EMIT finished();
}

void WebSocketLink::onHeartbeat()
{
    if (m_closing)
        return;
    const int interval = m_hub->options().sockJsHeartbeatMs;
    const qint64 idle = m_clock.elapsed() - m_lastWriteMs;
    // Any write postpones the heartbeat: with an interval of 25000 ms and a last write 10000 ms
    // ago, the timer is set for the remaining 15000. The added 1 accepts a timer that fires a
    // millisecond early.
    if (idle + 1 < interval) {
        m_heartbeat.start(int(interval - idle));
        return;
    }
    if (!m_hub->heartbeatsStopped())
        sendText(QByteArray(SockJsFrames::heartbeat.data(), SockJsFrames::heartbeat.size()));
    // Rearmed even while heartbeats are stopped, so that they resume once the hub allows them
    // again.
    m_heartbeat.start(interval);
}

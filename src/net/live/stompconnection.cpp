/*
 * Speaks STOMP over a LiveTransport: CONNECT goes out when the transport opens, and incoming bytes
 * pass through the decoder to handleFrame() and on to the handler. The CONNECTED frame sets the
 * protocol version, starts the heart-beat timers and unlocks subscribe() and unsubscribe(), which
 * send nothing before it. fail() and transportClosed() end the connection and report it once,
 * guarded by m_closed; detach() ends it without a report and schedules deletion.
 */
#include "net/live/stompconnection.h"

#include <utility>

StompConnection::StompConnection(LiveTransport *transport, StompConnectionHandler *handler, Settings settings,
                                 QObject *parent)
    : QObject(parent)
    , m_transport(transport)
    , m_handler(handler)
    , m_settings(std::move(settings))
{
    m_transport->setParent(this); // goes with the connection at the latest
    m_transport->setSink(this);
    // A lone line feed is the STOMP heart-beat.
    QObject::connect(&m_sendTimer, &QTimer::timeout, this, [this] { sendRaw(QByteArrayLiteral("\n")); });
    QObject::connect(&m_checkTimer, &QTimer::timeout, this, &StompConnection::checkServerActivity);
}

StompConnection::~StompConnection()
{
    if (m_transport) {
        // The sink goes first, so that shutting down cannot call back into an object being
        // destroyed.
        m_transport->setSink(nullptr);
        m_transport->shutdown(false);
    }
}

void StompConnection::open(const QUrl &endpoint)
{
    m_transport->open(endpoint);
}

// Each direction runs at the slower of the two offers, and a zero on either side turns it off.
// With 10000,10000 here and 0,20000 from the server, outgoing is 20000 and incoming is 0.
void StompConnection::negotiateHeartbeats(qint64 cx, qint64 cy, qint64 sx, qint64 sy, qint64 &outgoing,
                                          qint64 &incoming)
{
    outgoing = (cx == 0 || sy == 0) ? 0 : qMax(cx, sy);
    incoming = (cy == 0 || sx == 0) ? 0 : qMax(cy, sx);
}

void StompConnection::transportOpened()
{
    // No escaping in CONNECT; a line break in the token would smuggle in a header, so none may pass.
    QByteArray token = m_settings.token;
    token.replace('\r', QByteArray()).replace('\n', QByteArray());
    const QByteArray heartbeat =
        QByteArray::number(m_settings.heartbeatMs) + ',' + QByteArray::number(m_settings.heartbeatMs);
    StompHeaders headers{
        {"Authorization", "Bearer " + token}, {"accept-version", "1.2,1.1,1.0"}, {"heart-beat", heartbeat}};
    sendRaw(encodeStompFrame("CONNECT", headers));
}

void StompConnection::transportActivity()
{
    // Only a flag; checkServerActivity() turns it into a time, so busy traffic does not restart
    // the clock for each message.
    m_activitySeen = true;
}

void StompConnection::transportMessage(QByteArrayView message)
{
    if (m_closed)
        return;
    const bool ok = m_decoder.feed(
        message, [this](const StompFrameView &frame) { return handleFrame(frame); }, [this] { return !m_closed; });
    // A handler may have closed the connection during feed(); that is not a protocol error.
    if (!ok && !m_closed)
        fail(QStringLiteral("STOMP protocol error: %1").arg(QString::fromUtf8(m_decoder.errorString())));
}

bool StompConnection::handleFrame(const StompFrameView &frame)
{
    if (m_closed)
        return false;
    const QByteArrayView command = frame.command;
    if (command == QByteArrayView("MESSAGE")) {
        if (m_connected)
            m_handler->stompMessage(frame);
    } else if (command == QByteArrayView("CONNECTED")) {
        handleConnected(frame);
    } else if (command == QByteArrayView("ERROR")) {
        const QString message = QString::fromUtf8(frame.header("message"));
        const QByteArray body = frame.body.toByteArray();
        // Cleared before the handler runs, so a subscribe() from inside stompError() sends
        // nothing.
        m_connected = false;
        m_handler->stompError(message, body);
        // The server closes after ERROR, but the close may come late or never (dead network): end it here.
        if (!m_closed)
            fail(QStringLiteral("ERROR frame: %1").arg(message));
    }
    // RECEIPT and anything else: nothing asked for it.
    return !m_closed;
}

void StompConnection::handleConnected(const StompFrameView &frame)
{
    // A repeated CONNECTED must not restart the timers or report the connection again.
    if (m_connected)
        return;
    m_decoder.setVersion(stompVersionFromHeader(frame.header("version")));
    qint64 sx = 0, sy = 0;
    // A missing or malformed header counts as 0,0, which means no heart-beats either way.
    if (frame.hasHeader("heart-beat") && !parseStompHeartbeat(frame.header("heart-beat"), sx, sy))
        sx = sy = 0;
    negotiateHeartbeats(m_settings.heartbeatMs, m_settings.heartbeatMs, sx, sy, m_outgoingMs, m_incomingMs);
    if (m_outgoingMs > 0)
        m_sendTimer.start(int(m_outgoingMs));
    if (m_incomingMs > 0) {
        m_activitySeen = false;
        m_lastActivity.start();
        m_checkTimer.start(int(qMax<qint64>(1, m_incomingMs / 4)));
    }
    // Set before the callback, so that the handler can subscribe from within it.
    m_connected = true;
    m_handler->stompConnected();
}

// Runs four times per incoming interval and allows two intervals of silence. Activity is timed at
// the check that notices it, so at 10000 ms the failure comes roughly 20 to 25 seconds after the
// last sign of life.
void StompConnection::checkServerActivity()
{
    if (m_activitySeen) {
        m_activitySeen = false;
        m_lastActivity.start();
        return;
    }
    if (m_lastActivity.elapsed() > 2 * m_incomingMs)
        fail(QStringLiteral("no heart-beat from the server for %1 ms").arg(m_lastActivity.elapsed()));
}

void StompConnection::subscribe(const QByteArray &id, const QByteArray &destination)
{
    if (m_connected)
        sendRaw(encodeStompFrame("SUBSCRIBE", {{"id", id}, {"destination", destination}, {"ack", "auto"}}, {},
                                 m_decoder.version()));
}

void StompConnection::unsubscribe(const QByteArray &id)
{
    if (m_connected)
        sendRaw(encodeStompFrame("UNSUBSCRIBE", {{"id", id}}, {}, m_decoder.version()));
}

void StompConnection::sendRaw(const QByteArray &bytes)
{
    if (!m_closed && m_transport)
        m_transport->send(bytes);
}

void StompConnection::fail(const QString &reason)
{
    if (m_closed)
        return;
    m_closed = true;
    m_connected = false;
    m_sendTimer.stop();
    m_checkTimer.stop();
    if (m_transport) {
        m_transport->setSink(nullptr);
        m_transport->shutdown(false);
        m_transport = nullptr;
    }
    // Comes last, when timers, flags and transport are settled, so the handler may call detach()
    // from here.
    m_handler->stompClosed(reason);
}

void StompConnection::transportClosed(int code, const QString &reason)
{
    // The transport is released even if the connection was already closed; only the report depends
    // on m_closed.
    if (LiveTransport *transport = std::exchange(m_transport, nullptr))
        transport->shutdown(false);
    if (m_closed)
        return;
    m_closed = true;
    m_connected = false;
    m_sendTimer.stop();
    m_checkTimer.stop();
    m_handler->stompClosed(QStringLiteral("%1 %2").arg(code).arg(reason));
}

void StompConnection::detach(bool graceful)
{
    m_sendTimer.stop();
    m_checkTimer.stop();
    if (m_transport) {
        m_transport->setSink(nullptr);
        // The DISCONNECT goes directly to the transport and only after a completed handshake;
        // shutdown follows it.
        if (m_connected && graceful && !m_closed)
            m_transport->send(encodeStompFrame("DISCONNECT", {}));
        m_transport->shutdown(graceful);
        m_transport = nullptr;
    }
    m_closed = true;
    m_connected = false;
    // Deferred, because detach() may be called from a handler callback with this object still on
    // the stack.
    deleteLater();
}

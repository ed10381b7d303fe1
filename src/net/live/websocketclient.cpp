/*
 * Runs one WebSocket connection over a TCP or TLS socket, from connecting through the HTTP upgrade
 * to the exchange of frames, driven by the socket's signals. Incoming bytes gather in one buffer:
 * the handshake answer is taken off its front, then frames are parsed in place and their payloads
 * handed to the handler. m_state gates these steps, and m_handler is cleared before the closing
 * report, so the end is reported at most once.
 */
#include "net/live/websocketclient.h"

#include "net/live/websocketframe.h"

#include <QSslSocket>

#include <QRandomGenerator>

// The `| 1` keeps the seed nonzero: a zero state would stay zero in nextMask() and give the same
// zero mask for each frame.
WebSocketClient::WebSocketClient(WebSocketHandler *handler, QObject *parent)
    : QObject(parent)
    , m_handler(handler)
    , m_maskState(QRandomGenerator::global()->generate64() | 1)
{
}

WebSocketClient::~WebSocketClient()
{
    m_handler = nullptr;
    if (m_socket) {
        // Signals are cut first, because abort() can emit them synchronously into an object that
        // is being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void WebSocketClient::createSocket(bool secure)
{
    if (secure) {
        auto *ssl = new QSslSocket(this);
        QObject::connect(ssl, &QSslSocket::encrypted, this, &WebSocketClient::socketConnected);
        m_socket = ssl;
    } else {
        m_socket = new QTcpSocket(this);
        QObject::connect(m_socket, &QAbstractSocket::connected, this, &WebSocketClient::socketConnected);
    }
    QObject::connect(m_socket, &QIODevice::readyRead, this, &WebSocketClient::socketReadyRead);
    QObject::connect(m_socket, &QAbstractSocket::disconnected, this, &WebSocketClient::socketDisconnected);
    QObject::connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_state != State::Closed)
            fail(1006, m_socket->errorString());
    });
}

quint32 WebSocketClient::nextMask()
{
    // xorshift64*: cheap, and the mask only has to be unpredictable to intermediaries, not secret.
    m_maskState ^= m_maskState >> 12;
    m_maskState ^= m_maskState << 25;
    m_maskState ^= m_maskState >> 27;
    return quint32((m_maskState * 2685821657736338717ULL) >> 32);
}

void WebSocketClient::open(const QUrl &url, const Headers &headers)
{
    // One client serves one connection: nothing sets the state back to Idle, so a second open()
    // does nothing.
    if (m_state != State::Idle)
        return;
    m_url = url;
    m_headers = headers;
    m_state = State::Connecting;
    const bool secure = url.scheme() == QLatin1String("wss");
    const quint16 port = quint16(url.port(secure ? 443 : 80));
    createSocket(secure);
    if (secure)
        static_cast<QSslSocket *>(m_socket)->connectToHostEncrypted(url.host(), port);
    else
        m_socket->connectToHost(url.host(), port);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Bounded: when we lag, TCP flow control holds the server back instead of our memory growing.
    m_socket->setReadBufferSize(1024 * 1024);
}

void WebSocketClient::socketConnected()
{
    if (m_state != State::Connecting)
        return;
    m_state = State::Handshake;
    QByteArray nonce(16, Qt::Uninitialized);
    for (char &c : nonce)
        c = char(QRandomGenerator::global()->bounded(256));
    m_key = nonce.toBase64();

    QByteArray target = m_url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray host = m_url.host(QUrl::FullyEncoded).toUtf8();
    if (m_url.port() != -1)
        host += ':' + QByteArray::number(m_url.port());

    QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key +
        "\r\nSec-WebSocket-Version: 13\r\n";
    for (const auto &[name, value] : std::as_const(m_headers))
        request += name + ": " + value + "\r\n";
    request += "\r\n";
    m_socket->write(request);
}

void WebSocketClient::socketReadyRead()
{
    // Chunk by chunk, straight into the tail of one reused buffer; each chunk's frames are handled before
    // the next read, and only the unfinished frame is moved to the front.
    while (m_state == State::Handshake || m_state == State::Open) {
        if (m_readPos > 0) {
            m_buffer.remove(0, m_readPos);
            m_readPos = 0;
        }
        const qsizetype old = m_buffer.size();
        // The buffer grows by a whole chunk for read() to fill, then shrinks to what came: with
        // 100 bytes kept and 500 read it ends at 600. A result of 0 or -1 restores the old size.
        m_buffer.resize(old + kReadChunk);
        const qint64 got = m_socket->read(m_buffer.data() + old, kReadChunk);
        m_buffer.resize(old + qMax<qint64>(0, got));
        if (got <= 0)
            break;
        // False means unfinished, refused or ended by the handler, and the loop condition tells
        // these apart. After success, bytes behind the answer may already be frames, so they go on
        // to readFrames() at once.
        if (m_state == State::Handshake && !readHandshake())
            continue;
        if (m_state == State::Open && !readFrames())
            return;
    }
}

bool WebSocketClient::readHandshake()
{
    const qsizetype end = m_buffer.indexOf("\r\n\r\n", m_readPos);
    if (end < 0) {
        // An incomplete answer is searched again after the next read; the cap stops a server that
        // never sends the blank line.
        if (m_buffer.size() > 256 * 1024)
            fail(1002, QStringLiteral("handshake answer too long"));
        return false;
    }
    const QList<QByteArray> lines = m_buffer.mid(m_readPos, end - m_readPos).split('\n');
    m_readPos = end + 4;
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/1.") || status[1] != "101") {
        fail(1002, QStringLiteral("handshake refused: %1").arg(QString::fromLatin1(lines.value(0).trimmed())));
        return false;
    }
    QByteArray upgrade, connection, accept;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "upgrade")
            upgrade = value.toLower();
        else if (name == "connection")
            connection = value.toLower();
        else if (name == "sec-websocket-accept")
            accept = value;
    }
    // Connection may be a list such as "keep-alive, Upgrade", so containing the word is enough.
    // The accept value ties the answer to the key sent in this request.
    if (upgrade != "websocket" || !connection.contains("upgrade") || accept != webSocketAcceptFor(m_key)) {
        fail(1002, QStringLiteral("invalid handshake answer"));
        return false;
    }
    m_state = State::Open;
    m_handler->webSocketOpened();
    return m_state == State::Open;
}

bool WebSocketClient::readFrames()
{
    while (m_state == State::Open) {
        const QByteArrayView rest(m_buffer.constData() + m_readPos, m_buffer.size() - m_readPos);
        WebSocketFrameHeader header;
        const char *error = nullptr;
        const WebSocketParseStatus status = parseWebSocketFrameHeader(rest, header, &error);
        if (status == WebSocketParseStatus::NeedMore)
            break;
        if (status == WebSocketParseStatus::Error) {
            fail(1002, QString::fromLatin1(error));
            return false;
        }
        // Compared as unsigned 64-bit before the cast below, so a huge announced length cannot
        // wrap `total`.
        if (header.payloadLength > quint64(kMaxMessageSize)) {
            fail(1009, QStringLiteral("message too big"));
            return false;
        }
        const qsizetype total = header.headerSize + qsizetype(header.payloadLength);
        if (rest.size() < total)
            break;
        // Points into m_buffer, so the buffer must not be resized while the frame is handled;
        // socketReadyRead() compacts it on a later pass.
        char *payload = m_buffer.data() + m_readPos + header.headerSize;
        m_readPos += total;
        if (!handleFrame(header.opcode, header.fin, std::span<char>(payload, size_t(header.payloadLength))))
            return false;
    }
    return true;
}

// False when the connection ended meanwhile (the buffer must not be touched any more).
bool WebSocketClient::handleFrame(int opcode, bool fin, std::span<char> bytes)
{
    const QByteArrayView payload(bytes.data(), qsizetype(bytes.size()));
    m_handler->webSocketActivity();
    if (m_state == State::Closed)
        return false;
    switch (opcode) {
    case WebSocketOpcode::Text:
    case WebSocketOpcode::Binary:
        // A new text or binary frame is refused until the fragmented message has ended; -1 means
        // none is in progress.
        if (m_fragmentOpcode != -1) {
            fail(1002, QStringLiteral("new message inside a fragmented one"));
            return false;
        }
        if (fin) {
            m_handler->webSocketMessage(bytes);
        } else {
            m_fragmentOpcode = opcode;
            // Copied, because these bytes may leave m_buffer before the rest of the message
            // arrives.
            m_fragments = payload.toByteArray();
        }
        break;
    case WebSocketOpcode::Continuation:
        if (m_fragmentOpcode == -1) {
            fail(1002, QStringLiteral("continuation without a message"));
            return false;
        }
        // readFrames() limits a single frame; this limits the sum, which many small fragments
        // could otherwise push past the maximum.
        if (m_fragments.size() + payload.size() > kMaxMessageSize) {
            fail(1009, QStringLiteral("message too big"));
            return false;
        }
        m_fragments.append(payload);
        if (fin) {
            // Fragment state is reset before the handler runs, and the local message keeps the
            // bytes alive during the call.
            QByteArray message = std::exchange(m_fragments, QByteArray());
            m_fragmentOpcode = -1;
            m_handler->webSocketMessage(std::span<char>(message.data(), size_t(message.size())));
        }
        break;
    case WebSocketOpcode::Ping:
        sendFrame(WebSocketOpcode::Pong, payload);
        break;
    case WebSocketOpcode::Pong:
        break;
    case WebSocketOpcode::Close: {
        int code = 1005;
        QByteArray reason;
        if (!parseWebSocketClose(payload, code, reason)) {
            fail(1002, QStringLiteral("malformed close frame"));
            return false;
        }
        // Echo the close, then the server ends the TCP connection.
        QByteArray echo;
        // 1005 stands for a close without a status code and does not go on the wire, so the echo
        // then stays empty. Otherwise the high byte goes first: 1000 is 0x03E8, sent as 03 E8.
        if (code != 1005) {
            echo.append(char(code >> 8));
            echo.append(char(code & 0xFF));
        }
        // Must precede finish(): sendFrame() writes nothing once the state is Closed.
        sendFrame(WebSocketOpcode::Close, echo);
        finish(code, QString::fromUtf8(reason));
        m_socket->disconnectFromHost();
        return false;
    }
    }
    return m_state != State::Closed;
}

void WebSocketClient::sendFrame(int opcode, QByteArrayView payload)
{
    if (m_state == State::Open)
        m_socket->write(encodeWebSocketFrame(opcode, payload, nextMask()));
}

void WebSocketClient::sendText(QByteArrayView message)
{
    if (m_state == State::Open)
        m_socket->write(encodeWebSocketFrame(WebSocketOpcode::Text, message, nextMask()));
}

void WebSocketClient::close(int code)
{
    if (m_state == State::Open) {
        QByteArray payload;
        payload.append(char(code >> 8));
        payload.append(char(code & 0xFF));
        m_socket->write(encodeWebSocketFrame(WebSocketOpcode::Close, payload, nextMask()));
        m_state = State::Closing;
        // Dropped before the disconnect, so a close requested by the owner is not reported back;
        // socketDisconnected() later just moves the state to Closed.
        m_handler = nullptr;
        m_socket->disconnectFromHost();
        return;
    }
    abort();
}

void WebSocketClient::abort()
{
    m_handler = nullptr;
    // Set before the socket is aborted, since its disconnected signal can arrive inside abort()
    // and must find the state Closed.
    m_state = State::Closed;
    if (m_socket)
        m_socket->abort();
}

void WebSocketClient::socketDisconnected()
{
    if (m_state != State::Closed)
        finish(1006, QStringLiteral("connection lost"));
}

// Reports first and aborts second: the abort can raise disconnected(), which would otherwise
// report "connection lost" in place of the real reason. The client is still used after the report,
// so the handler must not delete it directly inside webSocketClosed().
void WebSocketClient::fail(int code, const QString &reason)
{
    finish(code, reason);
    if (m_socket)
        m_socket->abort();
}

void WebSocketClient::finish(int code, const QString &reason)
{
    if (m_state == State::Closed)
        return;
    // State and handler are settled before the call, so a handler that calls abort() or close()
    // from webSocketClosed() gets no second report.
    m_state = State::Closed;
    if (WebSocketHandler *handler = std::exchange(m_handler, nullptr))
        handler->webSocketClosed(code, reason);
}

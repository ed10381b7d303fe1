// A minimal live-channel client for the gateway tests: raw WebSocket, or SockJS over WebSocket, xhr polling
// or xhr streaming; it decodes SockJS frames and splits STOMP frames at NUL.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace livetest {

// The names below follow this order so that a transport can index them; a new one needs an entry
// in both.
enum Transport { RawWebSocket, SockJsWebSocket, XhrPolling, XhrStreaming };
inline const char *const transportNames[] = {"raw websocket", "sockjs websocket", "xhr polling", "xhr streaming"};

// One parsed STOMP frame. Headers keep their received order and repeats, and header() returns the
// first match, as STOMP rules for repeated headers; an absent name gives a null array.
struct Frame
{
    QByteArray command;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first == name)
                return h.second;
        }
        return {};
    }
};

/// One client connection over one transport.
class LiveClient : public QObject
{
public:
    // Only prepares the addresses; open() starts the traffic. The random session name keeps
    // clients apart on the server.
    LiveClient(Transport transport, quint16 port, QObject *parent = nullptr)
        : QObject(parent)
        , m_transport(transport)
        , m_base(QStringLiteral("http://127.0.0.1:%1/demo1/ws").arg(port))
        , m_session(QString::number(QRandomGenerator::global()->generate(), 36))
    {
    }
    ~LiveClient() override
    {
        // Must be set before the aborts: abort() emits finished, and the handlers would otherwise
        // start the next request on an object being destroyed.
        m_stopped = true;
        if (m_socket)
            m_socket->abort();
        for (auto *reply : findChildren<QNetworkReply *>())
            reply->abort();
    }

    // To be called once, before any sending on the WebSocket transports, which create their socket
    // here. The xhr transports begin with a first receive request, and that also opens the SockJS
    // session. Wait for ready() before sending STOMP.
    void open()
    {
        switch (m_transport) {
        case RawWebSocket:
        case SockJsWebSocket: {
            m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
            connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &m) {
                if (m_transport == RawWebSocket)
                    feedStomp(m.toUtf8());
                else
                    handleSockJs(m.toUtf8());
            });
            connect(m_socket, &QWebSocket::connected, this, [this] { socketOpen = true; });
            connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                    [this](QAbstractSocket::SocketError error) { socketErrors.append(error); });
            connect(m_socket, &QWebSocket::disconnected, this, [this] {
                socketClosed = true;
                socketCloseCode = m_socket->closeCode();
            });
            QString url = m_base;
            url.replace(QLatin1String("http:"), QLatin1String("ws:"));
            url += m_transport == RawWebSocket ? QStringLiteral("/websocket") : sessionPath() + "/websocket";
            m_socket->open(QUrl(url));
            break;
        }
        case XhrPolling:
        case XhrStreaming:
            receive();
            break;
        }
    }

    void sendStomp(const QByteArray &bytes)
    {
        if (m_transport == RawWebSocket) {
            m_socket->sendTextMessage(QString::fromUtf8(bytes));
            return;
        }
        const QByteArray json = QJsonDocument(QJsonArray{QString::fromUtf8(bytes)}).toJson(QJsonDocument::Compact);
        if (m_transport == SockJsWebSocket) {
            m_socket->sendTextMessage(QString::fromUtf8(json));
            return;
        }
        // Like a SockJS client: one xhr_send at a time, so that frames keep their order.
        m_sendQueue.append(json);
        // While a request is under way, its finished handler takes the next entry from the queue.
        if (!m_sending)
            sendNext();
    }

    // The default heart-beat "0,0" turns heartbeats off in both directions. A null `authorization`
    // leaves the header out, while an empty but non-null one sends it without a value.
    void connectStomp(const QByteArray &authorization, const QByteArray &heartBeat = "0,0")
    {
        QByteArray frame = "CONNECT\naccept-version:1.2,1.1,1.0\nheart-beat:" + heartBeat + "\n";
        if (!authorization.isNull())
            frame += "Authorization:" + authorization + "\n";
        sendStomp(frame + "\n" + QByteArray(1, '\0'));
    }
    void subscribe(const QByteArray &id, const QByteArray &destination, const QByteArray &receipt = {})
    {
        QByteArray frame = "SUBSCRIBE\nid:" + id + "\ndestination:" + destination + "\n";
        // With this header the server confirms the subscription by a RECEIPT frame carrying the
        // same id.
        if (!receipt.isEmpty())
            frame += "receipt:" + receipt + "\n";
        sendStomp(frame + "\n" + QByteArray(1, '\0'));
    }

    int count(const QByteArray &command) const
    {
        return int(std::count_if(frames.begin(), frames.end(), [&](const Frame &f) { return f.command == command; }));
    }
    // Searches from the newest frame back; without a match the returned frame has an empty
    // command.
    Frame last(const QByteArray &command) const
    {
        for (auto it = frames.crbegin(); it != frames.crend(); ++it) {
            if (it->command == command)
                return *it;
        }
        return {};
    }
    /// Ready for STOMP: the raw socket is up, or the SockJS open frame arrived.
    bool ready() const { return m_transport == RawWebSocket ? socketOpen : sockJsOpens > 0; }
    bool isWebSocket() const { return m_transport == RawWebSocket || m_transport == SockJsWebSocket; }
    /// The server ended the channel in an orderly way: SockJS close frame, or the raw socket's close handshake.
    bool closedByServer() const { return !closeFrame.isEmpty() || (m_transport == RawWebSocket && socketClosed); }

    QList<Frame> frames;
    QList<QByteArray> sockJsFrames; // every SockJS frame, as received
    int sockJsOpens = 0;
    int sockJsHeartbeats = 0;
    int stompHeartbeats = 0;
    // Empty until the server closes the session; once filled, receive() issues no further
    // requests.
    QByteArray closeFrame;
    bool socketOpen = false;
    QList<QAbstractSocket::SocketError> socketErrors;
    bool socketClosed = false;
    QWebSocketProtocol::CloseCode socketCloseCode = QWebSocketProtocol::CloseCodeNormal;
    // Counts receive requests that ended without a network error, and the next field those that
    // ended with one; xhr_send requests are in neither.
    int completedResponses = 0;
    int failedResponses = 0;
    // One entry per text passed to feedStomp() that completed a frame, holding how many it
    // completed; heartbeats alone add nothing.
    QList<int> messageFramesPerSocketMessage;

private:
    QString sessionPath() const { return QStringLiteral("/000/") + m_session; }

    // Keeps one receive request going at a time: each that ends without error starts the next. A
    // polling response ends after its frames, whereas a streaming one stays open and delivers line
    // by line.
    void receive()
    {
        if (m_stopped || !closeFrame.isEmpty())
            return;
        const bool streaming = m_transport == XhrStreaming;
        QNetworkRequest request(QUrl(m_base + sessionPath() + (streaming ? "/xhr_streaming" : "/xhr")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
        QNetworkReply *reply = m_nam.post(request, QByteArray());
        reply->setParent(this);
        // Both handlers below use copies of `drain`, so they share the buffer, and a line split
        // between two reads waits in it for its newline.
        auto buffer = std::make_shared<QByteArray>();
        auto drain = [this, reply, buffer] {
            // An aborted reply is closed and can no longer be read.
            if (!reply->isOpen())
                return;
            buffer->append(reply->readAll());
            qsizetype nl;
            while ((nl = buffer->indexOf('\n')) >= 0) {
                const QByteArray line = buffer->left(nl);
                buffer->remove(0, nl + 1);
                // SockJS streaming begins with 2048 letters h; handled as a frame, that line would
                // count as a heartbeat.
                if (line.size() == 2048 && line.count('h') == 2048)
                    continue; // streaming prelude
                handleSockJs(line);
            }
        };
        connect(reply, &QNetworkReply::readyRead, this, drain);
        connect(reply, &QNetworkReply::finished, this, [this, reply, drain] {
            // Takes in the bytes that no readyRead has handed over yet.
            drain();
            reply->deleteLater();
            if (m_stopped)
                return;
            // The chain ends here on failure, so an unreachable server is not asked again without
            // pause.
            if (reply->error() != QNetworkReply::NoError) {
                ++failedResponses;
                return;
            }
            ++completedResponses;
            receive();
        });
    }

    // m_sending stays true from the first request until the queue is found empty. A failed send
    // does not hold up the rest; its status remains in lastSendStatus until the next one finishes,
    // 0 if no HTTP answer came.
    void sendNext()
    {
        if (m_sendQueue.isEmpty() || m_stopped) {
            m_sending = false;
            return;
        }
        m_sending = true;
        QNetworkRequest request(QUrl(m_base + sessionPath() + "/xhr_send"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
        QNetworkReply *reply = m_nam.post(request, m_sendQueue.takeFirst());
        reply->setParent(this);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            lastSendStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            reply->deleteLater();
            sendNext();
        });
    }

public:
    int lastSendStatus = 0;

private:
    // The first letter gives the frame type: o for open, h for heartbeat, c for close and a for an
    // array of messages.
    void handleSockJs(const QByteArray &frame)
    {
        if (frame.isEmpty())
            return;
        sockJsFrames.append(frame);
        switch (frame.at(0)) {
        case 'o':
            ++sockJsOpens;
            break;
        case 'h':
            ++sockJsHeartbeats;
            break;
        case 'c':
            closeFrame = frame;
            break;
        case 'a': {
            // For a["m1","m2"] dropping the letter leaves a JSON array, and each string is fed on
            // by itself.
            const QJsonArray messages = QJsonDocument::fromJson(frame.mid(1)).array();
            for (const QJsonValue &m : messages)
                feedStomp(m.toString().toUtf8());
            break;
        }
        default:
            QFAIL(qPrintable("Unknown SockJS frame " + frame.left(40)));
        }
    }

    // Cuts complete frames out of the collected bytes; a rest without NUL stays in m_stomp for the
    // next call, so a frame may span several messages.
    void feedStomp(const QByteArray &data)
    {
        m_stomp.append(data);
        int framesInMessage = 0;
        for (;;) {
            // Newlines ahead of a frame are heartbeats. One that follows the previous frame's NUL
            // is counted here as well.
            while (m_stomp.startsWith('\n')) {
                ++stompHeartbeats;
                m_stomp.remove(0, 1);
            }
            const qsizetype nul = m_stomp.indexOf('\0');
            if (nul < 0)
                break;
            const QByteArray raw = m_stomp.left(nul);
            m_stomp.remove(0, nul + 1);
            // The first blank line parts headers from body: in "CONNECTED\nversion:1.2\n\nhi" it
            // is found at 21 and the body starts at 23.
            const qsizetype split = raw.indexOf("\n\n");
            QList<QByteArray> lines = raw.left(split).split('\n');
            Frame f;
            f.command = lines.takeFirst();
            for (const QByteArray &line : lines) {
                // Only the first colon separates, so a header value may contain more of them.
                const qsizetype colon = line.indexOf(':');
                f.headers.append({line.left(colon), line.mid(colon + 1)});
            }
            f.body = raw.mid(split + 2);
            frames.append(f);
            ++framesInMessage;
        }
        if (framesInMessage > 0)
            messageFramesPerSocketMessage.append(framesInMessage);
    }

    Transport m_transport;
    QString m_base;
    QString m_session;
    // Owned through its QObject parent; stays null for the xhr transports.
    QWebSocket *m_socket = nullptr;
    QNetworkAccessManager m_nam;
    QByteArray m_stomp;
    QList<QByteArray> m_sendQueue;
    bool m_sending = false;
    bool m_stopped = false;
};

// The frame terminator as a one-byte array; a "\0" literal would convert to an empty one.
inline QByteArray nul()
{
    return QByteArray(1, '\0');
}

} // namespace livetest

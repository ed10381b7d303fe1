#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpSocket>
#include <QUrl>

#include <span>

/// What a WebSocket client reports, in order; nothing follows `webSocketClosed`.
class WebSocketHandler
{
public:
    virtual void webSocketOpened() = 0;
    /// Any frame from the server (pings and pongs included).
    virtual void webSocketActivity() = 0;
    /// One whole text or binary message, valid during the call only. The bytes are the client's own and done
    /// with: the handler may overwrite them (decode in place).
    virtual void webSocketMessage(std::span<char> message) = 0;
    virtual void webSocketClosed(int code, const QString &reason) = 0;

protected:
    ~WebSocketHandler() = default;
};

/// A WebSocket client (RFC 6455) that hands messages over as bytes straight from its read buffer, with no
/// text conversion, and reports every frame (pings too) as a sign of life.
class WebSocketClient : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit WebSocketClient(WebSocketHandler *handler, QObject *parent = nullptr);
    ~WebSocketClient() override;

    /// ws:// or wss:// address; `headers` are added to the opening handshake (e.g. Cookie).
    void open(const QUrl &url, const Headers &headers = {});
    void sendText(QByteArrayView message);
    /// Says goodbye (close frame) and lets the server close the TCP connection; reports nothing more.
    void close(int code = 1000);
    /// Drops the connection at once; reports nothing more.
    void abort();

    static constexpr qsizetype kMaxMessageSize = 16 * 1024 * 1024;
    /// Bytes taken from the socket per read: frames are handled while the buffer is still in cache.
    static constexpr qsizetype kReadChunk = 64 * 1024;

private:
    enum class State { Idle, Connecting, Handshake, Open, Closing, Closed };

    void createSocket(bool secure);
    void socketConnected();
    void socketReadyRead();
    void socketDisconnected();
    bool readHandshake();
    bool readFrames();
    bool handleFrame(int opcode, bool fin, std::span<char> payload);
    void sendFrame(int opcode, QByteArrayView payload);
    void fail(int code, const QString &reason);
    void finish(int code, const QString &reason);
    quint32 nextMask();

    WebSocketHandler *m_handler;
    QTcpSocket *m_socket = nullptr; // a QSslSocket for wss; plain otherwise (no second buffer copy)
    State m_state = State::Idle;
    QUrl m_url;
    Headers m_headers;
    QByteArray m_key;
    QByteArray m_buffer;
    qsizetype m_readPos = 0;
    QByteArray m_fragments;
    int m_fragmentOpcode = -1;
    quint64 m_maskState;
};

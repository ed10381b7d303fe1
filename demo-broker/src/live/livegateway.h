#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QHttpServer;

struct LivePrincipal
{
    qint64 userId = 0;
    QString username;
    bool isClient = false; // clients may only SUBSCRIBE to their own /topic/user/{userId}/... destinations
    QString sessionId;     // the login session (token claim "sid")
};

struct LiveOptions
{
    int sockJsHeartbeatMs = 25000;        // SockJS "h" frame after this much silence
    int streamingLimitBytes = 128 * 1024; // xhr_streaming response ends after this many bytes
    int disconnectDelayMs = 5000;         // HTTP transports: session closed when no receiving request for this long
    int stompHeartbeatSendMs = 0;         // the heart-beat header the server answers: "send,receive"
    int stompHeartbeatReceiveMs = 0;
    int firehoseRate = 0;          // firehose quotes per second per subscription; 0: as fast as it drains
    bool firehoseOverHttp = false; // the firehose feeds xhr_streaming and xhr polling sessions too
};

class LiveGatewayPrivate;

/// STOMP 1.2 over SockJS (websocket, xhr_streaming, xhr polling) and raw WebSocket for one broker instance.
class LiveGateway : public QObject
{
    Q_OBJECT
public:
    /// Returns the principal for a bearer token (from the STOMP CONNECT "Authorization" header,
    /// "Bearer <token>"), or nullopt when the token is invalid, expired or its session ended.
    using Authenticate = std::function<std::optional<LivePrincipal>(const QString &token)>;
    /// Whether a connection may subscribe to a destination, beyond the built-in rules ("/topic/" only; a client
    /// only its own "/topic/user/{id}/..."). A refused SUBSCRIBE is dropped with a log line and nothing is ever
    /// delivered for it: an ERROR frame would end the whole connection and every other subscription with it.
    using SubscribeRule = std::function<bool(const LivePrincipal &principal, const QString &destination)>;
    /// Which subscribers of a destination receive one message.
    using Audience = std::function<bool(const LivePrincipal &principal)>;

    /// Registers routes on `server` under `pathPrefix` (e.g. "/demo1/ws"): "<prefix>/info",
    /// "<prefix>/<server>/<session>/{websocket,xhr,xhr_send,xhr_streaming}", raw "<prefix>/websocket".
    /// Must be called before the REST side registers any catch-all route.
    LiveGateway(QHttpServer *server, const QString &pathPrefix, LiveOptions options, Authenticate authenticate,
                QObject *parent = nullptr);
    ~LiveGateway() override;

    void setSubscribeRule(SubscribeRule rule);

    /// Sends a MESSAGE with this body (JSON text, or any text) to every subscription of exactly `destination`,
    /// or, with an audience, to those of its subscribers the audience accepts.
    void publish(const QString &destination, const QByteArray &body, const Audience &audience = {});
    int subscriberCount(const QString &destination) const;
    int connectionCount() const;

    /// Fault controls for tests.
    void dropAllConnections();               // abort sockets / end HTTP streams without a close frame
    void setHeartbeatsStopped(bool stopped); // SockJS "h" frames and STOMP heart-beats stop
    void sendErrorAndClose(const QString &message);
    /// Closes every STOMP connection opened with this login session (the session was ended).
    void closeSession(const QString &sessionId);

    /// Benchmark mode: every WebSocket subscriber of `destination` gets these bodies cycled as MESSAGE frames
    /// as fast as its socket drains (frames pre-built, written in batches, several STOMP frames per SockJS
    /// message). Empty list switches it off.
    void setFirehose(const QString &destination, const QList<QByteArray> &bodies);

Q_SIGNALS:
    void subscribed(const LivePrincipal &principal, const QString &destination);
    void unsubscribed(const LivePrincipal &principal, const QString &destination);

private:
    std::unique_ptr<LiveGatewayPrivate> d;
};

#pragma once

#include "net/live/livetransport.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <span>

class QNetworkAccessManager;
class QNetworkReply;
class SockJsReceiver;

/// The SockJS transports, in the order they are tried.
enum class SockJsTransportKind { WebSocket, XhrStreaming, XhrPolling };

struct SockJsOptions
{
    QList<SockJsTransportKind> transports{SockJsTransportKind::WebSocket, SockJsTransportKind::XhrStreaming,
                                          SockJsTransportKind::XhrPolling};
    /// A transport that has not opened its session by then is given up for the next one.
    int transportTimeoutMs = 5000;
    /// The info request is given up (and the attempt closed) after this long.
    int infoTimeoutMs = 8000;
    /// With no frame at all for this long the session is taken for dead. Servers send a heart-beat frame
    /// every 25 s, which is the only sign of life when STOMP heart-beats are off; 0 disables the check.
    int silenceLimitMs = 60000;
};

/// Client end of one SockJS session: the info request, then the first transport that opens
/// (WebSocket, xhr-streaming, xhr-polling), the frame types, and sending. One object per attempt.
class SockJsClient : public LiveTransport
{
    Q_OBJECT
public:
    /// `network` carries the HTTP requests and keeps the cookies (it must outlive the client).
    SockJsClient(QNetworkAccessManager *network, SockJsOptions options = {}, QObject *parent = nullptr);
    ~SockJsClient() override;

    void open(const QUrl &endpoint) override;
    void send(const QByteArray &message) override;
    void shutdown(bool graceful) override;
    QString transportName() const override;

    /// Base address + "/<server>/<session>/<transport>".
    static QUrl sessionUrl(const QUrl &endpoint, const QString &serverId, const QString &sessionId,
                           const QString &transport);
    static QString randomServerId();
    static QString randomSessionId();
    static QString kindName(SockJsTransportKind kind);

    // Called by the receivers. A frame's bytes are the receiver's own and done with: messages are decoded over
    // them in place.
    void handleFrame(std::span<char> frame);
    void handleReceiverEnded(const QString &reason);
    /// A sign of life below the SockJS frames (a WebSocket ping).
    void handleActivity();
    QNetworkAccessManager *network() const { return m_network; }

private:
    enum class State { Idle, Info, Connecting, Open, Closed };

    void infoFinished();
    void tryNextTransport();
    void transportFailed(const QString &reason);
    void finish(int code, const QString &reason);
    void dropReceiver(bool graceful);
    void checkSilence();

    QNetworkAccessManager *m_network;
    SockJsOptions m_options;
    State m_state = State::Idle;
    QUrl m_endpoint;
    QString m_serverId;
    QPointer<QNetworkReply> m_infoReply;
    SockJsReceiver *m_receiver = nullptr;
    QList<SockJsTransportKind> m_candidates;
    SockJsTransportKind m_kind = SockJsTransportKind::WebSocket;
    bool m_kindChosen = false;
    QTimer m_openTimer;
    QTimer m_silenceTimer;
    QElapsedTimer m_lastFrame;
    bool m_frameSeen = false;
    QString m_lastFailure;
};

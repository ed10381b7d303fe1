/*
 * Runs a SockJS session over an owned WebSocketClient, whose events come back through the
 * privately inherited handler methods.
 */
#pragma once

#include "net/live/sockjsreceiver.h"
#include "net/live/websocketclient.h"

/// The SockJS WebSocket transport: one frame per WebSocket message.
class SockJsWebSocket : public SockJsReceiver, private WebSocketHandler
{
    Q_OBJECT
public:
    explicit SockJsWebSocket(SockJsClient *client);
    ~SockJsWebSocket() override;

    void start(const QUrl &sessionUrl) override;
    void send(QByteArrayView message) override;
    void stop(bool graceful) override;

    /// http → ws, https → wss.
    static QUrl webSocketUrl(const QUrl &httpUrl);

private:
    void webSocketOpened() override;
    void webSocketActivity() override;
    void webSocketMessage(std::span<char> message) override;
    void webSocketClosed(int code, const QString &reason) override;

    WebSocketClient m_socket;
    // Set by the first stop(): later sends are dropped, and a second stop() does not schedule
    // deletion again.
    bool m_stopped = false;
};

#pragma once

#include "live/stomplink.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <memory>

class FirehosePump;
class LiveHub;
class QWebSocket;
class StompConnection;

/// A live connection over one WebSocket: the SockJS WebSocket transport ("o", "h", "a[...]", "c[...]" text
/// messages) or the raw endpoint (STOMP frames directly in text messages).
class WebSocketLink : public QObject, public StompLink
{
    Q_OBJECT
public:
    enum class Framing { SockJs, Raw };

    WebSocketLink(std::unique_ptr<QWebSocket> socket, Framing framing, LiveHub *hub, QObject *parent = nullptr);
    ~WebSocketLink() override;

    StompConnection *connection() const { return m_connection; }

    void sendStomp(const QByteArray &data) override;
    void closeLink(int code, const QString &reason) override;
    void abortLink() override;
    bool acceptsFirehose() const override { return true; }
    bool usesSockJsFraming() const override { return m_framing == Framing::SockJs; }
    void startFirehose(const QByteArray &subscriptionId, const QList<FirehoseBatch> &batches,
                       int quotesPerSecond = 0) override;
    void stopFirehose(const QByteArray &subscriptionId) override;

Q_SIGNALS:
    /// The socket is gone; the owner deletes the link.
    void finished();

private:
    void onText(const QString &message);
    void onBinary(const QByteArray &message);
    void onDisconnected();
    void onHeartbeat();
    void sendText(const QByteArray &utf8);

    QWebSocket *m_socket;
    Framing m_framing;
    LiveHub *m_hub;
    StompConnection *m_connection = nullptr;
    QTimer m_heartbeat;
    QElapsedTimer m_clock;
    qint64 m_lastWriteMs = 0;
    bool m_closing = false;
    bool m_finished = false;
    QHash<QByteArray, FirehosePump *> m_pumps;
};

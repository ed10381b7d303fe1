#pragma once

#include "live/httpreply.h"
#include "live/stomplink.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>

class LiveHub;
class QTcpSocket;
class StompConnection;

/// One SockJS session over the HTTP transports: receiving requests (xhr polling, xhr_streaming) come and go,
/// xhr_send delivers the client's messages; the session ends after the disconnect delay without a receiver.
class SockJsHttpSession : public QObject, public StompLink
{
    Q_OBJECT
public:
    SockJsHttpSession(LiveHub *hub, QObject *parent = nullptr);
    ~SockJsHttpSession() override;

    /// A receiving request on `socket`; the answer is written (and for streaming, kept open) by the session.
    void attachReceiver(QTcpSocket *socket, const HttpRequestInfo &info, bool streaming);
    /// Messages the client sent with xhr_send.
    void deliver(const QList<QByteArray> &messages);
    bool isClosed() const { return !m_closeFrame.isEmpty(); }
    StompConnection *connection() const { return m_connection; }

    void sendStomp(const QByteArray &data) override;
    void closeLink(int code, const QString &reason) override;
    void abortLink() override;
    bool acceptsFirehose() const override;
    void startFirehose(const QByteArray &subscriptionId, const QList<FirehoseBatch> &batches,
                       int quotesPerSecond = 0) override;
    void stopFirehose(const QByteArray &subscriptionId) override;

Q_SIGNALS:
    /// The session is over; the owner forgets and deletes it.
    void finished();

private:
    struct Receiver
    {
        QPointer<QTcpSocket> socket;
        HttpRequestInfo info;
        bool streaming = false;
        qint64 sentBytes = 0;
        QMetaObject::Connection gone;
    };

    /// One subscription's firehose: its batches as "a[...]" lines, with the byte offsets of the message-id digits.
    struct HttpFeed
    {
        QList<QByteArray> lines;
        QList<QList<qsizetype>> idOffsets;
        qsizetype next = 0;
    };

    void writeFrames(const QList<QByteArray> &frames);
    void schedulePump();
    void pump();
    void endReceiver();
    void onReceiverGone();
    void scheduleFlush();
    void flush();
    void onHeartbeat();
    void onDisconnectTimeout();
    void finish();

    LiveHub *m_hub;
    StompConnection *m_connection = nullptr;
    std::optional<Receiver> m_receiver;
    QList<QByteArray> m_pending;
    bool m_flushQueued = false;
    QByteArray m_closeFrame;
    QList<QByteArray> m_undelivered; // frames of the close for a receiver still to come
    bool m_opened = false;
    bool m_finished = false;
    QTimer m_disconnectTimer;
    QTimer m_heartbeat;
    QElapsedTimer m_clock;
    qint64 m_lastWriteMs = 0;
    QHash<QByteArray, HttpFeed> m_firehoses;
    quint64 m_firehoseCounter = 0;
    bool m_pumpQueued = false;
    QMetaObject::Connection m_drained;
};

#pragma once

#include "net/live/livetransport.h"
#include "net/live/stompdecoder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

/// What a STOMP connection reports to its owner. Calls stop as soon as the owner detaches the connection.
class StompConnectionHandler
{
public:
    virtual void stompConnected() = 0;
    /// A MESSAGE frame; valid during the call only.
    virtual void stompMessage(const StompFrameView &frame) = 0;
    /// An ERROR frame: the server's `message` header and the body. The close is reported right after.
    virtual void stompError(const QString &message, const QByteArray &body) = 0;
    /// The connection ended (network, server, ERROR, missed heart-beats). Reported once.
    virtual void stompClosed(const QString &reason) = 0;

protected:
    ~StompConnectionHandler() = default;
};

/// One STOMP 1.2 session over a live transport: CONNECT/CONNECTED, heart-beats, SUBSCRIBE/UNSUBSCRIBE,
/// incoming frames. The terminal never sends to a destination, so there is no SEND.
class StompConnection : public QObject, private LiveTransportSink
{
    Q_OBJECT
public:
    struct Settings
    {
        QByteArray token;       ///< goes into the Authorization header of CONNECT
        int heartbeatMs = 4000; ///< offered both ways
    };

    /// Takes ownership of the transport.
    StompConnection(LiveTransport *transport, StompConnectionHandler *handler, Settings settings,
                    QObject *parent = nullptr);
    ~StompConnection() override;

    void open(const QUrl &endpoint);
    bool isConnected() const { return m_connected; }

    void subscribe(const QByteArray &id, const QByteArray &destination);
    void unsubscribe(const QByteArray &id);

    /// Stops reporting, says DISCONNECT when connected, lets the transport go, deletes itself later.
    void detach(bool graceful = true);

    /// The negotiated intervals in ms (0 = none), known once connected.
    qint64 outgoingHeartbeatMs() const { return m_outgoingMs; }
    qint64 incomingHeartbeatMs() const { return m_incomingMs; }
    QString transportName() const { return m_transport ? m_transport->transportName() : QString(); }

    /// Sends / checks heart-beats per the two peers' "heart-beat" headers (cx,cy ours; sx,sy theirs).
    static void negotiateHeartbeats(qint64 cx, qint64 cy, qint64 sx, qint64 sy, qint64 &outgoing, qint64 &incoming);

private:
    void transportOpened() override;
    void transportActivity() override;
    void transportMessage(QByteArrayView message) override;
    void transportClosed(int code, const QString &reason) override;

    bool handleFrame(const StompFrameView &frame);
    void handleConnected(const StompFrameView &frame);
    void checkServerActivity();
    void fail(const QString &reason);
    void sendRaw(const QByteArray &bytes);

    LiveTransport *m_transport;
    StompConnectionHandler *m_handler;
    Settings m_settings;
    StompDecoder m_decoder;
    bool m_connected = false;
    bool m_closed = false;
    qint64 m_outgoingMs = 0;
    qint64 m_incomingMs = 0;
    QTimer m_sendTimer;
    QTimer m_checkTimer;
    QElapsedTimer m_lastActivity;
    bool m_activitySeen = false;
};

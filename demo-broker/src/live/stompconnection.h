#pragma once

#include "live/livegateway.h"
#include "live/stompframe.h"
#include "live/stompparser.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

class LiveHub;
class StompLink;

/// The STOMP session of one live connection: CONNECT with a bearer token, subscriptions, heart-beats, closing.
class StompConnection : public QObject
{
    Q_OBJECT
public:
    StompConnection(LiveHub *hub, StompLink *link, QObject *parent = nullptr);
    ~StompConnection() override;

    /// Bytes from the client, in any split.
    void receive(QByteArrayView data);
    /// A MESSAGE for one of this connection's subscriptions.
    void deliver(const QString &destination, const QByteArray &subscriptionId, const QByteArray &body);
    /// Sends an ERROR frame, then closes the link.
    void fail(const QString &message, const QByteArray &details = {}, const QByteArray &receiptId = {});
    /// Drops the link without a close frame.
    void drop();
    /// The link is gone on its own (socket closed, HTTP session expired).
    void linkClosed();

    bool isEstablished() const { return m_state == State::Established; }
    const LivePrincipal &principal() const { return m_principal; }
    StompLink *link() const { return m_link; }
    StompFrame::Version version() const { return m_version; }

private:
    enum class State { AwaitingConnect, Established, Closed };

    void handleFrame(const StompFrame &frame);
    void handleConnect(const StompFrame &frame);
    void handleSubscribe(const StompFrame &frame);
    void handleUnsubscribe(const StompFrame &frame);
    void handleDisconnect(const StompFrame &frame);
    void sendReceiptIfAsked(const StompFrame &frame);
    void send(const QByteArray &wire);
    bool mayReceive(const QString &destination) const;
    void shutdown();
    void onSendHeartbeat();
    void onReceiveCheck();

    LiveHub *m_hub;
    StompLink *m_link;
    StompParser m_parser;
    State m_state = State::AwaitingConnect;
    StompFrame::Version m_version = StompFrame::Version::V1_2;
    LivePrincipal m_principal;
    QHash<QByteArray, QString> m_subscriptions; // id -> destination
    quint64 m_messageCounter = 0;
    QByteArray m_sessionTag;

    int m_sendIntervalMs = 0;
    int m_receiveIntervalMs = 0;
    QElapsedTimer m_clock;
    qint64 m_lastSentMs = 0;
    qint64 m_lastReceivedMs = 0;
    QTimer m_sendTimer;
    QTimer m_receiveTimer;
};

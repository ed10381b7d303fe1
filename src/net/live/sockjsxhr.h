#pragma once

#include "net/live/sockjsreceiver.h"

#include <QByteArray>
#include <QList>
#include <QPointer>

class QNetworkReply;

/// The SockJS HTTP transports: xhr-streaming (one long answer carrying frames line by line) and xhr-polling
/// (one answer per frame); sends go out as "xhr_send" requests, one at a time, queued messages batched.
class SockJsXhr : public SockJsReceiver
{
    Q_OBJECT
public:
    enum class Mode { Streaming, Polling };

    SockJsXhr(SockJsClient *client, Mode mode);
    ~SockJsXhr() override;

    void start(const QUrl &sessionUrl) override;
    void send(QByteArrayView message) override;
    void stop(bool graceful) override;

private:
    void startReceiving();
    void receiverData();
    void receiverFinished();
    void flushSends();
    void sendFinished();
    void ended(const QString &reason);
    bool deliverLines();

    Mode m_mode;
    QUrl m_sessionUrl;
    QPointer<QNetworkReply> m_receive;
    QPointer<QNetworkReply> m_sending;
    QList<QByteArray> m_outbox;
    QByteArray m_lines;
    qsizetype m_linePos = 0;
    bool m_receivedAny = false;
};

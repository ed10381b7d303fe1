#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct FirehoseBatch;

/// The transport under one STOMP connection, as that connection sees it.
class StompLink
{
public:
    virtual ~StompLink() = default;

    /// Complete STOMP frames (or a heart-beat EOL), UTF-8.
    virtual void sendStomp(const QByteArray &data) = 0;
    /// Orderly end after what was sent: SockJS close frame, WebSocket close handshake.
    virtual void closeLink(int code, const QString &reason) = 0;
    /// Gone at once: sockets aborted, HTTP streams cut without a close frame.
    virtual void abortLink() = 0;

    /// Benchmark feed of pre-built MESSAGE batches for one subscription (WebSocket links, and HTTP sessions when
    /// the live options say so).
    virtual bool acceptsFirehose() const { return false; }
    virtual bool usesSockJsFraming() const { return true; }
    /// `quotesPerSecond` > 0 paces the feed to that many MESSAGE frames a second.
    virtual void startFirehose(const QByteArray &subscriptionId, const QList<FirehoseBatch> &batches,
                               int quotesPerSecond = 0)
    {
        Q_UNUSED(subscriptionId)
        Q_UNUSED(batches)
        Q_UNUSED(quotesPerSecond)
    }
    virtual void stopFirehose(const QByteArray &subscriptionId) { Q_UNUSED(subscriptionId) }
};

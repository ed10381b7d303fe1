#pragma once

#include "live/stompframe.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

class QWebSocket;

/// One WebSocket text message holding several MESSAGE frames; `idOffsets` locate each frame's message-id digits.
struct FirehoseBatch
{
    QString text;
    QList<qsizetype> idOffsets;
    qint64 wireBytes = 0; // UTF-8 payload plus the WebSocket frame header
};

namespace Firehose {
inline constexpr int idDigits = 16;

/// Pre-builds the MESSAGE frames of every body for one subscription, grouped into messages of about
/// `targetBytes` (SockJS: one "a[...]" array string carrying several STOMP frames).
QList<FirehoseBatch> buildBatches(const QString &destination, const QByteArray &subscriptionId,
                                  const QList<QByteArray> &bodies, StompFrame::Version version, bool sockJs,
                                  qsizetype targetBytes = 32 * 1024);
} // namespace Firehose

/// Cycles pre-built batches into one WebSocket as fast as it drains (or, paced, at `quotesPerSecond` MESSAGE
/// frames a second), renumbering message-ids on the way.
class FirehosePump : public QObject
{
    Q_OBJECT
public:
    FirehosePump(QWebSocket *socket, QList<FirehoseBatch> batches, QObject *parent = nullptr, int quotesPerSecond = 0);

    void start();
    /// Bytes written to the socket by others than this pump.
    void noteForeignBytes(qint64 bytes) { m_outstanding += bytes; }

private:
    void onBytesWritten(qint64 bytes);
    void pump();

    QWebSocket *m_socket;
    QList<FirehoseBatch> m_batches;
    qsizetype m_next = 0;
    quint64 m_counter = 0;
    qint64 m_outstanding = 0;
    bool m_pumpQueued = false;
    int m_quotesPerSecond = 0;
    QElapsedTimer m_paceClock;
    quint64 m_framesSent = 0;
};

/*
 * Prepares STOMP MESSAGE frames once and then sends them round and round over one WebSocket.
 * buildBatches() renders the frames with placeholder message-ids and records where the digits sit;
 * FirehosePump overwrites just those digits before each send. The pump tracks unsent bytes in
 * m_outstanding, stops at a high mark and is woken by bytesWritten, or by a timer when paced.
 */
#include "live/firehose.h"

#include "live/sockjsframes.h"

#include <QTimer>
#include <QWebSocket>

namespace {

// Sending pauses at 2 MiB outstanding and resumes below 1 MiB; the gap avoids a wake-up for every
// small write.
constexpr qint64 highWater = 2 * 1024 * 1024;
constexpr qint64 lowWater = 1024 * 1024;

// Header size of an unmasked WebSocket frame: a payload of 32768 bytes needs 4 header bytes.
qint64 webSocketHeaderBytes(qint64 payload)
{
    return payload < 126 ? 2 : payload <= 0xffff ? 4 : 10;
}

} // namespace

namespace Firehose {

QList<FirehoseBatch> buildBatches(const QString &destination, const QByteArray &subscriptionId,
                                  const QList<QByteArray> &bodies, StompFrame::Version version, bool sockJs,
                                  qsizetype targetBytes)
{
    QList<FirehoseBatch> batches;
    if (bodies.isEmpty())
        return batches;

    const QByteArray placeholder(idDigits, '0');
    const QByteArray idPrefix = "fh-";
    // Every frame is identical up to the message-id value; split each frame around it.
    StompFrame frame;
    frame.command = "MESSAGE";
    frame.addHeader("destination", destination.toUtf8());
    frame.addHeader("content-type", "application/json");
    frame.addHeader("subscription", subscriptionId);
    frame.addHeader("message-id", idPrefix + placeholder);

    FirehoseBatch batch;
    qsizetype batchBytes = 0;
    auto open = [&] {
        batch = FirehoseBatch();
        batchBytes = 0;
        if (sockJs)
            batch.text = QStringLiteral("a[\"");
    };
    auto close = [&] {
        if (sockJs)
            batch.text += QStringLiteral("\"]");
        // The text is UTF-16 in memory, so its size on the wire has to be measured as UTF-8.
        const qint64 payload = batch.text.toUtf8().size();
        batch.wireBytes = payload + webSocketHeaderBytes(payload);
        batches.append(std::move(batch));
    };

    open();
    for (const QByteArray &body : bodies) {
        StompFrame f = frame;
        f.addHeader("content-length", QByteArray::number(body.size()));
        f.body = body;
        const QByteArray wire = f.serialize(version);
        // 11 is the length of "message-id:". The result is a byte position in the serialized
        // frame, just before the placeholder digits.
        const qsizetype idAt = wire.indexOf("message-id:" + idPrefix) + 11 + idPrefix.size();
        QByteArray before;
        QByteArray after;
        if (sockJs) {
            SockJsFrames::appendEscaped(before, QByteArrayView(wire).first(idAt));
            SockJsFrames::appendEscaped(after, QByteArrayView(wire).sliced(idAt + idDigits));
        } else {
            before = wire.first(idAt);
            after = wire.sliced(idAt + idDigits);
        }
        batch.text += QString::fromUtf8(before);
        // Taken from the decoded and escaped text, because pump() indexes QChars, not bytes.
        batch.idOffsets.append(batch.text.size());
        batch.text += QString::fromLatin1(placeholder);
        batch.text += QString::fromUtf8(after);
        batchBytes += wire.size();
        // Checked after appending, so a batch holds at least one frame and may pass the target:
        // with 300-byte frames and 32768 bytes, it closes at 110 frames. SockJS escaping is not
        // counted.
        if (batchBytes >= targetBytes) {
            close();
            open();
        }
    }
    // The last open() may have left a batch without frames. Its text can already hold the SockJS
    // opening, so the offsets are tested instead.
    if (!batch.idOffsets.isEmpty())
        close();
    return batches;
}

} // namespace Firehose

FirehosePump::FirehosePump(QWebSocket *socket, QList<FirehoseBatch> batches, QObject *parent, int quotesPerSecond)
    : QObject(parent)
    , m_socket(socket)
    , m_batches(std::move(batches))
    , m_quotesPerSecond(quotesPerSecond)
{
    // The signal reports bytes from other writers on this socket too, which is why they must be
    // added through noteForeignBytes().
    connect(m_socket, &QWebSocket::bytesWritten, this, &FirehosePump::onBytesWritten);
}

void FirehosePump::start()
{
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    // The zero timer runs pump() from the event loop, not inside the bytesWritten signal;
    // m_pumpQueued keeps a single run pending.
    QTimer::singleShot(0, this, &FirehosePump::pump);
}

void FirehosePump::onBytesWritten(qint64 bytes)
{
    m_outstanding = std::max<qint64>(0, m_outstanding - bytes);
    if (m_outstanding < lowWater)
        start();
}

void FirehosePump::pump()
{
    m_pumpQueued = false;
    // An empty list would also make the modulo below divide by zero.
    if (m_batches.isEmpty() || !m_socket->isValid())
        return;
    static constexpr char16_t hex[] = u"0123456789abcdef";
    if (m_quotesPerSecond > 0 && !m_paceClock.isValid())
        m_paceClock.start();
    while (m_outstanding < highWater) {
        FirehoseBatch &batch = m_batches[m_next];
        if (m_quotesPerSecond > 0) {
            // Paced: a batch goes out once the clock allows all of its frames; otherwise wait for that moment.
            const double due = double(m_framesSent + quint64(batch.idOffsets.size())) * 1000.0 / m_quotesPerSecond;
            const qint64 elapsed = m_paceClock.elapsed();
            const qint64 wait = qint64(due) - elapsed;
            // At 1000 frames a second, with 5000 ms elapsed and a batch due at 3000 ms, the count
            // jumps to 4800, leaving about 200 ms to catch up.
            if (wait < -200) // a reader that fell behind is not flooded to catch up
                m_framesSent = quint64(double(elapsed - 200) * m_quotesPerSecond / 1000.0);
            if (wait > 0) {
                if (!m_pumpQueued) {
                    m_pumpQueued = true;
                    QTimer::singleShot(int(wait), Qt::PreciseTimer, this, &FirehosePump::pump);
                }
                return;
            }
            m_framesSent += quint64(batch.idOffsets.size());
        }
        m_next = (m_next + 1) % m_batches.size();
        QChar *text = batch.text.data();
        for (qsizetype offset : std::as_const(batch.idOffsets)) {
            quint64 id = ++m_counter;
            // Writes the id as hex from the last digit backwards, with leading zeros: 31 ends in
            // "1f". The fixed width keeps offsets and wireBytes valid on each round.
            for (int d = Firehose::idDigits - 1; d >= 0; --d) {
                text[offset + d] = QChar(hex[id & 0xf]);
                id >>= 4;
            }
        }
        m_socket->sendTextMessage(batch.text);
        m_outstanding += batch.wireBytes;
    }
}

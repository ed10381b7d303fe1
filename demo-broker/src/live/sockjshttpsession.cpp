/*
 * Carries one STOMP connection over a series of HTTP requests. At most one receiving request is
 * held at a time; output collects in m_pending and leaves as one frame when the event loop comes
 * round or the next request attaches. A poll ends with its first write, a stream when it reaches
 * its byte limit, and the disconnect timer then runs until another request arrives. Closing keeps
 * the session around to repeat the close frame, whereas finish() ends it for good. Firehose feeds
 * bypass m_pending and are written straight to the receiver.
 */
#include "live/sockjshttpsession.h"

#include "live/firehose.h"
#include "live/livehub.h"
#include "live/sockjsframes.h"
#include "live/stompconnection.h"

#include <QTcpSocket>

namespace {

const QByteArray contentType = "application/javascript;charset=UTF-8";

// The firehose keeps about this much unsent in the receiving connection.
constexpr qint64 firehoseHighWater = 1024 * 1024;

// Streaming answers begin with 2 KiB of 'h' so that buffering proxies and browsers pass the stream on.
QByteArray streamingPrelude()
{
    return QByteArray(2048, 'h') + '\n';
}

} // namespace

SockJsHttpSession::SockJsHttpSession(LiveHub *hub, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
{
    m_clock.start();
    m_disconnectTimer.setSingleShot(true);
    m_disconnectTimer.setInterval(hub->options().disconnectDelayMs);
    connect(&m_disconnectTimer, &QTimer::timeout, this, &SockJsHttpSession::onDisconnectTimeout);
    m_heartbeat.setSingleShot(true);
    connect(&m_heartbeat, &QTimer::timeout, this, &SockJsHttpSession::onHeartbeat);
    m_connection = new StompConnection(hub, this, this);
    // Runs from the start, so a session that never gets a receiving request ends as well.
    m_disconnectTimer.start();
}

SockJsHttpSession::~SockJsHttpSession()
{
    disconnect(m_drained);
    // The connection is told while this object's members still exist. After finish() this is the
    // second such call.
    m_connection->linkClosed();
    if (m_receiver && m_receiver->socket)
        disconnect(m_receiver->gone);
}

void SockJsHttpSession::attachReceiver(QTcpSocket *socket, const HttpRequestInfo &info, bool streaming)
{
    // Answers that end at once: the session is closed, or another receiver holds it.
    auto answerOnce = [&](const QList<QByteArray> &frames) {
        QByteArray body;
        for (const QByteArray &f : frames)
            body.append(f).append('\n');
        if (streaming) {
            socket->write(HttpReply::head(200, contentType, -1, info, HttpReply::Cookie::Yes,
                                          {{"Cache-Control", HttpReply::noCache}}) +
                          HttpReply::chunk(streamingPrelude() + body) + HttpReply::lastChunk.toByteArray());
            if (info.closeAfter)
                socket->disconnectFromHost();
        } else {
            HttpReply::sendNoCacheBody(socket, 200, contentType, body, info, HttpReply::Cookie::Yes);
        }
    };

    if (isClosed()) {
        // The first request after a close with no receiver gets the held-back frames, which end
        // with the close frame. Later ones get the close frame alone.
        answerOnce(m_undelivered.isEmpty() ? QList<QByteArray>{m_closeFrame} : std::exchange(m_undelivered, {}));
        return;
    }
    // A receiver whose socket is no longer connected does not block the new request; it is
    // replaced below. A live one stays attached and only the newcomer is turned away.
    if (m_receiver && m_receiver->socket && m_receiver->socket->state() == QAbstractSocket::ConnectedState) {
        answerOnce({SockJsFrames::close(2010, QStringLiteral("Another connection still open"))});
        return;
    }

    // Stopped only after the early answers, so requests to a closed session do not prolong its
    // life.
    m_disconnectTimer.stop();
    Receiver receiver;
    receiver.socket = socket;
    receiver.info = info;
    receiver.streaming = streaming;
    receiver.gone = connect(socket, &QTcpSocket::disconnected, this, &SockJsHttpSession::onReceiverGone);
    m_receiver = std::move(receiver);
    if (streaming) {
        socket->write(HttpReply::head(200, contentType, -1, info, HttpReply::Cookie::Yes,
                                      {{"Cache-Control", HttpReply::noCache}}) +
                      HttpReply::chunk(streamingPrelude()));
    }
    if (!m_opened) {
        m_opened = true;
        // The open frame must be the first one the client sees. For a poll it is the whole answer,
        // so pending output waits for the next request.
        writeFrames({SockJsFrames::open.toByteArray()});
    } else if (!m_pending.isEmpty()) {
        flush();
    }
    // Checked again because the writes above may have ended the receiver, as they do for every
    // poll.
    if (m_receiver) {
        m_heartbeat.start(m_hub->options().sockJsHeartbeatMs);
        if (!m_firehoses.isEmpty()) {
            m_drained = connect(socket, &QTcpSocket::bytesWritten, this, &SockJsHttpSession::schedulePump);
            schedulePump();
        }
    }
}

void SockJsHttpSession::deliver(const QList<QByteArray> &messages)
{
    for (const QByteArray &m : messages) {
        // A message may close the session, and the rest of the request is then dropped.
        if (isClosed())
            break;
        m_connection->receive(m);
    }
}

void SockJsHttpSession::writeFrames(const QList<QByteArray> &frames)
{
    if (!m_receiver || !m_receiver->socket)
        return;
    QByteArray body;
    for (const QByteArray &f : frames)
        body.append(f).append('\n');
    m_lastWriteMs = m_clock.elapsed();
    QTcpSocket *socket = m_receiver->socket;
    if (m_receiver->streaming) {
        socket->write(HttpReply::chunk(body));
        // Counts frames only, not the prelude. The frame that crosses the limit is still sent
        // whole: with a limit of 131072, a stream at 131000 takes a 5000-byte frame and then ends.
        m_receiver->sentBytes += body.size();
        // The client opens a new receiving request once a stream has carried this much.
        if (m_receiver->sentBytes >= m_hub->options().streamingLimitBytes)
            endReceiver();
    } else {
        HttpReply::sendNoCacheBody(socket, 200, contentType, body, m_receiver->info, HttpReply::Cookie::Yes);
        // Detached before the reset, since the socket may stay open for further requests and its
        // later disconnect no longer concerns this session.
        disconnect(m_receiver->gone);
        m_receiver.reset();
        m_heartbeat.stop();
        if (!m_finished)
            m_disconnectTimer.start();
    }
}

void SockJsHttpSession::endReceiver()
{
    if (!m_receiver)
        return;
    disconnect(m_receiver->gone);
    if (QTcpSocket *socket = m_receiver->socket) {
        if (m_receiver->streaming) {
            // The last chunk completes the response but leaves the socket open, unless the request
            // asked for it to be closed.
            socket->write(HttpReply::lastChunk.data(), HttpReply::lastChunk.size());
            if (m_receiver->info.closeAfter)
                socket->disconnectFromHost();
        }
    }
    m_receiver.reset();
    m_heartbeat.stop();
    if (!m_finished)
        m_disconnectTimer.start();
}

// Unsent output stays in m_pending, so a client that returns before the disconnect timer fires
// picks it up.
void SockJsHttpSession::onReceiverGone()
{
    if (!m_receiver)
        return;
    disconnect(m_receiver->gone);
    m_receiver.reset();
    m_heartbeat.stop();
    if (!m_finished)
        m_disconnectTimer.start();
}

void SockJsHttpSession::sendStomp(const QByteArray &data)
{
    if (isClosed())
        return;
    m_pending.append(data);
    scheduleFlush();
}

void SockJsHttpSession::scheduleFlush()
{
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    // Frames produced in one pass of the event loop travel in one "a[...]" frame.
    QMetaObject::invokeMethod(this, &SockJsHttpSession::flush, Qt::QueuedConnection);
}

void SockJsHttpSession::flush()
{
    // Cleared before the early return, or output arriving while no request is attached would block
    // all later flushes. m_pending is kept in that case.
    m_flushQueued = false;
    if (!m_receiver || m_pending.isEmpty())
        return;
    writeFrames({SockJsFrames::array(std::exchange(m_pending, {}))});
}

void SockJsHttpSession::closeLink(int code, const QString &reason)
{
    if (isClosed())
        return;
    m_closeFrame = SockJsFrames::close(code, reason);
    QList<QByteArray> frames;
    // Output still waiting goes ahead of the close frame, because nothing after that frame would
    // be read.
    if (!m_pending.isEmpty())
        frames.append(SockJsFrames::array(std::exchange(m_pending, {})));
    frames.append(m_closeFrame);
    if (m_receiver) {
        writeFrames(frames);
        // Does nothing for a poll, which writeFrames() has already completed; a stream still needs
        // its last chunk.
        endReceiver();
    } else {
        // What was said last (an ERROR frame, a RECEIPT) goes out with the close frame on the next request.
        m_undelivered = frames;
    }
    // Further receiving requests get the close frame until the session is forgotten.
    m_disconnectTimer.start();
}

void SockJsHttpSession::abortLink()
{
    // Dropped: the receiving request ends without a close frame and the connection closes. A client that
    // comes back finds no session and is told so by a fresh open frame.
    if (m_receiver) {
        // Must precede disconnectFromHost(), whose signal would otherwise call onReceiverGone() in
        // the middle of this.
        disconnect(m_receiver->gone);
        if (QTcpSocket *socket = m_receiver->socket) {
            if (m_receiver->streaming)
                socket->write(HttpReply::lastChunk.data(), HttpReply::lastChunk.size());
            else
                HttpReply::sendNoCacheBody(socket, 200, contentType, {}, m_receiver->info, HttpReply::Cookie::Yes);
            socket->disconnectFromHost();
        }
        m_receiver.reset();
    }
    m_pending.clear();
    m_undelivered.clear();
    finish();
}

void SockJsHttpSession::onHeartbeat()
{
    if (!m_receiver || isClosed())
        return;
    const int interval = m_hub->options().sockJsHeartbeatMs;
    const qint64 idle = m_clock.elapsed() - m_lastWriteMs;
    // Writes do not restart the timer; it catches up here instead. With an interval of 25000 and
    // the last write 10000 ms ago, it sleeps another 15000. The added 1 accepts a timer that fires
    // a millisecond early.
    if (idle + 1 < interval) {
        m_heartbeat.start(int(interval - idle));
        return;
    }
    if (!m_hub->heartbeatsStopped())
        writeFrames({SockJsFrames::heartbeat.toByteArray()});
    // A heartbeat completes a poll, so there may be no receiver left. While heartbeats are stopped
    // the timer keeps running, and they resume once switched on again.
    if (m_receiver)
        m_heartbeat.start(interval);
}

void SockJsHttpSession::onDisconnectTimeout()
{
    if (m_receiver)
        return;
    finish();
}

void SockJsHttpSession::finish()
{
    if (m_finished)
        return;
    // Set before linkClosed() so that a nested call returns at once and finished() is emitted only
    // once.
    m_finished = true;
    m_disconnectTimer.stop();
    m_heartbeat.stop();
    m_connection->linkClosed();
    Q_EMIT finished();
}

bool SockJsHttpSession::acceptsFirehose() const
{
    return m_hub->options().firehoseOverHttp;
}

void SockJsHttpSession::startFirehose(const QByteArray &subscriptionId, const QList<FirehoseBatch> &batches,
                                      int quotesPerSecond)
{
    Q_UNUSED(quotesPerSecond) // HTTP receivers are fed as fast as they drain
    stopFirehose(subscriptionId);
    if (isClosed() || batches.isEmpty())
        return;
    HttpFeed feed;
    for (const FirehoseBatch &batch : batches) {
        feed.lines.append(batch.text.toUtf8());
        QList<qsizetype> offsets;
        // The batch counts offsets in UTF-16 units, but the line is patched as UTF-8 bytes. If é€
        // stands before an id, offset 2 becomes 5.
        for (qsizetype offset : batch.idOffsets)
            offsets.append(QStringView(batch.text).first(offset).toUtf8().size());
        feed.idOffsets.append(offsets);
    }
    m_firehoses.insert(subscriptionId, std::move(feed));
    if (m_receiver && m_receiver->socket && !m_drained)
        m_drained = connect(m_receiver->socket, &QTcpSocket::bytesWritten, this, &SockJsHttpSession::schedulePump);
    schedulePump();
}

void SockJsHttpSession::stopFirehose(const QByteArray &subscriptionId)
{
    m_firehoses.remove(subscriptionId);
}

void SockJsHttpSession::schedulePump()
{
    if (m_pumpQueued)
        return;
    // Many bytesWritten signals collapse into one queued pump.
    m_pumpQueued = true;
    QMetaObject::invokeMethod(this, &SockJsHttpSession::pump, Qt::QueuedConnection);
}

void SockJsHttpSession::pump()
{
    m_pumpQueued = false;
    static constexpr char hex[] = "0123456789abcdef";
    // Each batch is one "a[...]" frame; a polling answer takes one, a stream takes them until it is full or ends.
    while (!m_firehoses.isEmpty() && !isClosed() && m_receiver && m_receiver->socket &&
           m_receiver->socket->bytesToWrite() < firehoseHighWater) {
        for (auto it = m_firehoses.begin(); it != m_firehoses.end() && m_receiver; ++it) {
            HttpFeed &feed = it.value();
            const qsizetype index = feed.next;
            // Cycles through the lines: with three of them the order is 0, 1, 2, 0.
            feed.next = (feed.next + 1) % feed.lines.size();
            QByteArray &line = feed.lines[index];
            char *text = line.data();
            for (qsizetype offset : std::as_const(feed.idOffsets[index])) {
                // Overwrites the id in place, lowest digit last, so counter value 26 ends in 1a
                // with zeros before it. The width is fixed, which keeps the line length and the
                // other offsets valid. All feeds share the counter, so no id repeats between them.
                quint64 id = ++m_firehoseCounter;
                for (int d = ::Firehose::idDigits - 1; d >= 0; --d) {
                    text[offset + d] = hex[id & 0xf];
                    id >>= 4;
                }
            }
            writeFrames({line});
        }
    }
    // The socket can outlive the request, and its writes should no longer wake this session. The
    // next attachReceiver() connects again if feeds remain.
    if (!m_receiver)
        disconnect(m_drained);
}

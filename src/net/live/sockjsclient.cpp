/*
 * Runs one SockJS session from the info request to its close, as a state machine: Idle, Info,
 * Connecting, Open, Closed. The info answer filters the configured transports into a candidate
 * list, and tryNextTransport() works through it until one receiver delivers an open frame. From
 * then on there is no fallback: a receiver that ends, a malformed frame or a long silence goes
 * through finish(), which reports to the sink once. Receivers feed everything back through
 * handleFrame(), handleActivity() and handleReceiverEnded(), which judge it by the current state.
 */
#include "net/live/sockjsclient.h"

#include "net/live/sockjsframe.h"
#include "net/live/sockjsreceiver.h"
#include "net/live/sockjswebsocket.h"
#include "net/live/sockjsxhr.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>

// The client is also the QObject parent, so a receiver still around when the client is destroyed
// goes with it.
SockJsReceiver::SockJsReceiver(SockJsClient *client)
    : QObject(client)
    , m_client(client)
{
}

SockJsClient::SockJsClient(QNetworkAccessManager *network, SockJsOptions options, QObject *parent)
    : LiveTransport(parent)
    , m_network(network)
    , m_options(std::move(options))
{
    m_openTimer.setSingleShot(true);
    // One single-shot timer guards both opening phases, so the state tells which one ran out: the
    // info request ends the attempt, a transport only gives way to the next candidate.
    QObject::connect(&m_openTimer, &QTimer::timeout, this, [this] {
        if (m_state == State::Info) {
            if (m_infoReply)
                m_infoReply->abort(); // reported through infoFinished
        } else if (m_state == State::Connecting) {
            transportFailed(QStringLiteral("transport timeout"));
        }
    });
    QObject::connect(&m_silenceTimer, &QTimer::timeout, this, &SockJsClient::checkSilence);
}

SockJsClient::~SockJsClient()
{
    // With the sink cleared first, nothing that happens during teardown can call back into the
    // owner.
    setSink(nullptr);
    if (m_infoReply) {
        m_infoReply->disconnect(this);
        m_infoReply->abort();
        m_infoReply->deleteLater();
    }
    dropReceiver(false);
}

QString SockJsClient::kindName(SockJsTransportKind kind)
{
    switch (kind) {
    case SockJsTransportKind::WebSocket:
        return QStringLiteral("websocket");
    case SockJsTransportKind::XhrStreaming:
        return QStringLiteral("xhr_streaming");
    case SockJsTransportKind::XhrPolling:
        return QStringLiteral("xhr");
    }
    return {};
}

QString SockJsClient::transportName() const
{
    // m_kind starts out as WebSocket, so only m_kindChosen can tell "none yet" from a real choice.
    return m_kindChosen ? kindName(m_kind) : QString();
}

QUrl SockJsClient::sessionUrl(const QUrl &endpoint, const QString &serverId, const QString &sessionId,
                              const QString &transport)
{
    QUrl url = endpoint;
    QString path = url.path();
    // Trailing slashes are dropped to avoid an empty path segment: "/ws/" with server "042",
    // session "abcdefgh" and "xhr" gives "/ws/042/abcdefgh/xhr".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QLatin1Char('/') + serverId + QLatin1Char('/') + sessionId + QLatin1Char('/') + transport);
    url.setQuery(QString());
    return url;
}

QString SockJsClient::randomServerId()
{
    // Three digits, zero-padded: 7 becomes "007", and 999 is the highest value.
    return QString::number(QRandomGenerator::global()->bounded(1000)).rightJustified(3, QLatin1Char('0'));
}

QString SockJsClient::randomSessionId()
{
    // Letters and digits only: session ids must not contain "." (servers read it as a file suffix).
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz012345";
    // The alphabet holds 26 letters and 6 digits, so bounded(32) reaches each of them but not the
    // terminating null. Changing the alphabet means changing that bound.
    QString id;
    for (int i = 0; i < 8; ++i)
        id.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(32)]));
    return id;
}

void SockJsClient::open(const QUrl &endpoint)
{
    // A client opens once; after a close, a new attempt needs a new object.
    if (m_state != State::Idle)
        return;
    m_endpoint = endpoint;
    // Chosen once and shared by all transports tried, unlike the session id.
    m_serverId = randomServerId();
    m_state = State::Info;

    QUrl info = endpoint;
    QString path = info.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    info.setPath(path + QStringLiteral("/info"));
    // The current time makes each info address differ, which keeps intermediate caches from
    // answering; the cache attribute below covers the local one. Redirects are not followed, so a
    // 3xx answer fails the status check in infoFinished().
    info.setQuery(QStringLiteral("t=%1").arg(QDateTime::currentMSecsSinceEpoch()));
    QNetworkRequest request(info);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_infoReply = m_network->get(request);
    QObject::connect(m_infoReply, &QNetworkReply::finished, this, &SockJsClient::infoFinished);
    m_openTimer.start(m_options.infoTimeoutMs);
}

void SockJsClient::infoFinished()
{
    QNetworkReply *reply = m_infoReply;
    // Cleared before anything else, so later teardown does not touch a finished reply. The object
    // itself is released with deleteLater(), because this slot runs inside its signal.
    m_infoReply = nullptr;
    if (!reply || m_state != State::Info)
        return;
    reply->deleteLater();
    m_openTimer.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        // Without an HTTP answer the status is 0, and the network error text is reported instead.
        finish(1002,
               QStringLiteral("info request failed: %1")
                   .arg(status ? QStringLiteral("HTTP %1").arg(status) : reply->errorString()));
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll(), &error);
    if (!doc.isObject()) {
        finish(1002, QStringLiteral("info answer is not a JSON object"));
        return;
    }
    // `entropy` (any number, negative too), `origins` and `cookie_needed` need nothing from us:
    // the network access manager keeps cookies for every request of the session anyway.
    const QJsonObject info = doc.object();
    // A missing or non-boolean value counts as true. With false, the default list shrinks to
    // xhr_streaming and xhr.
    const bool websocket = info.value(QStringLiteral("websocket")).toBool(true);
    m_candidates.clear();
    for (SockJsTransportKind kind : std::as_const(m_options.transports)) {
        if (kind == SockJsTransportKind::WebSocket && !websocket)
            continue;
        m_candidates.append(kind);
    }
    // Set before the first receiver starts, since handleReceiverEnded() would ignore a failure
    // reported while still in Info.
    m_state = State::Connecting;
    tryNextTransport();
}

void SockJsClient::tryNextTransport()
{
    dropReceiver(false);
    // Also reached without any attempt when filtering left no candidate; the message then has no
    // reason in brackets.
    if (m_candidates.isEmpty()) {
        finish(2000,
               QStringLiteral("All transports failed") +
                   (m_lastFailure.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_lastFailure)));
        return;
    }
    m_kind = m_candidates.takeFirst();
    m_kindChosen = true;
    switch (m_kind) {
    case SockJsTransportKind::WebSocket:
        m_receiver = new SockJsWebSocket(this);
        break;
    case SockJsTransportKind::XhrStreaming:
        m_receiver = new SockJsXhr(this, SockJsXhr::Mode::Streaming);
        break;
    case SockJsTransportKind::XhrPolling:
        m_receiver = new SockJsXhr(this, SockJsXhr::Mode::Polling);
        break;
    }
    // Each transport gets the full timeout. The timer starts before the receiver, so if start()
    // fails at once, the nested attempt's restart or finish()'s stop is not undone here.
    m_openTimer.start(m_options.transportTimeoutMs);
    // Every attempt gets a fresh session id; a session id is never reused.
    m_receiver->start(sessionUrl(m_endpoint, m_serverId, randomSessionId(), kindName(m_kind)));
}

// Only the latest failure is kept, so the final text may read "All transports failed (xhr:
// transport timeout)".
void SockJsClient::transportFailed(const QString &reason)
{
    m_lastFailure = kindName(m_kind) + QStringLiteral(": ") + reason;
    tryNextTransport();
}

void SockJsClient::handleReceiverEnded(const QString &reason)
{
    if (m_state == State::Connecting)
        transportFailed(reason);
    else if (m_state == State::Open)
        finish(1006, reason);
}

void SockJsClient::handleFrame(std::span<char> bytes)
{
    if (m_state != State::Connecting && m_state != State::Open)
        return;
    m_frameSeen = true;
    const QByteArrayView frame(bytes.data(), qsizetype(bytes.size()));
    const SockJsFrame f = parseSockJsFrame(frame);
    // The payload of "a" and "m" frames: everything after the type letter, writable.
    char *const payload = bytes.empty() ? nullptr : bytes.data() + 1;
    const qsizetype payloadSize = bytes.empty() ? 0 : qsizetype(bytes.size()) - 1;

    // Until the open frame arrives, a close frame ends the whole attempt without trying the
    // remaining candidates, a heart-beat is ignored, and any other type moves on to the next
    // transport.
    if (m_state == State::Connecting) {
        if (f.type == SockJsFrameType::Open) {
            m_openTimer.stop();
            m_state = State::Open;
            m_candidates.clear();
            if (m_options.silenceLimitMs > 0) {
                m_lastFrame.start();
                // Checks run at a quarter of the limit, 15000 ms for the default 60000, and at
                // least 10 ms apart for tiny limits.
                m_silenceTimer.start(qMax(10, m_options.silenceLimitMs / 4));
            }
            if (LiveTransportSink *s = sink())
                s->transportOpened();
        } else if (f.type == SockJsFrameType::Close) {
            // The server refused the session (e.g. 2010 "Another connection still open"): this transport won't do.
            finish(f.closeCode, QString::fromUtf8(f.closeReason));
        } else if (f.type != SockJsFrameType::Heartbeat) {
            transportFailed(QStringLiteral("unexpected frame before open"));
        }
        return;
    }

    LiveTransportSink *s = sink();
    if (!s)
        return;
    switch (f.type) {
    case SockJsFrameType::Heartbeat:
        s->transportActivity();
        break;
    case SockJsFrameType::Messages: {
        s->transportActivity();
        SockJsArrayReader reader(payload, payloadSize);
        QByteArrayView message;
        // A handler may shut the client down in mid-frame, hence the state and sink check after
        // each message; shutdown() defers deletion, so the members are still readable. Messages
        // read before a malformed element have already been delivered.
        while (reader.next(message)) {
            s->transportMessage(message);
            if (m_state != State::Open || sink() != s)
                return; // closed by whoever handled the message
        }
        if (reader.failed())
            finish(1002, QStringLiteral("malformed message frame"));
        break;
    }
    case SockJsFrameType::Message: {
        s->transportActivity();
        qsizetype pos = 0;
        qsizetype length = 0;
        // The string must end exactly where the payload does; anything after it makes the frame
        // malformed.
        if (decodeJsonStringInPlace(payload, payloadSize, pos, length) && pos == payloadSize)
            s->transportMessage(QByteArrayView(payload, length));
        else
            finish(1002, QStringLiteral("malformed message frame"));
        break;
    }
    case SockJsFrameType::Close:
        finish(f.closeCode, QString::fromUtf8(f.closeReason));
        break;
    case SockJsFrameType::Open:
        // A second "o": the session we had is gone (its answer ended and the next request started a new one).
        finish(1006, QStringLiteral("the server started a new session"));
        break;
    case SockJsFrameType::Invalid:
        finish(1002, QStringLiteral("malformed frame"));
        break;
    }
}

void SockJsClient::handleActivity()
{
    m_frameSeen = true;
    if (m_state == State::Open) {
        if (LiveTransportSink *s = sink())
            s->transportActivity();
    }
}

void SockJsClient::checkSilence()
{
    // The clock restarts at the check that notices a frame, not at the frame itself. With the
    // defaults, a dead session is therefore closed some 60 to 90 seconds after its last frame.
    if (m_frameSeen) {
        m_frameSeen = false;
        m_lastFrame.start();
        return;
    }
    if (m_state == State::Open && m_lastFrame.elapsed() > m_options.silenceLimitMs)
        finish(1006, QStringLiteral("no frame from the server for %1 ms").arg(m_lastFrame.elapsed()));
}

void SockJsClient::send(const QByteArray &message)
{
    if (m_state == State::Open && m_receiver)
        m_receiver->send(message);
}

void SockJsClient::finish(int code, const QString &reason)
{
    if (m_state == State::Closed)
        return;
    // Closed is set before the receiver is stopped, so whatever it still reports is ignored.
    m_state = State::Closed;
    m_openTimer.stop();
    m_silenceTimer.stop();
    dropReceiver(false);
    if (LiveTransportSink *s = sink()) {
        // Detached before the call, so the sink hears of the close once even if it calls back into
        // the client. The client does not delete itself here; shutdown() does that.
        setSink(nullptr);
        s->transportClosed(code, reason);
    }
}

void SockJsClient::dropReceiver(bool graceful)
{
    // This can run inside the receiver's own call to handleFrame(), so the receiver is stopped and
    // forgotten but not deleted here.
    if (m_receiver) {
        m_receiver->stop(graceful);
        m_receiver = nullptr;
    }
}

void SockJsClient::shutdown(bool graceful)
{
    setSink(nullptr);
    m_state = State::Closed;
    m_openTimer.stop();
    m_silenceTimer.stop();
    if (m_infoReply) {
        // abort() emits finished(); while still connected, that would run infoFinished(), which
        // nulls m_infoReply before the deleteLater() below uses it.
        m_infoReply->disconnect(this);
        m_infoReply->abort();
        m_infoReply->deleteLater();
        m_infoReply = nullptr;
    }
    dropReceiver(graceful);
    deleteLater();
}

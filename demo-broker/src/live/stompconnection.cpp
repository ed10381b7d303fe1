/*
 * Runs the server side of one STOMP session between a transport link and the hub. Bytes enter
 * through receive(), the parser cuts them into frames, and handleFrame() acts on each according to
 * the state: a CONNECT must succeed before subscriptions are accepted. Replies and hub messages
 * leave through send(), which also notes the time so that heart-beats fill only idle gaps. Endings
 * initiated here go through shutdown(), which unregisters from the hub once, and then tell the
 * link to close or abort. Both the hub and the link must outlive the session, since it keeps plain
 * pointers to them.
 */
#include "live/stompconnection.h"

#include "live/livehub.h"
#include "live/stomplink.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcStomp, "Stomp")

namespace {

// A client that stays silent for this many of its heart-beat periods is considered gone.
constexpr int receiveTolerance = 3;

// Picks the highest version both sides know, whatever the order of the list: "1.0, 1.1" gives 1.1.
// A missing header means 1.0, because clients of that version do not send it; a list without a
// known version gives nullopt.
std::optional<StompFrame::Version> negotiateVersion(const QByteArray &acceptVersion)
{
    if (acceptVersion.isEmpty())
        return StompFrame::Version::V1_0;
    const QList<QByteArray> offered = acceptVersion.split(',');
    auto offers = [&](QByteArrayView v) {
        return std::any_of(offered.begin(), offered.end(), [&](const QByteArray &o) { return o.trimmed() == v; });
    };
    if (offers("1.2"))
        return StompFrame::Version::V1_2;
    if (offers("1.1"))
        return StompFrame::Version::V1_1;
    if (offers("1.0"))
        return StompFrame::Version::V1_0;
    return std::nullopt;
}

QByteArray versionText(StompFrame::Version v)
{
    switch (v) {
    case StompFrame::Version::V1_0:
        return "1.0";
    case StompFrame::Version::V1_1:
        return "1.1";
    case StompFrame::Version::V1_2:
        return "1.2";
    }
    // Reached only by a value outside the enum; it keeps every path returning a text.
    return "1.2";
}

// Returns the text after a case-insensitive "bearer " prefix, so "bearer abc" gives "abc". Any
// other scheme, or a bare "Bearer" (six characters once trimmed), gives an empty string, which the
// caller treats as no token.
QString bearerToken(const QByteArray &authorization)
{
    const QByteArray value = authorization.trimmed();
    if (value.size() < 7 || qstrnicmp(value.constData(), "bearer ", 7) != 0)
        return {};
    return QString::fromUtf8(value.mid(7).trimmed());
}

} // namespace

StompConnection::StompConnection(LiveHub *hub, StompLink *link, QObject *parent)
    : QObject(parent)
    , m_hub(hub)
    , m_link(link)
    , m_sessionTag(QByteArray::number(QRandomGenerator::global()->generate64(), 36))
{
    m_clock.start();
    m_sendTimer.setSingleShot(true);
    m_receiveTimer.setSingleShot(true);
    connect(&m_sendTimer, &QTimer::timeout, this, &StompConnection::onSendHeartbeat);
    connect(&m_receiveTimer, &QTimer::timeout, this, &StompConnection::onReceiveCheck);
    // Registration comes last, so the hub gets a connection whose timers and clock are ready.
    m_hub->addConnection(this);
}

StompConnection::~StompConnection()
{
    // Unregisters from the hub if that has not happened yet; the link is not told.
    shutdown();
}

void StompConnection::receive(QByteArrayView data)
{
    if (m_state == State::Closed)
        return;
    // Any bytes count as a sign of life, including a lone EOL or part of a frame, so a slow upload
    // does not trip the receive check.
    m_lastReceivedMs = m_clock.elapsed();
    m_parser.append(data);
    StompFrame frame;
    // A single chunk may hold several frames, and handling one may close the session; testing the
    // state each time keeps frames after a DISCONNECT or an error from being acted on.
    while (m_state != State::Closed) {
        const auto result = m_parser.next(&frame);
        if (result == StompParser::Result::NeedMore)
            break;
        if (result == StompParser::Result::Error) {
            fail(m_parser.errorText());
            break;
        }
        handleFrame(frame);
    }
}

void StompConnection::handleFrame(const StompFrame &frame)
{
    const QByteArray &command = frame.command;
    // Until the session is established only CONNECT or its synonym STOMP is accepted; anything
    // else ends it, so no later branch runs without a principal.
    if (m_state == State::AwaitingConnect) {
        if (command == "CONNECT" || command == "STOMP")
            handleConnect(frame);
        else
            fail(QStringLiteral("Expected CONNECT"), {}, frame.header("receipt"));
        return;
    }
    if (command == "SUBSCRIBE") {
        handleSubscribe(frame);
    } else if (command == "UNSUBSCRIBE") {
        handleUnsubscribe(frame);
    } else if (command == "DISCONNECT") {
        handleDisconnect(frame);
    } else if (command == "ACK" || command == "NACK" || command == "BEGIN" || command == "COMMIT" ||
               command == "ABORT") {
        // Subscriptions acknowledge automatically and nothing is transactional: accepted as no-ops.
        sendReceiptIfAsked(frame);
    } else if (command == "SEND") {
        // Destinations carry server-side state (orders, sessions, risk): clients may not publish to them.
        fail(QStringLiteral("Sending to destinations is not allowed"), {}, frame.header("receipt"));
    } else if (command == "CONNECT" || command == "STOMP") {
        fail(QStringLiteral("Already connected"), {}, frame.header("receipt"));
    } else {
        fail(QStringLiteral("Unknown command"), command, frame.header("receipt"));
    }
}

void StompConnection::handleConnect(const StompFrame &frame)
{
    const auto version = negotiateVersion(frame.header("accept-version"));
    // No version is agreed here, so the ERROR is built by hand instead of with fail(): it has to
    // carry a version header listing what the server speaks.
    if (!version) {
        StompFrame error;
        error.command = "ERROR";
        error.addHeader("version", "1.2,1.1,1.0");
        error.addHeader("content-type", "text/plain");
        error.addHeader("message", "Supported protocol versions are 1.2,1.1,1.0");
        send(error.serialize(StompFrame::Version::V1_2));
        shutdown();
        m_link->closeLink(1002, QStringLiteral("Unsupported STOMP version"));
        return;
    }
    m_version = *version;
    // The parser handles one frame per call, so the new version already governs the escapes of a
    // frame that arrived in the same chunk right behind CONNECT.
    m_parser.setVersion(m_version);

    // Header lookup is case-sensitive, hence the two spellings; the capitalised one wins if both
    // are present.
    const QByteArray authorization =
        frame.hasHeader("Authorization") ? frame.header("Authorization") : frame.header("authorization");
    const QString token = bearerToken(authorization);
    const auto principal = token.isEmpty() ? std::nullopt : m_hub->authenticate(token);
    if (!principal) {
        qCInfo(lcStomp) << "CONNECT refused:" << (token.isEmpty() ? "no bearer token" : "invalid token");
        fail(QStringLiteral("Unauthorized"), "A valid bearer token is required in the Authorization header.",
             frame.header("receipt"));
        return;
    }
    m_principal = *principal;
    m_state = State::Established;

    // Heart-beats, the STOMP way: each side uses the larger of what one offers and the other wants.
    int clientSend = 0;
    // Zero means "none". A header without exactly two parts leaves both at zero, and text that is
    // not a number or is negative also ends up as zero.
    int clientReceive = 0;
    const QList<QByteArray> hb = frame.header("heart-beat", "0,0").split(',');
    if (hb.size() == 2) {
        clientSend = std::max(0, hb.at(0).trimmed().toInt());
        clientReceive = std::max(0, hb.at(1).trimmed().toInt());
    }
    const LiveOptions &options = m_hub->options();
    // With 10000 ms configured here, a client asking for 5000 gets a beat every 10000 and one
    // asking for 20000 gets it every 20000. A zero on either side turns that direction off.
    m_sendIntervalMs = (options.stompHeartbeatSendMs > 0 && clientReceive > 0)
        ? std::max(options.stompHeartbeatSendMs, clientReceive)
        : 0;
    m_receiveIntervalMs = (options.stompHeartbeatReceiveMs > 0 && clientSend > 0)
        ? std::max(options.stompHeartbeatReceiveMs, clientSend)
        : 0;

    StompFrame connected;
    connected.command = "CONNECTED";
    connected.addHeader("version", versionText(m_version));
    connected.addHeader("heart-beat",
                        QByteArray::number(options.stompHeartbeatSendMs) + ',' +
                            QByteArray::number(options.stompHeartbeatReceiveMs));
    connected.addHeader("server", "QuorvexDemoBroker/1.0");
    connected.addHeader("session", m_sessionTag);
    connected.addHeader("user-name", m_principal.username.toUtf8());
    send(connected.serialize(m_version));

    if (m_sendIntervalMs > 0)
        m_sendTimer.start(m_sendIntervalMs);
    if (m_receiveIntervalMs > 0) {
        m_lastReceivedMs = m_clock.elapsed();
        m_receiveTimer.start(m_receiveIntervalMs * receiveTolerance);
    }
    // The receipt follows CONNECTED, so that CONNECTED is the first frame the client sees.
    sendReceiptIfAsked(frame);
}

// Decides whether the principal may subscribe. The checks here can only refuse; the hub has the
// final say on whatever passes them.
bool StompConnection::mayReceive(const QString &destination) const
{
    if (!destination.startsWith(QLatin1String("/topic/")))
        return false;
    static const QLatin1String userPrefix("/topic/user/");
    if (!m_principal.isClient)
        return m_hub->maySubscribe(m_principal, destination);
    // A client reads only its own per-user topics.
    const QString own = userPrefix + QString::number(m_principal.userId) + QLatin1Char('/');
    if (destination.startsWith(userPrefix) && !(destination.startsWith(own) && destination.size() > own.size()))
        return false;
    return m_hub->maySubscribe(m_principal, destination);
}

void StompConnection::handleSubscribe(const StompFrame &frame)
{
    const QString destination = QString::fromUtf8(frame.header("destination"));
    QByteArray id = frame.header("id");
    // STOMP 1.0 allows a subscription without an id; the destination then stands in as the key,
    // and UNSUBSCRIBE uses the same substitute.
    if (id.isEmpty() && m_version == StompFrame::Version::V1_0)
        id = destination.toUtf8();
    if (destination.isEmpty() || id.isEmpty()) {
        fail(QStringLiteral("SUBSCRIBE needs the destination and id headers"), {}, frame.header("receipt"));
        return;
    }
    if (m_subscriptions.contains(id)) {
        fail(QStringLiteral("Subscription id already in use"), id, frame.header("receipt"));
        return;
    }
    if (!mayReceive(destination)) {
        // Dropped, not answered with ERROR: that would close the connection and end every other subscription.
        qCInfo(lcStomp) << "SUBSCRIBE dropped: user" << m_principal.userId << "may not receive" << destination;
        sendReceiptIfAsked(frame);
        return;
    }
    // The id is recorded before the hub hears of it, and the receipt goes out first, so a message
    // the hub sends from within addSubscription() arrives after the receipt.
    m_subscriptions.insert(id, destination);
    sendReceiptIfAsked(frame);
    m_hub->addSubscription(this, id, destination);
}

void StompConnection::handleUnsubscribe(const StompFrame &frame)
{
    QByteArray id = frame.header("id");
    if (id.isEmpty() && m_version == StompFrame::Version::V1_0)
        id = frame.header("destination");
    const auto it = m_subscriptions.constFind(id);
    if (it != m_subscriptions.constEnd()) {
        // Copied before the erase, which invalidates the iterator. An unknown id is not an error
        // and still gets its receipt, as after a dropped SUBSCRIBE.
        const QString destination = *it;
        m_subscriptions.erase(it);
        m_hub->removeSubscription(this, id, destination);
    }
    sendReceiptIfAsked(frame);
}

void StompConnection::handleDisconnect(const StompFrame &frame)
{
    // The receipt must be sent before the link closes; it is how the client learns that its
    // earlier frames were processed.
    sendReceiptIfAsked(frame);
    shutdown();
    m_link->closeLink(1000, QStringLiteral("Normal closure"));
}

void StompConnection::sendReceiptIfAsked(const StompFrame &frame)
{
    const QByteArray receipt = frame.header("receipt");
    if (receipt.isEmpty())
        return;
    StompFrame r;
    r.command = "RECEIPT";
    r.addHeader("receipt-id", receipt);
    send(r.serialize(m_version));
}

// Wraps a body as a MESSAGE for one subscription. Ids are the session tag plus a counter starting
// at 1, shared by all subscriptions of this connection. The content-length lets a body contain NUL
// bytes. Nothing is sent before CONNECT succeeds or after closing.
void StompConnection::deliver(const QString &destination, const QByteArray &subscriptionId, const QByteArray &body)
{
    if (m_state != State::Established)
        return;
    StompFrame message;
    message.command = "MESSAGE";
    message.addHeader("destination", destination.toUtf8());
    message.addHeader("content-type", "application/json");
    message.addHeader("subscription", subscriptionId);
    message.addHeader("message-id", m_sessionTag + '-' + QByteArray::number(++m_messageCounter));
    message.addHeader("content-length", QByteArray::number(body.size()));
    message.body = body;
    send(message.serialize(m_version));
}

// The order matters: the ERROR goes out while the link is open, shutdown() marks the session
// closed, and only then is the link told. A linkClosed() call coming back from the link then finds
// nothing left to do. Before CONNECT the frame is written in the default version, 1.2.
void StompConnection::fail(const QString &message, const QByteArray &details, const QByteArray &receiptId)
{
    if (m_state == State::Closed)
        return;
    StompFrame error;
    error.command = "ERROR";
    error.addHeader("message", message.toUtf8());
    if (!receiptId.isEmpty())
        error.addHeader("receipt-id", receiptId);
    error.addHeader("content-type", "text/plain");
    error.addHeader("content-length", QByteArray::number(details.size()));
    error.body = details;
    send(error.serialize(m_version));
    shutdown();
    m_link->closeLink(1002, message);
}

void StompConnection::drop()
{
    if (m_state == State::Closed)
        return;
    shutdown();
    m_link->abortLink();
}

void StompConnection::linkClosed()
{
    shutdown();
}

void StompConnection::send(const QByteArray &wire)
{
    m_lastSentMs = m_clock.elapsed();
    m_link->sendStomp(wire);
}

void StompConnection::shutdown()
{
    // The first call does the work and later ones return at once, so destructor, link and error
    // paths may all end up here.
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    m_sendTimer.stop();
    m_receiveTimer.stop();
    // The state is already Closed and the map emptied before the hub is called, so a call back
    // into this object neither delivers nor changes the map being walked.
    const auto subscriptions = std::exchange(m_subscriptions, {});
    for (auto it = subscriptions.cbegin(); it != subscriptions.cend(); ++it)
        m_hub->removeSubscription(this, it.key(), it.value());
    m_hub->removeConnection(this);
}

void StompConnection::onSendHeartbeat()
{
    if (m_state != State::Established || m_sendIntervalMs <= 0)
        return;
    // Other frames sent meanwhile count as heart-beats. With a 10000 ms interval and a frame sent
    // 6000 ms ago, the timer is set for the remaining 4000 ms. The extra millisecond avoids a tiny
    // re-arm when the timer fires slightly early.
    const qint64 idle = m_clock.elapsed() - m_lastSentMs;
    if (idle + 1 < m_sendIntervalMs) {
        m_sendTimer.start(int(m_sendIntervalMs - idle));
        return;
    }
    if (!m_hub->heartbeatsStopped())
        send(QByteArray("\n"));
    // Re-armed even when the hub suppresses the beat, so beats resume once it stops doing so.
    m_sendTimer.start(m_sendIntervalMs);
}

void StompConnection::onReceiveCheck()
{
    if (m_state != State::Established || m_receiveIntervalMs <= 0)
        return;
    // Incoming data does not restart the timer; the check works out the silence instead. At a
    // 10000 ms interval the limit is 30000, so 18000 ms of silence re-arms it for 12000.
    const qint64 limit = qint64(m_receiveIntervalMs) * receiveTolerance;
    const qint64 silent = m_clock.elapsed() - m_lastReceivedMs;
    if (silent < limit) {
        m_receiveTimer.start(int(limit - silent));
        return;
    }
    qCInfo(lcStomp) << "No heart-beat from user" << m_principal.userId << "for" << silent << "ms: closing";
    shutdown();
    m_link->closeLink(1002, QStringLiteral("Heart-beat timeout"));
}

/*
 * Connects an HTTP server to a LiveHub under one path prefix, speaking SockJS over HTTP or
 * WebSocket as well as plain WebSocket. Ordinary requests come through PrefixRule into
 * handleHttp(), which answers the fixed endpoints and passes session paths to
 * handleSessionRequest(). Upgraded sockets come through the WebSocketDispatcher into
 * acceptWebSocket(). Both ways end in a link object that works on the shared hub and stays listed
 * until it signals finished. The public methods act on the hub or walk those links.
 */
#include "live/livegateway.h"

#include "live/httpreply.h"
#include "live/livehub.h"
#include "live/sockjsframes.h"
#include "live/sockjshttpsession.h"
#include "live/stompconnection.h"
#include "live/websocketdispatcher.h"
#include "live/websocketlink.h"

#include <QHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerRouterRule>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QWebSocket>

Q_LOGGING_CATEGORY(lcLive, "Live")

namespace {

/// Matches every path at or below a prefix, whatever the method.
class PrefixRule : public QHttpServerRouterRule
{
public:
    PrefixRule(const QString &prefix, RouterHandler handler)
        : QHttpServerRouterRule(prefix, QHttpServerRequest::Method::AnyKnown, std::move(handler))
        , m_prefix(prefix)
    {
    }

protected:
    // Replaces the base class test of pattern and method. The added slash keeps neighbours out:
    // prefix "/live" takes "/live/info" but not "/lively". The match argument stays unfilled, so
    // the handler must read the path from the request.
    bool matches(const QHttpServerRequest &request, QRegularExpressionMatch *) const override
    {
        const QString path = request.url().path();
        return path == m_prefix || path.startsWith(m_prefix + QLatin1Char('/'));
    }

private:
    QString m_prefix;
};

using RawView = void (*)(const QHttpServerRequest &, QHttpServerResponder &&);

// The first Upgrade header decides, and its whole value must be "websocket" in any letter case.
bool isWebSocketUpgrade(const QHttpServerRequest &request)
{
    for (const auto &h : request.headers()) {
        if (h.first.compare("upgrade", Qt::CaseInsensitive) == 0)
            return h.second.trimmed().compare("websocket", Qt::CaseInsensitive) == 0;
    }
    return false;
}

// SockJS server and session ids: non-empty, no dots.
bool validId(const QString &id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('.'));
}

const QByteArray textPlain = "text/plain;charset=UTF-8";

} // namespace

// Holds the hub and the lists of open links. The link objects are children of q but use the hub in
// here, so they have to be gone before this object is destroyed; ~LiveGateway() sees to that.
class LiveGatewayPrivate
{
public:
    LiveGatewayPrivate(LiveGateway *q, const QString &prefix, LiveOptions options,
                       LiveGateway::Authenticate authenticate)
        : q(q)
        , prefix(prefix)
        , hub(options, std::move(authenticate))
    {
    }

    void handleHttp(const QHttpServerRequest &request, QTcpSocket *socket);
    void handleSessionRequest(const QString &sessionId, const QString &transport, const QHttpServerRequest &request,
                              QTcpSocket *socket, const HttpRequestInfo &info);
    void acceptWebSocket(std::unique_ptr<QWebSocket> socket);
    SockJsHttpSession *createSession(const QString &id);
    void forEachLink(const std::function<void(StompConnection *, StompLink *)> &f);

    LiveGateway *q;
    QString prefix;
    LiveHub hub;
    // HTTP sessions by the session id of their URL, since one session spans many requests.
    QHash<QString, SockJsHttpSession *> sessions;
    // A WebSocket link lives as long as its one socket, so it needs no lookup by id.
    QList<WebSocketLink *> sockets;
};

// Goes from the fixed paths to the general one: the greeting, "/info", the bare "/websocket" and
// then "/server/session/transport". Each branch must answer and return, or a second answer would
// follow on the same connection.
void LiveGatewayPrivate::handleHttp(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Upgrades are answered by the server's WebSocket handshake; see acceptWebSocket().
    if (isWebSocketUpgrade(request))
        return;
    const HttpRequestInfo info = HttpRequestInfo::from(request);
    // What follows the prefix: empty, or starting with a slash, as PrefixRule guarantees.
    const QString rest = request.url().path().mid(prefix.size());
    const auto method = request.method();
    using Method = QHttpServerRequest::Method;

    if (rest.isEmpty() || rest == QLatin1String("/")) {
        HttpReply::send(socket, 200, textPlain, "Welcome to SockJS!\n", info);
        return;
    }
    if (rest == QLatin1String("/info")) {
        if (method == Method::Options) {
            HttpReply::sendPreflight(socket, "OPTIONS, GET", info);
        } else if (method == Method::Get) {
            // SockJS clients read this to choose a transport; the entropy is drawn anew for each
            // request, so the answer must not be cached.
            const QJsonObject body{{QStringLiteral("entropy"), qint32(QRandomGenerator::global()->generate())},
                                   {QStringLiteral("origins"), QJsonArray{QStringLiteral("*:*")}},
                                   {QStringLiteral("cookie_needed"), true},
                                   {QStringLiteral("websocket"), true}};
            HttpReply::sendNoCacheBody(socket, 200, "application/json;charset=UTF-8",
                                       QJsonDocument(body).toJson(QJsonDocument::Compact), info, HttpReply::Cookie::No);
        } else {
            HttpReply::send(socket, 405, textPlain, {}, info, HttpReply::Cookie::No, {{"Allow", "OPTIONS, GET"}});
        }
        return;
    }
    if (rest == QLatin1String("/websocket")) {
        HttpReply::send(socket, 400, textPlain, "Can \"Upgrade\" only to \"WebSocket\".", info);
        return;
    }
    // Empty parts are kept, so "/000//xhr" has three parts and fails on the empty session id,
    // while "/info/" has two and gets 404.
    const QStringList parts = rest.mid(1).split(QLatin1Char('/'));
    if (parts.size() != 3 || !validId(parts.at(0)) || !validId(parts.at(1))) {
        HttpReply::send(socket, 404, textPlain, "Not found", info);
        return;
    }
    // The server id was only checked for form; sessions are found by the second part alone.
    handleSessionRequest(parts.at(1), parts.at(2), request, socket, info);
}

// Serves the HTTP transports of one session. Receiving requests (xhr, xhr_streaming) open the
// session when needed and hand their socket to it; xhr_send requires an existing session and is
// answered here. The transport is checked before the method, so an unknown one gets 404 even for
// OPTIONS.
void LiveGatewayPrivate::handleSessionRequest(const QString &sessionId, const QString &transport,
                                              const QHttpServerRequest &request, QTcpSocket *socket,
                                              const HttpRequestInfo &info)
{
    using Method = QHttpServerRequest::Method;
    const auto method = request.method();
    if (transport == QLatin1String("websocket")) {
        // Only an upgrade can use this transport, and upgrades never get this far.
        HttpReply::send(socket, method == Method::Get ? 400 : 405, textPlain,
                        method == Method::Get ? "Can \"Upgrade\" only to \"WebSocket\"." : "", info);
        return;
    }
    const bool receiving = transport == QLatin1String("xhr") || transport == QLatin1String("xhr_streaming");
    const bool sending = transport == QLatin1String("xhr_send");
    if (!receiving && !sending) {
        HttpReply::send(socket, 404, textPlain, "Not found", info);
        return;
    }
    if (method == Method::Options) {
        HttpReply::sendPreflight(socket, "OPTIONS, POST", info);
        return;
    }
    if (method != Method::Post && !(receiving && method == Method::Get)) {
        HttpReply::send(socket, 405, textPlain, {}, info, HttpReply::Cookie::No, {{"Allow", "OPTIONS, POST"}});
        return;
    }

    if (receiving) {
        SockJsHttpSession *session = sessions.value(sessionId);
        // The first receiving request for an id opens the session; an ended one is no longer
        // listed, so its id starts afresh.
        if (!session)
            session = createSession(sessionId);
        // From here the session has the socket and writes the answer, at once or later.
        session->attachReceiver(socket, info, transport == QLatin1String("xhr_streaming"));
        return;
    }

    SockJsHttpSession *session = sessions.value(sessionId);
    // Sending never opens a session, as there would be no receiver to carry the replies.
    if (!session) {
        HttpReply::send(socket, 404, textPlain, "Session not found", info, HttpReply::Cookie::Yes);
        return;
    }
    const QByteArray body = request.body();
    if (body.isEmpty()) {
        HttpReply::send(socket, 500, textPlain, "Payload expected.", info, HttpReply::Cookie::Yes);
        return;
    }
    QList<QByteArray> messages;
    // The whole body is decoded before anything is delivered, so a broken one has no partial
    // effect.
    if (!SockJsFrames::decodeMessages(body, &messages)) {
        HttpReply::send(socket, 500, textPlain, "Broken JSON encoding.", info, HttpReply::Cookie::Yes);
        return;
    }
    // The send is acknowledged before its messages are handled, so the 204 does not wait for what
    // they set off.
    HttpReply::send(socket, 204, textPlain, {}, info, HttpReply::Cookie::Yes, {{"Cache-Control", HttpReply::noCache}});
    session->deliver(messages);
}

// The caller must have checked that the id is free, because insert() would replace the listed
// session.
SockJsHttpSession *LiveGatewayPrivate::createSession(const QString &id)
{
    auto *session = new SockJsHttpSession(&hub, q);
    sessions.insert(id, session);
    QObject::connect(session, &SockJsHttpSession::finished, q, [this, id, session] {
        // Removes the entry only while it still belongs to this session, so a late signal cannot
        // unlist a newer one with the same id.
        if (sessions.value(id) == session)
            sessions.remove(id);
        // The signal comes from the session itself, so deletion waits until control is back in the
        // event loop.
        session->deleteLater();
    });
    return session;
}

// Takes over an upgraded socket. "/websocket" carries bare STOMP text, "/server/session/websocket"
// the SockJS framing; other paths are closed with a policy code. The session id is only checked
// for form and not listed in sessions.
void LiveGatewayPrivate::acceptWebSocket(std::unique_ptr<QWebSocket> socket)
{
    const QString rest = socket->requestUrl().path().mid(prefix.size());
    WebSocketLink::Framing framing = WebSocketLink::Framing::Raw;
    if (rest != QLatin1String("/websocket")) {
        const QStringList parts = rest.mid(1).split(QLatin1Char('/'));
        if (parts.size() != 3 || !validId(parts.at(0)) || !validId(parts.at(1)) ||
            parts.at(2) != QLatin1String("websocket")) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Not found"));
            // Deleting at once would leave no time for the close to be handled, so the socket is
            // released to the event loop.
            socket.release()->deleteLater();
            return;
        }
        framing = WebSocketLink::Framing::SockJs;
    }
    auto *link = new WebSocketLink(std::move(socket), framing, &hub, q);
    sockets.append(link);
    QObject::connect(link, &WebSocketLink::finished, q, [this, link] {
        sockets.removeOne(link);
        link->deleteLater();
    });
}

// Works on copies of both lists, since the callback may end a link and its finished handler then
// changes the originals. The pointers stay valid during the loop because those handlers use
// deleteLater().
void LiveGatewayPrivate::forEachLink(const std::function<void(StompConnection *, StompLink *)> &f)
{
    const auto socketsNow = sockets;
    for (WebSocketLink *link : socketsNow)
        f(link->connection(), link);
    const auto sessionsNow = sessions.values();
    for (SockJsHttpSession *session : sessionsNow)
        f(session->connection(), session);
}

LiveGateway::LiveGateway(QHttpServer *server, const QString &pathPrefix, LiveOptions options, Authenticate authenticate,
                         QObject *parent)
    : QObject(parent)
    , d(std::make_unique<LiveGatewayPrivate>(this, pathPrefix, options, std::move(authenticate)))
{
    connect(&d->hub, &LiveHub::subscribed, this, &LiveGateway::subscribed);
    connect(&d->hub, &LiveHub::unsubscribed, this, &LiveGateway::unsubscribed);

    // The server keeps both handlers and may outlive this gateway; the QPointer turns null then,
    // and HTTP requests get 404 instead of reaching a deleted object.
    QPointer<LiveGateway> self(this);
    auto rule = std::make_unique<PrefixRule>(
        pathPrefix, [self](const QRegularExpressionMatch &, const QHttpServerRequest &request, QTcpSocket *socket) {
            if (self)
                self->d->handleHttp(request, socket);
            else
                HttpReply::send(socket, 404, textPlain, "Not found", HttpRequestInfo::from(request));
        });
    if (!server->router()->addRule<RawView>(std::move(rule)))
        qCWarning(lcLive) << "Could not register the live channel routes under" << pathPrefix;

    // Upgrades do not pass through the rule above, so the same prefix is registered a second time
    // here. With the gateway gone, the socket is destroyed along with the lambda's argument.
    WebSocketDispatcher::of(server)->add(pathPrefix, this, [self](std::unique_ptr<QWebSocket> socket) {
        if (self)
            self->d->acceptWebSocket(std::move(socket));
    });
}

// Deletes the links by hand while the hub still exists: d is destroyed before the QObject base
// deletes its children, so leaving the links to it would let them outlive the hub they point to.
LiveGateway::~LiveGateway()
{
    // Keeps the teardown from sending unsubscribed signals out through a half-destroyed gateway.
    d->hub.blockSignals(true);
    // Copied because a link's finished signal would change the list during the loop.
    const auto socketsNow = d->sockets;
    for (WebSocketLink *link : socketsNow)
        delete link;
    const auto sessionsNow = d->sessions.values();
    for (SockJsHttpSession *session : sessionsNow)
        delete session;
}

void LiveGateway::setSubscribeRule(SubscribeRule rule)
{
    d->hub.setSubscribeRule(std::move(rule));
}

void LiveGateway::publish(const QString &destination, const QByteArray &body, const Audience &audience)
{
    d->hub.publish(destination, body, audience);
}

int LiveGateway::subscriberCount(const QString &destination) const
{
    return d->hub.subscriberCount(destination);
}

int LiveGateway::connectionCount() const
{
    return d->hub.establishedCount();
}

// Cuts the links without a STOMP error, unlike sendErrorAndClose(). Each connection is told that
// its link is closed before the link is aborted.
void LiveGateway::dropAllConnections()
{
    qCInfo(lcLive) << "Dropping every live connection under" << d->prefix;
    d->forEachLink([](StompConnection *connection, StompLink *link) {
        connection->linkClosed();
        link->abortLink();
    });
}

void LiveGateway::setHeartbeatsStopped(bool stopped)
{
    d->hub.setHeartbeatsStopped(stopped);
}

// Fails each connection the hub knows with this message; the list is held in a local copy, as
// failing may change the hub's own.
void LiveGateway::sendErrorAndClose(const QString &message)
{
    const auto connections = d->hub.connections();
    for (StompConnection *c : connections)
        c->fail(message);
}

// Ends the live connections of one login. The loop does not stop at the first hit, because a user
// may have several open under the same session id.
void LiveGateway::closeSession(const QString &sessionId)
{
    // An empty id would match connections whose principal carries no session id.
    if (sessionId.isEmpty())
        return;
    const auto connections = d->hub.connections();
    for (StompConnection *c : connections) {
        // The principal is read only after the connection is known to be established.
        if (c->isEstablished() && c->principal().sessionId == sessionId)
            c->fail(QStringLiteral("Session ended"));
    }
}

void LiveGateway::setFirehose(const QString &destination, const QList<QByteArray> &bodies)
{
    d->hub.setFirehose(destination, bodies);
}

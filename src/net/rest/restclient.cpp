/*
 * Sends REST calls through a shared network manager and hands each outcome to the caller's
 * callback. The verb methods lead to sendPayload(), which builds the address, reads the token,
 * starts the request and ties the reply to finish(). finish() decodes the body, compares the token
 * sent with the one now in use, and may trigger the forced logout before it calls back. A request
 * whose address can't be built goes to failLocally() instead, so its caller is answered through
 * the same callback. The network manager is held by reference and must outlive the client.
 */
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#endif

Q_LOGGING_CATEGORY(lcApi, "API")

RestClient::RestClient(QNetworkAccessManager &network, TextProvider baseUrl, TextProvider token,
                       std::function<void()> forcedLogout, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_baseUrl(std::move(baseUrl))
    , m_token(std::move(token))
    , m_forcedLogout(std::move(forcedLogout))
{
}

RestClient::~RestClient()
{
    // Requests still under way end with the client; their callers hear nothing.
    const auto replies = findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    // sendPayload() makes each reply a child of the client, which is how they are found here.
    // abort() emits finished, so the disconnect has to come first or finish() and the callbacks
    // would run during destruction.
    for (QNetworkReply *reply : replies) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
}

void RestClient::get(const RestPath &path, QObject *context, Callback done)
{
    send("GET", path, {}, QJsonValue::Undefined, context, std::move(done));
}

void RestClient::get(const RestPath &path, const QueryParams &query, QObject *context, Callback done)
{
    send("GET", path, query, QJsonValue::Undefined, context, std::move(done));
}

void RestClient::post(const RestPath &path, const QJsonValue &body, QObject *context, Callback done)
{
    // A null body is sent as the text null, unlike an undefined one, which leaves out both the
    // body and its content type.
    send("POST", path, {}, body, context, std::move(done));
}

void RestClient::post(const RestPath &path, const QueryParams &query, const QJsonValue &body, QObject *context,
                      Callback done)
{
    send("POST", path, query, body, context, std::move(done));
}

void RestClient::postJson(const RestPath &path, const QByteArray &json, QObject *context, Callback done)
{
    // Skips send(), because parsing the text into a QJsonObject there would lose the member order.
    sendPayload("POST", path, {}, json, context, std::move(done));
}

void RestClient::put(const RestPath &path, const QJsonValue &body, QObject *context, Callback done)
{
    send("PUT", path, {}, body, context, std::move(done));
}

void RestClient::patch(const RestPath &path, const QJsonValue &body, QObject *context, Callback done)
{
    send("PATCH", path, {}, body, context, std::move(done));
}

void RestClient::del(const RestPath &path, QObject *context, Callback done)
{
    send("DELETE", path, {}, QJsonValue::Undefined, context, std::move(done));
}

void RestClient::del(const RestPath &path, const QueryParams &query, QObject *context, Callback done)
{
    send("DELETE", path, query, QJsonValue::Undefined, context, std::move(done));
}

bool RestClient::endsSession(int status, const QString &path)
{
    // The match may be anywhere in the path. A value placed by RestPath::format can't produce it,
    // since its slashes are encoded as %2F.
    return (status == 401 || status == 403) && !path.contains(QLatin1StringView("/auth/login")) &&
        !path.contains(QLatin1StringView("/public/"));
}

QUrl RestClient::requestUrl(const QString &baseUrl, const RestPath &path, const QueryParams &query, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QUrl();
    };
    if (baseUrl.trimmed().isEmpty())
        return fail(QStringLiteral("No broker selected"));
    if (!path.isValid())
        return fail(path.error());
    const QUrl base(baseUrl.trimmed());
    const QString scheme = base.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!base.isValid() || base.host().isEmpty() || !web)
        return fail(QStringLiteral("Invalid server address"));

    // The base loses its trailing slashes and the path its extra leading ones, so that exactly one
    // slash stands between them.
    QByteArray full = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
    while (full.endsWith('/'))
        full.chop(1);
    QByteArray relative = path.encoded();
    while (relative.startsWith("//"))
        relative.remove(0, 1);
    full += relative;
    // A fixed path may bring its own query: "/x?type=DEPOSIT" with a=1 becomes
    // "/x?type=DEPOSIT&a=1".
    if (!query.isEmpty())
        full += (relative.contains('?') ? '&' : '?') + query.encoded();
    // All parts are encoded by now, so strict mode refuses a malformed address instead of
    // repairing it.
    const QUrl url = QUrl::fromEncoded(full, QUrl::StrictMode);
    if (!url.isValid())
        return fail(QStringLiteral("Invalid request address"));
    return url;
}

void RestClient::failLocally(const QString &error, QObject *context, Callback done)
{
    // A null guard alone can't tell a destroyed context from one that was never given, hence the
    // extra flag. With no context the callback still runs.
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    // Queued, so `done` runs only after the calling method has returned, as it does for a real
    // answer. If the client is destroyed first, the call is dropped.
    QMetaObject::invokeMethod(
        this,
        [guard, hasContext, error, done = std::move(done)] {
            if (hasContext && !guard)
                return;
            RestResult result;
            result.errorString = error;
            if (done)
                done(result);
        },
        Qt::QueuedConnection);
}

void RestClient::send(const QByteArray &method, const RestPath &path, const QueryParams &query, const QJsonValue &body,
                      QObject *context, Callback done)
{
    std::optional<QByteArray> payload;
    if (!body.isUndefined()) {
        // QJsonDocument holds only an object or an array, so a scalar goes through a one-element
        // list: true becomes [true], and cutting both brackets leaves true.
        payload = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
            : body.isArray()      ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                  : QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    }
    sendPayload(method, path, query, payload, context, std::move(done));
}

void RestClient::sendPayload(const QByteArray &method, const RestPath &path, const QueryParams &query,
                             const std::optional<QByteArray> &payload, QObject *context, Callback done)
{
    QString error;
    const QUrl url = requestUrl(m_baseUrl ? m_baseUrl() : QString(), path, query, &error);
    if (!url.isValid()) {
        qCWarning(lcApi).noquote() << method << path.text() << "not sent:" << error;
        failLocally(error, context, std::move(done));
        return;
    }

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json, text/plain, */*");
    // Follow redirects only within the same server, so the token never travels elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Zero switches the transfer timeout off, so a slow answer is waited for.
    request.setTransferTimeout(0);
#if QT_CONFIG(ssl)
    QSslConfiguration tls = request.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
#endif
    // This copy also travels with the reply, so finish() can tell whether the session has changed
    // since the request was sent.
    const QString token = m_token ? m_token() : QString();
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    const bool hasBody = payload.has_value();
    const QByteArray bytes = payload.value_or(QByteArray());
    if (hasBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    // deleteResource() takes no body, so a DELETE with one goes out as a custom request, as does
    // PATCH.
    QNetworkReply *reply = nullptr;
    if (method == "GET")
        reply = m_network.get(request);
    else if (method == "DELETE" && !hasBody)
        reply = m_network.deleteResource(request);
    else if (method == "POST")
        reply = m_network.post(request, bytes);
    else if (method == "PUT")
        reply = m_network.put(request, bytes);
    else
        reply = m_network.sendCustomRequest(request, method, bytes);
    // The destructor relies on this parent to find requests still under way.
    reply->setParent(this);

    // The query is cut off so that a "/public/" inside it can't exempt a request from the session
    // rule; it also stays out of the log lines in finish().
    const QString pathText = path.text().section(QLatin1Char('?'), 0, 0);
    const QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, pathText, token, guard, hasContext, done = std::move(done)] {
                finish(reply, pathText, token, guard, hasContext, done);
            });
}

void RestClient::finish(QNetworkReply *reply, const QString &pathText, const QString &sentToken,
                        const QPointer<QObject> &context, bool hasContext, const Callback &done)
{
    // This runs inside the reply's own signal, so deletion has to wait for the event loop; the
    // reply is still read below.
    reply->deleteLater();

    RestResult result;
    // Without an HTTP answer, such as a refused connection, the attribute is invalid and the
    // status becomes 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    if (!bytes.trimmed().isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
        // fromJson() takes only an object or an array at the top level. Other text is tried again
        // inside brackets: 42 parses as [42] and yields 42, while 1,2 yields two elements and is
        // not taken.
        if (parseError.error == QJsonParseError::NoError)
            result.body = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        else if (const QJsonArray wrapped = QJsonDocument::fromJson("[" + bytes + "]").array(); wrapped.size() == 1)
            result.body = wrapped.first(); // a bare number or text
    }
    // Both tests are needed: a connection that breaks during the body can carry status 200
    // together with a network error.
    result.ok = result.status >= 200 && result.status < 300 && reply->error() == QNetworkReply::NoError;
    if (!result.ok) {
        result.errorString = result.answered() ? QStringLiteral("Request failed with status code %1").arg(result.status)
                                               : reply->errorString();
    }

    // A sign-out or another sign-in came between the request and its answer.
    result.sessionChanged = (m_token ? m_token() : QString()) != sentToken;
    // A rejection of an old token says nothing about the present one, so it is only logged. The
    // caller still gets the result, with sessionChanged set.
    if (endsSession(result.status, pathText) && result.sessionChanged) {
        qCInfo(lcApi).noquote() << QStringLiteral("%1 on %2 answers an earlier session; the current one stays")
                                       .arg(QString::number(result.status), pathText);
    } else if (endsSession(result.status, pathText)) {
        qCWarning(lcApi).noquote() << QStringLiteral("%1 Error on %2 - Session potentially invalid. Logging out...")
                                          .arg(QString::number(result.status), pathText);
        // Several open requests may be rejected together. The flag is set before the callback
        // runs, so neither a later answer nor a nested one starts a second logout.
        if (!m_forcedLogoutTriggered) {
            m_forcedLogoutTriggered = true;
            const QPointer<RestClient> self(this);
            if (m_forcedLogout)
                m_forcedLogout();
            // The client may be gone after the callback; in that case `done` is not called.
            if (!self)
                return;
        }
    }

    // Checked only after the session rule, so a rejected request can end the session even when the
    // view that sent it has closed.
    if (hasContext && !context)
        return;
    if (done)
        done(result);
}

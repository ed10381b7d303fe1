/*
 * Fetches one configured address over the network and reports each outcome as a FetchResult
 * through a callback. get asks isAllowed first: a refused address never reaches the network, and
 * an accepted one gets a request with its own time limit. Both branches answer later from the
 * event loop, and only while the context object still exists.
 */
#include "core/directoryfetch.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

DirectoryFetch::DirectoryFetch(QNetworkAccessManager &network, const QUrl &directoryUrl, int timeoutMs, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_directoryUrl(directoryUrl)
    , m_timeoutMs(timeoutMs)
{
}

static bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool DirectoryFetch::isAllowed(const QUrl &url) const
{
    if (!url.isValid() || !m_directoryUrl.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    const bool loopbackHttp = scheme == QLatin1String("http") && isLoopbackHost(url.host());
    if (!secure && !loopbackHttp)
        return false;
    // The default port is filled in on both sides, so an https address with :443 equals one
    // without a port. The path must match exactly, while the query is left out of the comparison.
    return scheme == m_directoryUrl.scheme().toLower() &&
        url.host().compare(m_directoryUrl.host(), Qt::CaseInsensitive) == 0 &&
        url.port(secure ? 443 : 80) == m_directoryUrl.port(secure ? 443 : 80) && url.path() == m_directoryUrl.path() &&
        url.userInfo().isEmpty();
}

void DirectoryFetch::get(const QUrl &url, QObject *context, std::function<void(const FetchResult &)> done)
{
    QPointer<QObject> guard(context);
    if (!isAllowed(url)) {
        FetchResult result;
        result.error = QStringLiteral("Address not allowed: %1").arg(url.toString(QUrl::RemoveQuery));
        // Queued so that a refusal, like a network answer, arrives after get has returned.
        QMetaObject::invokeMethod(
            this,
            [guard, done, result] {
                if (guard)
                    done(result);
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    // A redirect may not lead the fetch away from the one address it is allowed to reach.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_network.get(request);
    // The timer is a child of the reply and is deleted with it.
    auto *limit = new QTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(m_timeoutMs);
    connect(reply, &QNetworkReply::finished, this, [reply, limit, guard, done, timeoutMs = m_timeoutMs] {
        reply->deleteLater();
        // Must be read before stop(), which also makes the timer inactive. A fired single-shot
        // timer is no longer active, so a cancelled reply with an inactive timer means the time
        // limit ended it.
        const bool timedOut = !limit->isActive() && reply->error() == QNetworkReply::OperationCanceledError;
        limit->stop();
        FetchResult result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        if (timedOut) {
            result.error = QStringLiteral("No answer within %1 ms").arg(timeoutMs);
        } else if (reply->error() != QNetworkReply::NoError) {
            result.error = reply->errorString();
        } else if (result.status < 200 || result.status >= 300) {
            result.error = QStringLiteral("HTTP status %1").arg(result.status);
        } else {
            result.ok = true;
        }
        if (guard)
            done(result);
    });
}

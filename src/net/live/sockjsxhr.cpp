/*
 * Runs a SockJS session over HTTP POST requests, one receiving frames while others send messages.
 * Received bytes collect in m_lines, complete lines go to the client, and a successful answer is
 * followed by a new request on the same session URL. Outgoing messages wait in m_outbox while a
 * send is in flight, and its end starts the next. A null m_client means the transport is over, so
 * the reply handlers test it before going on.
 */
#include "net/live/sockjsxhr.h"

#include "net/live/sockjsclient.h"
#include "net/live/sockjsframe.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Replaces the last path segment: /live/1/abc/xhr with "xhr_send" gives /live/1/abc/xhr_send.
QUrl withSuffix(QUrl url, const QString &transport)
{
    QString path = url.path();
    path.truncate(path.lastIndexOf(QLatin1Char('/')) + 1);
    url.setPath(path + transport);
    return url;
}

QNetworkRequest xhrRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A redirect is not followed; its status is not 200, so it ends the transport like any other
    // failed answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
    return request;
}

// Disconnects before abort(), because abort() emits finished() and would otherwise run the
// receiver's handlers in the middle of the teardown.
void discard(QPointer<QNetworkReply> &reply, QObject *receiver)
{
    if (QNetworkReply *r = reply) {
        reply = nullptr;
        r->disconnect(receiver);
        r->abort();
        r->deleteLater();
    }
}

} // namespace

SockJsXhr::SockJsXhr(SockJsClient *client, Mode mode)
    : SockJsReceiver(client)
    , m_mode(mode)
{
}

SockJsXhr::~SockJsXhr()
{
    discard(m_receive, this);
    discard(m_sending, this);
}

void SockJsXhr::start(const QUrl &sessionUrl)
{
    m_sessionUrl = sessionUrl;
    startReceiving();
}

void SockJsXhr::startReceiving()
{
    m_lines.clear();
    m_linePos = 0;
    m_receivedAny = false;
    QNetworkReply *reply = m_client->network()->post(xhrRequest(m_sessionUrl), QByteArray());
    m_receive = reply;
    QObject::connect(reply, &QNetworkReply::readyRead, this, &SockJsXhr::receiverData);
    QObject::connect(reply, &QNetworkReply::finished, this, &SockJsXhr::receiverFinished);
}

// Hands every complete line to the client; false when the client stopped us meanwhile.
bool SockJsXhr::deliverLines()
{
    // m_client is tested again for each line, because handling a frame may stop this transport.
    while (m_client) {
        const qsizetype nl = m_lines.indexOf('\n', m_linePos);
        if (nl < 0)
            break;
        char *line = m_lines.data() + m_linePos;
        const qsizetype size = nl - m_linePos;
        // Advanced before the call, while consumed bytes are removed only after the loop, so the
        // buffer does not shift between lines. With "o\nh\npar" two frames go out, m_linePos
        // reaches 4 and "par" stays for the next data.
        m_linePos = nl + 1;
        if (size > 0)
            m_client->handleFrame(std::span<char>(line, size_t(size)));
    }
    if (!m_client)
        return false;
    if (m_linePos > 0) {
        m_lines.remove(0, m_linePos);
        m_linePos = 0;
    }
    return true;
}

void SockJsXhr::receiverData()
{
    QNetworkReply *reply = m_receive;
    if (!reply || !m_client)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return; // reported when the answer finishes
    const QByteArray data = reply->readAll();
    m_receivedAny = m_receivedAny || !data.isEmpty();
    m_lines.append(data);
    deliverLines();
}

void SockJsXhr::receiverFinished()
{
    QNetworkReply *reply = m_receive;
    if (!reply)
        return;
    // The reply stays usable below, since deleteLater() takes effect only back in the event loop.
    m_receive = nullptr;
    reply->deleteLater();
    if (!m_client)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        // Status 0 means that no HTTP answer arrived, so the network error is reported instead.
        ended(status ? QStringLiteral("HTTP %1 from %2").arg(status).arg(m_sessionUrl.path()) : reply->errorString());
        return;
    }
    m_lines.append(reply->readAll());
    m_receivedAny = m_receivedAny || !m_lines.isEmpty();
    // Asking again after an empty answer could turn into an endless run of requests, so it ends
    // the transport.
    if (!m_receivedAny) {
        ended(QStringLiteral("empty answer from %1").arg(m_sessionUrl.path()));
        return;
    }
    if (!m_lines.isEmpty() && !m_lines.endsWith('\n'))
        m_lines.append('\n'); // a polling answer may lack its final newline
    if (!deliverLines())
        return;
    // The server ended this answer (a poll, or a stream past its byte limit) with the session still open:
    // ask for the next frames on the same session.
    startReceiving();
}

void SockJsXhr::send(QByteArrayView message)
{
    m_outbox.append(message.toByteArray());
    flushSends();
}

void SockJsXhr::flushSends()
{
    // One request at a time keeps the messages in order; sendFinished() comes back here for those
    // queued meanwhile.
    if (m_sending || m_outbox.isEmpty() || !m_client)
        return;
    // Everything queued goes in one request, as one JSON array, in order.
    QByteArray body("[");
    for (qsizetype i = 0; i < m_outbox.size(); ++i) {
        const QByteArray one = encodeSockJsMessage(m_outbox.at(i));
        if (i)
            body.append(',');
        // Strips the brackets of the single array: ["a"] is 5 bytes, and the 3 from index 1 are
        // the quoted string.
        body.append(QByteArrayView(one).sliced(1, one.size() - 2));
    }
    body.append(']');
    m_outbox.clear();
    QNetworkReply *reply =
        m_client->network()->post(xhrRequest(withSuffix(m_sessionUrl, QStringLiteral("xhr_send"))), body);
    m_sending = reply;
    QObject::connect(reply, &QNetworkReply::finished, this, &SockJsXhr::sendFinished);
}

void SockJsXhr::sendFinished()
{
    QNetworkReply *reply = m_sending;
    if (!reply)
        return;
    m_sending = nullptr;
    reply->deleteLater();
    if (!m_client)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || (status != 200 && status != 204)) {
        ended(QStringLiteral("send failed: %1")
                  .arg(status ? QStringLiteral("HTTP %1").arg(status) : reply->errorString()));
        return;
    }
    flushSends();
}

void SockJsXhr::ended(const QString &reason)
{
    // Cleared before the call, so the end is reported once even if the client calls back into this
    // object.
    if (SockJsClient *client = std::exchange(m_client, nullptr))
        client->handleReceiverEnded(reason);
}

void SockJsXhr::stop(bool graceful)
{
    Q_UNUSED(graceful);
    m_client = nullptr;
    discard(m_receive, this);
    discard(m_sending, this);
    // Deferred because stop() may be called by the client from within deliverLines().
    deleteLater();
}

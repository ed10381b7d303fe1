/*
 * Copies a Qt server request into a plain value that can be kept after the server is done with the
 * original. fromServerRequest does the whole conversion, and header() relies on the lower-case
 * names it stores. The query stays as parsed and is decoded when queryValue reads from it.
 */
#include "http/httprequest.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QUrl>

namespace {
QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    case QHttpServerRequest::Method::Connect:
        return QStringLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace:
        return QStringLiteral("TRACE");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

QString plainAddress(const QHostAddress &address)
{
    // A dual-stack socket reports an IPv4 peer as an IPv6 address with the ::ffff: prefix. Writing
    // it in dotted form gives the same peer one spelling on either kind of socket.
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4).toString();
    return address.toString();
}
} // namespace

QString HttpRequest::queryValue(const QString &name) const
{
    // Gives the first value when a name is repeated and an empty text when it is absent, so
    // hasQuery is needed to tell absent from empty. A "+" stays a plus sign.
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

HttpRequest HttpRequest::fromServerRequest(const QHttpServerRequest &request)
{
    HttpRequest copy;
    copy.method = methodName(request.method());
    copy.path = request.url().path(QUrl::FullyDecoded);
    copy.query = request.query();
    // When a header name occurs more than once, the last value replaces the earlier ones.
    for (const auto &[name, value] : request.headers())
        copy.headers.insert(name.toLower(), value);
    copy.body = request.body();
    copy.remoteAddress = plainAddress(request.remoteAddress());
    return copy;
}

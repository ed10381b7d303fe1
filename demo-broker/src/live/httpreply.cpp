/*
 * Builds HTTP/1.1 answers as bytes and writes them directly to a socket. HttpRequestInfo::from()
 * first picks out the request headers that shape the answer; head() turns them into CORS, cookie
 * and connection headers. send() joins head and body for complete answers, and the no-cache and
 * preflight variants go through it with extra headers. For a streamed body, head() is used with a
 * negative length, followed by chunk() pieces.
 */
#include "live/httpreply.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QLocale>
#include <QTcpSocket>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Takes the first JSESSIONID pair, so "a=1; JSESSIONID=abc" gives "abc"; the prefix is 11
// characters long. Without one the result is empty, and head() falls back to a fixed value.
QByteArray cookieValue(const QByteArray &cookieHeader)
{
    for (const QByteArray &part : cookieHeader.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.startsWith("JSESSIONID="))
            return p.mid(11);
    }
    return {};
}

} // namespace

HttpRequestInfo HttpRequestInfo::from(const QHttpServerRequest &request)
{
    HttpRequestInfo info;
    for (const auto &h : request.headers()) {
        // Header names are case-insensitive in HTTP, so they are lowered before comparing.
        const QByteArray name = h.first.toLower();
        if (name == "origin")
            info.origin = h.second;
        else if (name == "cookie")
            info.jsessionId = cookieValue(h.second);
        else if (name == "access-control-request-headers")
            info.requestedHeaders = h.second;
        else if (name == "connection")
            info.closeAfter = h.second.toLower().contains("close");
    }
    return info;
}

namespace HttpReply {

QByteArray head(int status, const QByteArray &contentType, qint64 contentLength, const HttpRequestInfo &info,
                Cookie cookie, const Headers &extra)
{
    QByteArray out;
    out.reserve(512);
    out.append("HTTP/1.1 ").append(QByteArray::number(status)).append(' ').append(reasonPhrase(status)).append("\r\n");
    if (!contentType.isEmpty())
        out.append("Content-Type: ").append(contentType).append("\r\n");
    if (status == 204)
        ; // no body, and no length either
    else if (contentLength >= 0)
        out.append("Content-Length: ").append(QByteArray::number(contentLength)).append("\r\n");
    else
        out.append("Transfer-Encoding: chunked\r\n");
    const bool realOrigin = !info.origin.isEmpty() && info.origin != "null";
    out.append("Access-Control-Allow-Origin: ").append(realOrigin ? info.origin : QByteArray("*")).append("\r\n");
    out.append("Access-Control-Allow-Credentials: true\r\n");
    // The allowed origin differs between requests, so caches must keep answers apart by Origin.
    out.append("Vary: Origin\r\n");
    if (cookie == Cookie::Yes) {
        const QByteArray value = info.jsessionId.isEmpty() ? QByteArray("dummy") : info.jsessionId;
        out.append("Set-Cookie: JSESSIONID=").append(value).append("; Path=/\r\n");
    }
    for (const auto &h : extra)
        out.append(h.first).append(": ").append(h.second).append("\r\n");
    if (info.closeAfter)
        out.append("Connection: close\r\n");
    // The blank line ends the headers; extra headers must be added before it.
    out.append("\r\n");
    return out;
}

void send(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body,
          const HttpRequestInfo &info, Cookie cookie, const Headers &extra)
{
    // The client may have gone by the time an answer is ready; the answer is then dropped
    // silently.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // With status 204 the head carries no length, so the body must be empty or its bytes would be
    // read as the next answer.
    socket->write(head(status, contentType, body.size(), info, cookie, extra) + body);
    if (info.closeAfter)
        socket->disconnectFromHost();
}

void sendNoCacheBody(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body,
                     const HttpRequestInfo &info, Cookie cookie)
{
    send(socket, status, contentType, body, info, cookie, {{"Cache-Control", noCache}});
}

void sendPreflight(QTcpSocket *socket, const QByteArray &methods, const HttpRequestInfo &info)
{
    const QByteArray expires =
        QLocale::c().toString(QDateTime::currentDateTimeUtc().addYears(1), u"ddd, dd MMM yyyy hh:mm:ss").toLatin1() +
        " GMT";
    Headers extra = {{"Cache-Control", "public, max-age=31536000"},
                     {"Expires", expires},
                     {"Access-Control-Max-Age", "31536000"},
                     {"Access-Control-Allow-Methods", methods}};
    // Whatever headers the browser asked for are allowed by echoing the list back.
    if (!info.requestedHeaders.isEmpty())
        extra.append({"Access-Control-Allow-Headers", info.requestedHeaders});
    send(socket, 204, {}, {}, info, Cookie::Yes, extra);
}

// The size line is hexadecimal: 26 bytes give "1a", then the data, each followed by a line break.
// Empty data would give the same bytes as lastChunk and end the body.
QByteArray chunk(QByteArrayView data)
{
    QByteArray out = QByteArray::number(data.size(), 16);
    out.reserve(out.size() + data.size() + 4);
    out.append("\r\n").append(data.data(), data.size()).append("\r\n");
    return out;
}

} // namespace HttpReply

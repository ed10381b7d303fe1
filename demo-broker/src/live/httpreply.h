#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

class QHttpServerRequest;
class QTcpSocket;

/// What a SockJS answer echoes from its request (CORS origin, session cookie, requested headers).
struct HttpRequestInfo
{
    QByteArray origin;
    QByteArray jsessionId;
    QByteArray requestedHeaders;
    bool closeAfter = false;

    static HttpRequestInfo from(const QHttpServerRequest &request);
};

/// Raw HTTP/1.1 answers written straight to the connection, so that responses can stream.
namespace HttpReply {

enum class Cookie { No, Yes };
using Headers = QList<QPair<QByteArray, QByteArray>>;

/// Status line and headers; a negative content length means a chunked body follows.
QByteArray head(int status, const QByteArray &contentType, qint64 contentLength, const HttpRequestInfo &info,
                Cookie cookie, const Headers &extra = {});

/// A complete answer; closes the connection afterwards when the request asked for that.
void send(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body,
          const HttpRequestInfo &info, Cookie cookie = Cookie::No, const Headers &extra = {});
void sendNoCacheBody(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body,
                     const HttpRequestInfo &info, Cookie cookie);
/// 204 answer to a CORS preflight for these methods.
void sendPreflight(QTcpSocket *socket, const QByteArray &methods, const HttpRequestInfo &info);

QByteArray chunk(QByteArrayView data);
inline constexpr QByteArrayView lastChunk = "0\r\n\r\n";

inline const QByteArray noCache = "no-store, no-cache, no-transform, must-revalidate, max-age=0";

} // namespace HttpReply

#include "net/live/sockjswebsocket.h"

#include "net/live/sockjsclient.h"
#include "net/live/sockjsframe.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTimer>

SockJsWebSocket::SockJsWebSocket(SockJsClient *client)
    : SockJsReceiver(client)
    , m_socket(this)
{
}

SockJsWebSocket::~SockJsWebSocket() = default;

QUrl SockJsWebSocket::webSocketUrl(const QUrl &httpUrl)
{
    QUrl url = httpUrl;
    url.setScheme(httpUrl.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    return url;
}

void SockJsWebSocket::start(const QUrl &sessionUrl)
{
    WebSocketClient::Headers headers;
    // The HTTP transports keep the session cookie in the jar; the WebSocket handshake carries it too.
    if (QNetworkCookieJar *jar = m_client->network()->cookieJar()) {
        const QList<QNetworkCookie> cookies = jar->cookiesForUrl(sessionUrl);
        if (!cookies.isEmpty()) {
            QByteArray header;
            for (const QNetworkCookie &cookie : cookies) {
                if (!header.isEmpty())
                    header.append("; ");
                header.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
            }
            headers.append({"Cookie", header});
        }
    }
    m_socket.open(webSocketUrl(sessionUrl), headers);
}

void SockJsWebSocket::webSocketOpened()
{
    // The SockJS session opens with the server's "o" frame, not with the WebSocket.
}

void SockJsWebSocket::webSocketActivity()
{
    // A WebSocket ping is a sign of life too: some servers send pings instead of "h" frames.
    if (m_client)
        m_client->handleActivity();
}

void SockJsWebSocket::webSocketMessage(std::span<char> message)
{
    if (m_client)
        m_client->handleFrame(message);
}

void SockJsWebSocket::webSocketClosed(int code, const QString &reason)
{
    if (SockJsClient *client = std::exchange(m_client, nullptr))
        client->handleReceiverEnded(QStringLiteral("WebSocket closed (%1 %2)").arg(code).arg(reason));
}

void SockJsWebSocket::send(QByteArrayView message)
{
    if (!m_stopped)
        m_socket.sendText(encodeSockJsMessage(message));
}

void SockJsWebSocket::stop(bool graceful)
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_client = nullptr;
    if (graceful) {
        setParent(nullptr); // lives on by itself until the goodbye has left
        m_socket.close(1000);
        QTimer::singleShot(1000, this, &QObject::deleteLater); // time for the goodbye to leave
    } else {
        m_socket.abort();
        deleteLater();
    }
}

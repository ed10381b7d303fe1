/*
 * Routes accepted WebSockets to handlers by URL path. Gateways get a server's single dispatcher
 * from of() and register through add(); onNewConnection() then drains the server's queue and moves
 * each socket into the matching handler, or aborts it when none matches.
 */
#include "live/websocketdispatcher.h"

#include <QHttpServer>
#include <QWebSocket>

WebSocketDispatcher *WebSocketDispatcher::of(QHttpServer *server)
{
    if (auto *existing = server->findChild<WebSocketDispatcher *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WebSocketDispatcher(server);
}

WebSocketDispatcher::WebSocketDispatcher(QHttpServer *server)
    : QObject(server)
    , m_server(server)
{
    connect(server, &QHttpServer::newWebSocketConnection, this, &WebSocketDispatcher::onNewConnection);
}

void WebSocketDispatcher::add(const QString &prefix, QObject *owner, Handler handler)
{
    m_entries.append({prefix, owner, std::move(handler)});
}

void WebSocketDispatcher::onNewConnection()
{
    while (m_server->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_server->nextPendingWebSocketConnection();
        if (!socket)
            return;
        const QString path = socket->requestUrl().path();
        Entry *target = nullptr;
        for (Entry &e : m_entries) {
            // The added slash makes "/live" match "/live/x" but not "/liveness". Entries whose
            // owner was destroyed are skipped, and the last match wins.
            if (e.owner && path.startsWith(e.prefix + QLatin1Char('/')))
                target = &e;
        }
        if (target) {
            target->handler(std::move(socket));
        } else {
            socket->abort();
            socket.release()->deleteLater();
        }
    }
}

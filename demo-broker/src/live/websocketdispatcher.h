#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QHttpServer;
class QWebSocket;

/// Hands each WebSocket the HTTP server accepted to the gateway registered for its path prefix, so that
/// several gateways can share one server (the server offers only one queue of accepted sockets).
class WebSocketDispatcher : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(std::unique_ptr<QWebSocket>)>;

    /// The server's dispatcher, created as a child of the server on first use.
    static WebSocketDispatcher *of(QHttpServer *server);

    void add(const QString &prefix, QObject *owner, Handler handler);

private:
    explicit WebSocketDispatcher(QHttpServer *server);
    void onNewConnection();

    struct Entry
    {
        QString prefix;
        QPointer<QObject> owner;
        Handler handler;
    };
    QHttpServer *m_server;
    QList<Entry> m_entries;
};

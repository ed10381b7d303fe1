#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QUrl>

class SockJsClient;

/// One SockJS transport of a session: carries frames from the server to the client and sends to the server.
class SockJsReceiver : public QObject
{
    Q_OBJECT
public:
    /// A child of the client's object, so it never outlives the session by accident.
    explicit SockJsReceiver(SockJsClient *client);

    virtual void start(const QUrl &sessionUrl) = 0;
    /// Sends one message (the transport wraps it in a JSON array).
    virtual void send(QByteArrayView message) = 0;
    /// Reports nothing more to the client and releases the network; deletes itself afterwards.
    virtual void stop(bool graceful) = 0;

protected:
    SockJsClient *m_client;
};

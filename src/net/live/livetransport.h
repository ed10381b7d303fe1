#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QUrl>

/// Receives what a live transport reports, in order, on the thread that owns it.
class LiveTransportSink
{
public:
    /// The session is open: sends are carried from now on.
    virtual void transportOpened() = 0;
    /// Any frame arrived from the server (heart-beats included): the peer is alive.
    virtual void transportActivity() = 0;
    /// One message from the server, as raw bytes (a piece of the STOMP stream). Valid during the call only.
    virtual void transportMessage(QByteArrayView message) = 0;
    /// The session ended (or could not be opened). Nothing is reported after this.
    virtual void transportClosed(int code, const QString &reason) = 0;

protected:
    ~LiveTransportSink() = default;
};

/// A message channel to the server that carries the STOMP bytes (SockJS in production, a fake in tests).
class LiveTransport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~LiveTransport() override = default;

    void setSink(LiveTransportSink *sink) { m_sink = sink; }

    /// Starts the session at the endpoint (for SockJS the http(s) base address).
    virtual void open(const QUrl &endpoint) = 0;
    /// Sends one message; dropped when the session is not open.
    virtual void send(const QByteArray &message) = 0;
    /// Ends the session without reporting anything more to the sink; the object deletes itself
    /// once the network is released. `graceful` lets a WebSocket say goodbye first.
    virtual void shutdown(bool graceful) = 0;
    /// The transport in use ("websocket", "xhr_streaming", "xhr"), empty before one was chosen.
    virtual QString transportName() const = 0;

protected:
    LiveTransportSink *sink() const { return m_sink; }

private:
    LiveTransportSink *m_sink = nullptr;
};

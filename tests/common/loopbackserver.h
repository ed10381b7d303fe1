/*
 * Collects each connection's bytes until a request is complete, records it, asks the handler for a
 * response and writes that at once or from a timer. All of it runs on signals in the creating
 * thread, so a test has to keep events turning, for instance while it waits for the counts to
 * change.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests: answers each request through a handler, optionally after a
// delay, and records what it received. One request per connection ("Connection: close").

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>

struct LoopbackRequest
{
    QByteArray method;
    QByteArray target;                     // path with query, as sent
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    // For the target "/api/x?a=1" path() gives "/api/x" and query() gives "a=1"; without a
    // question mark the path is the whole target.
    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    QByteArray query() const { return target.indexOf('?') < 0 ? QByteArray() : target.mid(target.indexOf('?') + 1); }
};

struct LoopbackResponse
{
    int status = 200;
    QByteArray body;
    int delayMs = 0;
    QByteArray contentType = "application/json";
};

class LoopbackServer
{
public:
    using Handler = std::function<LoopbackResponse(const LoopbackRequest &)>;

    LoopbackServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    /// Answers every request with `body` and `status`.
    void answer(const QByteArray &body, int status = 200, int delayMs = 0)
    {
        m_handler = [=](const LoopbackRequest &) { return LoopbackResponse{status, body, delayMs}; };
    }

    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path)); }
    QList<LoopbackRequest> requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    /// Answers written so far (delayed answers count once written).
    int answeredCount() const { return m_answered; }

private:
    void accept(QTcpSocket *socket)
    {
        // Shared with the read slot, which needs the bytes of earlier reads after accept() has
        // returned.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            LoopbackRequest request;
            // Splitting at '\n' leaves a '\r' on each line; the trimmed() calls remove it.
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // A missing length counts as 0. The 4 is the blank line's "\r\n\r\n": with headerEnd
            // 100 and length 20 the request is complete at 124 bytes.
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            if (buffer->size() < headerEnd + 4 + length)
                return;
            request.body = buffer->mid(headerEnd + 4, length);
            buffer->clear();
            // Recorded before the handler runs, so a delayed answer shows in requestCount()
            // earlier than in answeredCount().
            m_requests.append(request);
            const LoopbackResponse response = m_handler ? m_handler(request) : LoopbackResponse{404, {}};
            // The client may hang up during the delay. The guard turns null once the socket is
            // deleted, and the socket as timer context cancels the pending call.
            QPointer<QTcpSocket> guard(socket);
            auto send = [this, guard, response] {
                if (!guard)
                    return;
                ++m_answered;
                QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
                out += "Content-Type: " + response.contentType + "\r\n";
                out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
                out += "Connection: close\r\n\r\n" + response.body;
                guard->write(out);
                // Closes only after the pending bytes are written, so the response is not cut
                // short.
                guard->disconnectFromHost();
            };
            if (response.delayMs > 0)
                QTimer::singleShot(response.delayMs, socket, send);
            else
                send();
        });
    }

    QTcpServer m_server;
    Handler m_handler;
    QList<LoopbackRequest> m_requests;
    int m_answered = 0;
};

// The WebSocket client under the SockJS WebSocket transport: frame headers, masking, and a loopback run
// against Qt's own WebSocket server (pings, fragmented and large messages, close handshake).
#include "net/live/websocketclient.h"
#include "net/live/websocketframe.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

// Checks the WebSocket client in two layers. The header parser, the masking encoder and the accept
// key are called directly with fixed bytes, without a socket. WebSocketClient is then run over
// loopback TCP, against QWebSocketServer for a full session and against a bare QTcpServer for a
// refused handshake. In those runs a Recorder turns the client's callbacks into signals and stored
// values, and client and peer share one thread, so progress is made only while a wait runs the
// event loop.
Q_DECLARE_METATYPE(WebSocketParseStatus)

namespace {

// Keeps NUL bytes inside the literal, which the binary headers below are full of, and drops the
// terminator.
template <size_t N>
QByteArray B(const char (&s)[N])
{
    return QByteArray(s, qsizetype(N - 1));
}

/// Records what the client reports.
class Recorder : public QObject, public WebSocketHandler
{
    Q_OBJECT
public:
    // Passed on as a signal so that a QSignalSpy can wait for it.
    void webSocketOpened() override { Q_EMIT opened(); }
    void webSocketActivity() override { ++activity; }
    void webSocketMessage(std::span<char> message) override
    {
        // Copies the bytes out of the client's span, so recorded messages stay valid after the
        // callback returns.
        messages.append(QByteArray(message.data(), qsizetype(message.size())));
        Q_EMIT message_();
    }
    void webSocketClosed(int c, const QString &r) override
    {
        // Stored before the signal goes out, so whoever wakes on closed() already sees the code
        // and reason.
        code = c;
        reason = r;
        Q_EMIT closed();
    }

    int activity = 0;
    QList<QByteArray> messages;
    int code = 0;
    QString reason;

Q_SIGNALS:
    void opened();
    void message_();
    void closed();
};

} // namespace

class TestSockJsWebSocket : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headers_data();
    void headers();
    void maskedEncoding();
    void acceptKey();
    void loopback();
    void refusedHandshake();
};

// For NeedMore and Error rows the last four columns are only fillers; headers() returns before
// comparing them.
void TestSockJsWebSocket::headers_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<WebSocketParseStatus>("status");
    QTest::addColumn<int>("opcode");
    QTest::addColumn<bool>("fin");
    QTest::addColumn<qulonglong>("length");
    QTest::addColumn<int>("headerSize");

    const auto F = WebSocketParseStatus::Frame;
    const auto E = WebSocketParseStatus::Error;
    const auto M = WebSocketParseStatus::NeedMore;
    // 0x81 is the FIN bit plus opcode 1, and 0x05 is the length itself, so the header takes two
    // bytes.
    QTest::newRow("short text") << B("\x81\x05hello") << F << 1 << true << 5ull << 2;
    // Length 0x7e (126) means that the next two bytes hold the real one, high byte first: 0x0100 =
    // 256. No payload follows, yet the status is Frame, since only the header has to be complete.
    QTest::newRow("16-bit length") << B("\x82\x7e\x01\x00") << F << 2 << true << 256ull << 4;
    // Length 0x7f (127) means eight length bytes follow: 0x10000 = 65536, and 2 + 8 = 10 header
    // bytes.
    QTest::newRow("64-bit length") << B("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00") << F << 1 << true << 65536ull << 10;
    // FIN is clear in 0x01. The literal is split because "\x03abc" would be read as one long hex
    // escape.
    QTest::newRow("fragment start") << B("\x01\x03"
                                         "abc")
                                    << F << 1 << false << 3ull << 2;
    QTest::newRow("ping") << B("\x89\x00") << F << 9 << true << 0ull << 2;
    QTest::newRow("one byte") << B("\x81") << M << 0 << false << 0ull << 0;
    QTest::newRow("half a 16-bit length") << B("\x81\x7e\x01") << M << 0 << false << 0ull << 0;
    // 0x85 is the mask bit plus length 5; a client must refuse masked frames from a server.
    QTest::newRow("masked from server") << B("\x81\x85\x00\x00\x00\x00hello") << E << 0 << false << 0ull << 0;
    QTest::newRow("reserved bit") << B("\xc1\x00") << E << 0 << false << 0ull << 0;
    QTest::newRow("unknown opcode") << B("\x83\x00") << E << 0 << false << 0ull << 0;
    // Control frames must not be fragmented, and 0x09 is a ping without FIN.
    QTest::newRow("fragmented ping") << B("\x09\x00") << E << 0 << false << 0ull << 0;
    // The length is 0x0080 = 128, above the 125 bytes allowed for a control frame.
    QTest::newRow("long ping") << B("\x89\x7e\x00\x80") << E << 0 << false << 0ull << 0;
    // A length of 5 fits the short form, so the longer encoding is refused.
    QTest::newRow("non-minimal 16-bit") << B("\x81\x7e\x00\x05") << E << 0 << false << 0ull << 0;
    // The top bit of a 64-bit length must be zero.
    QTest::newRow("huge 64-bit") << B("\x81\x7f\x80\x00\x00\x00\x00\x00\x00\x00") << E << 0 << false << 0ull << 0;
}

void TestSockJsWebSocket::headers()
{
    QFETCH(QByteArray, data);
    QFETCH(WebSocketParseStatus, status);
    WebSocketFrameHeader h;
    const char *error = nullptr;
    QCOMPARE(parseWebSocketFrameHeader(data, h, &error), status);
    // An Error result has to come with a message, not just the status.
    if (status == WebSocketParseStatus::Error)
        QVERIFY(error);
    if (status != WebSocketParseStatus::Frame)
        return;
    QTEST(h.opcode, "opcode");
    QTEST(h.fin, "fin");
    QTEST(qulonglong(h.payloadLength), "length");
    QTEST(int(h.headerSize), "headerSize");
}

// Payload byte i is XORed with key byte i % 4, the key's high byte first: 'H' 0x48 ^ 0x37 = 0x7f,
// and the fifth byte starts the key again, 'o' 0x6f ^ 0x37 = 0x58.
void TestSockJsWebSocket::maskedEncoding()
{
    // RFC 6455 5.7: a masked "Hello".
    QCOMPARE(encodeWebSocketFrame(WebSocketOpcode::Text, "Hello", 0x37fa213d),
             B("\x81\x85\x37\xfa\x21\x3d\x7f\x9f\x4d\x51\x58"));
    const QByteArray big = encodeWebSocketFrame(WebSocketOpcode::Binary, QByteArray(70000, 'x'), 1);
    // 70000 does not fit in 16 bits, so the overhead is 2 base bytes, 8 length bytes and 4 key
    // bytes.
    QCOMPARE(big.size(), 70000 + 14);
    QCOMPARE(uchar(big[1]), uchar(0x80 | 127));
}

void TestSockJsWebSocket::acceptKey()
{
    // RFC 6455 1.3.
    QCOMPARE(webSocketAcceptFor("dGhlIHNhbXBsZSBub25jZQ=="), QByteArray("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
}

void TestSockJsWebSocket::loopback()
{
    QWebSocketServer server(QStringLiteral("peer"), QWebSocketServer::NonSecureMode);
    // Port 0 lets the system pick a free port; serverPort() gives it to the URL below.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QWebSocket *peer = nullptr;
    QByteArray cookie;
    QObject::connect(&server, &QWebSocketServer::newConnection, this, [&] {
        peer = server.nextPendingConnection();
        cookie = peer->request().rawHeader("Cookie");
    });

    // Declared before the client, which holds a pointer to it, so it is destroyed after the
    // client.
    Recorder rec;
    WebSocketClient client(&rec);
    QSignalSpy opened(&rec, &Recorder::opened);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/demo1/ws/000/abc/websocket").arg(server.serverPort())),
                {{"Cookie", "JSESSIONID=s1"}});
    QVERIFY(opened.wait(5000));
    // The client's opened signal may come before the server's newConnection handler has set peer,
    // so this is waited for separately.
    QTRY_VERIFY(peer);
    QCOMPARE(cookie, QByteArray("JSESSIONID=s1"));
    QSignalSpy received(peer, &QWebSocket::textMessageReceived);

    // Text both ways, multibyte intact.
    client.sendText("a[\"\xe2\x82\xb9\"]");
    QVERIFY(received.wait(5000));
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("a[\"₹\"]"));
    // "o" comes through as plain text: this client does not interpret SockJS frames.
    peer->sendTextMessage(QStringLiteral("o"));
    QTRY_COMPARE(rec.messages.size(), 1);
    QCOMPARE(rec.messages[0], QByteArray("o"));

    // A ping is a sign of life, answered by a pong.
    QSignalSpy pong(peer, &QWebSocket::pong);
    const int before = rec.activity;
    peer->ping("are you there");
    QVERIFY(pong.wait(5000));
    // Argument 0 of QWebSocket::pong is the elapsed time, argument 1 the payload.
    QCOMPARE(pong.at(0).at(1).toByteArray(), QByteArray("are you there"));
    QVERIFY(rec.activity > before);

    // A message larger than the server's frame size arrives in fragments and comes out whole.
    peer->setOutgoingFrameSize(1000);
    const QByteArray large(5000, 'z');
    peer->sendTextMessage(QString::fromLatin1(large));
    QTRY_COMPARE(rec.messages.size(), 2);
    QCOMPARE(rec.messages[1], large);

    // Many messages in one burst.
    for (int i = 0; i < 200; ++i)
        peer->sendTextMessage(QStringLiteral("m%1").arg(i));
    // Two earlier messages plus the 200 of the burst.
    QTRY_COMPARE(rec.messages.size(), 202);
    QCOMPARE(rec.messages.last(), QByteArray("m199"));

    // The server closes: code and reason are reported once.
    QSignalSpy closed(&rec, &Recorder::closed);
    peer->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("bye"));
    QVERIFY(closed.wait(5000));
    QCOMPARE(rec.code, 1001);
    QCOMPARE(rec.reason, QStringLiteral("bye"));
    // Keeps the event loop running a little longer, so that a second close report would show up in
    // the count.
    QTest::qWait(50);
    QCOMPARE(closed.size(), 1);
}

void TestSockJsWebSocket::refusedHandshake()
{
    // A plain HTTP server that answers 404: the client reports a close, not an open.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // Answers as soon as any request bytes arrive, without parsing them.
    QObject::connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        });
    });
    Recorder rec;
    WebSocketClient client(&rec);
    QSignalSpy closed(&rec, &Recorder::closed);
    QSignalSpy opened(&rec, &Recorder::opened);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/x").arg(server.serverPort())));
    QVERIFY(closed.wait(5000));
    QCOMPARE(opened.size(), 0);
    // The HTTP status must reach the caller in the reason text.
    QVERIFY(rec.reason.contains(QStringLiteral("404")));
}

QTEST_GUILESS_MAIN(TestSockJsWebSocket)
#include "tst_sockjswebsocket.moc"

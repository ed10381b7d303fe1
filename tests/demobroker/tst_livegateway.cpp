// The live channel server end to end: SockJS (WebSocket, xhr-streaming, xhr-polling) and raw WebSocket
// clients against an in-process HTTP server, with a fake token check.
#include "live/livegateway.h"

#include "livegateway_client.h"

#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>
#include <QtTest>

using namespace livetest;

namespace {

// Runs a LiveGateway on a local HTTP server in the test's own process and checks both ends: the
// frames a LiveClient receives, and the gateway's counts of connections and subscribers. A test
// calls start() first, which sets the port, then usually connectedClient(), which opens a
// transport and logs in; after that it subscribes, publishes and compares. Server and clients
// share one event loop, so a result that has to cross the connection is waited for with the QTRY
// macros. This check knows two tokens, a client with id 7 and a staff user with id 1, and refuses
// the rest.
std::optional<LivePrincipal> fakeAuthenticate(const QString &token)
{
    // The clients send "Bearer client-7", but the comparison is with the bare token, the scheme
    // having been taken off before. The session id "sid-7" is the one errorAndCloseControl()
    // closes.
    if (token == QLatin1String("client-7"))
        return LivePrincipal{7, QStringLiteral("client1"), true, QStringLiteral("sid-7")};
    if (token == QLatin1String("staff-1"))
        return LivePrincipal{1, QStringLiteral("admin"), false, QStringLiteral("sid-1")};
    return std::nullopt;
}

} // namespace

// The server and gateway are made afresh for each row of each test, so rows do not see each
// other's sessions or subscriptions.
class TestLiveGateway : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void infoAnswersLikeSockJs();
    void preflightAndBadUrls_data();
    void preflightAndBadUrls();
    void connectSubscribeReceiveDisconnect_data();
    void connectSubscribeReceiveDisconnect();
    void badTokenGetsErrorThenClose_data();
    void badTokenGetsErrorThenClose();
    void subscribeAuthorisation_data();
    void subscribeAuthorisation();
    void subscribeRuleAndAudience();
    void framesSplitAndBatchedOnInput();
    void unsubscribeStopsDeliveries();
    void heartbeatAnswer_data();
    void heartbeatAnswer();
    void stompHeartbeatsFlowAndSilentClientIsDropped();
    void sockJsHeartbeats_data();
    void sockJsHeartbeats();
    void streamingResponseEndsAtLimitAndClientReopens();
    void secondReceiverIsTurnedAway();
    void httpSessionEndsAfterDisconnectDelay();
    void xhrSendToUnknownSessionOrBrokenJson_data();
    void xhrSendToUnknownSessionOrBrokenJson();
    void dropAllConnections_data();
    void dropAllConnections();
    void errorAndCloseControl_data();
    void errorAndCloseControl();
    void firehoseBatchesFramesPerMessage_data();
    void firehoseBatchesFramesPerMessage();

private:
    // Has to come before connectedClient() and before a URL is built, as both read the port it
    // sets.
    void start(LiveOptions options = {});
    std::unique_ptr<LiveClient> connectedClient(Transport transport, const QByteArray &token = "Bearer client-7");
    static void addTransportColumn();

    std::unique_ptr<QHttpServer> m_server;
    // Built with a plain pointer to the server and declared after it, so that it is destroyed
    // first.
    std::unique_ptr<LiveGateway> m_gateway;
    quint16 m_port = 0;
    QNetworkAccessManager m_nam;
};

void TestLiveGateway::start(LiveOptions options)
{
    m_server = std::make_unique<QHttpServer>();
    // The options reach the gateway here, at construction, which is why a test that needs a short
    // heart-beat or a small limit fills them in before calling start().
    m_gateway = std::make_unique<LiveGateway>(m_server.get(), QStringLiteral("/demo1/ws"), options, fakeAuthenticate);
    // The REST side's catch-all comes after the gateway's routes.
    m_server->route(QStringLiteral("/<arg>"), [](const QUrl &) { return QStringLiteral("rest"); });
    // Port 0 lets the system choose a free one, so test runs side by side do not collide. The
    // result is the port chosen, or 0 if listening failed.
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    QVERIFY(m_port != 0);
}

void TestLiveGateway::cleanup()
{
    // Runs after each test function and each data row. The gateway goes first because it was given
    // a pointer to the server.
    m_gateway.reset();
    m_server.reset();
}

void TestLiveGateway::addTransportColumn()
{
    // The transport travels as an int, which the tests cast back to Transport.
    QTest::addColumn<int>("transport");
}

std::unique_ptr<LiveClient> TestLiveGateway::connectedClient(Transport transport, const QByteArray &token)
{
    auto client = std::make_unique<LiveClient>(transport, m_port);
    client->open();
    // On failure the QTRY macros return without a value, which a function that returns a pointer
    // cannot do, so they are wrapped in a lambda. A timeout is recorded as a test failure, and the
    // client is still handed back.
    [&] { QTRY_VERIFY(client->ready()); }();
    client->connectStomp(token);
    // Either answer ends the wait, so the same helper serves logins that must be refused; the
    // caller checks which of the two came.
    [&] { QTRY_COMPARE(client->count("CONNECTED") + client->count("ERROR"), 1); }();
    return client;
}

void TestLiveGateway::infoAnswersLikeSockJs()
{
    start();
    // The entropy must vary between requests. Asking for more than one value in three catches a
    // constant and still allows a chance repeat.
    QSet<int> entropies;
    for (int i = 0; i < 3; ++i) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/demo1/ws/info?t=%2").arg(m_port).arg(i)));
        request.setRawHeader("Origin", "http://example.test");
        std::unique_ptr<QNetworkReply> reply(m_nam.get(request));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith("application/json"));
        // The origin is echoed and not answered with "*", because browsers refuse the wildcard for
        // requests with credentials.
        QCOMPARE(reply->rawHeader("Access-Control-Allow-Origin"), "http://example.test");
        QCOMPARE(reply->rawHeader("Access-Control-Allow-Credentials"), "true");
        QVERIFY(reply->rawHeader("Cache-Control").contains("no-store"));
        const QJsonObject info = QJsonDocument::fromJson(reply->readAll()).object();
        QCOMPARE(info.value("websocket").toBool(), true);
        QCOMPARE(info.value("cookie_needed").toBool(), true);
        QCOMPARE(info.value("origins").toArray(), QJsonArray{QStringLiteral("*:*")});
        QVERIFY(info.value("entropy").isDouble());
        entropies.insert(info.value("entropy").toInt());
    }
    QVERIFY(entropies.size() > 1);

    // The REST side's routes still answer beside the gateway's.
    std::unique_ptr<QNetworkReply> rest(
        m_nam.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(m_port)))));
    QTRY_VERIFY(rest->isFinished());
    QCOMPARE(rest->readAll(), "rest");
}

void TestLiveGateway::preflightAndBadUrls_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("allowMethods");
    QTest::newRow("info preflight") << "OPTIONS"_qba
                                    << "/info" << 204 << "OPTIONS, GET"_qba;
    // The allowed methods follow the endpoint: info is read with GET, while the xhr endpoints take
    // POST.
    QTest::newRow("xhr preflight") << "OPTIONS"_qba
                                   << "/000/abc/xhr" << 204 << "OPTIONS, POST"_qba;
    QTest::newRow("xhr_send preflight") << "OPTIONS"_qba
                                        << "/000/abc/xhr_send" << 204 << "OPTIONS, POST"_qba;
    // A dot is not accepted in either of the two ids, and an empty id is no id; these paths count
    // as unknown and give 404.
    QTest::newRow("dot in session id") << "POST"_qba
                                       << "/000/a.b/xhr" << 404 << QByteArray();
    QTest::newRow("dot in server id") << "POST"_qba
                                      << "/0.0/ab/xhr" << 404 << QByteArray();
    QTest::newRow("empty session id") << "POST"_qba
                                      << "/000//xhr" << 404 << QByteArray();
    QTest::newRow("unknown transport") << "POST"_qba
                                       << "/000/ab/jsonp" << 404 << QByteArray();
    // The path itself is right here, so the answer is 400 and not 404: a plain GET lacks the
    // WebSocket upgrade.
    QTest::newRow("websocket without upgrade") << "GET"_qba
                                               << "/000/ab/websocket" << 400 << QByteArray();
    QTest::newRow("raw websocket without upgrade") << "GET"_qba
                                                   << "/websocket" << 400 << QByteArray();
    QTest::newRow("welcome") << "GET"_qba
                             << "" << 200 << QByteArray();
}

void TestLiveGateway::preflightAndBadUrls()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, allowMethods);
    start();
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/demo1/ws%2").arg(m_port).arg(path)));
    request.setRawHeader("Access-Control-Request-Headers", "content-type");
    // The verb comes from the table and may be OPTIONS, for which the access manager has no method
    // of its own.
    std::unique_ptr<QNetworkReply> reply(m_nam.sendCustomRequest(request, verb));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    // A row without allowed methods is no preflight, and its status is all there is to check.
    if (!allowMethods.isEmpty()) {
        QCOMPARE(reply->rawHeader("Access-Control-Allow-Methods"), allowMethods);
        QCOMPARE(reply->rawHeader("Access-Control-Allow-Headers"), "content-type");
        // This request names no origin, so the answer is the wildcard; the info test sends one and
        // gets it back.
        QCOMPARE(reply->rawHeader("Access-Control-Allow-Origin"), "*");
        QVERIFY(reply->rawHeader("Access-Control-Max-Age").toInt() > 0);
    }
}

void TestLiveGateway::connectSubscribeReceiveDisconnect_data()
{
    addTransportColumn();
    for (int t : {RawWebSocket, SockJsWebSocket, XhrPolling, XhrStreaming})
        QTest::newRow(transportNames[t]) << t;
}

void TestLiveGateway::connectSubscribeReceiveDisconnect()
{
    QFETCH(int, transport);
    start();
    // Made before the client connects, so that the signal for its subscription cannot be missed.
    QSignalSpy subscribed(m_gateway.get(), &LiveGateway::subscribed);
    auto client = connectedClient(Transport(transport));
    QCOMPARE(client->count("CONNECTED"), 1);
    const Frame connected = client->last("CONNECTED");
    QCOMPARE(connected.header("version"), "1.2");
    // With the default options the server neither sends STOMP heart-beats nor asks for them.
    QCOMPARE(connected.header("heart-beat"), "0,0");
    QCOMPARE(m_gateway->connectionCount(), 1);

    client->subscribe("sub-0", "/topic/user/7/orders", "r-1");
    QTRY_COMPARE(client->count("RECEIPT"), 1);
    QCOMPARE(client->last("RECEIPT").header("receipt-id"), "r-1");
    // Read at once, without waiting: by the time the receipt is here the subscription must be in
    // place.
    QCOMPARE(m_gateway->subscriberCount("/topic/user/7/orders"), 1);
    QCOMPARE(subscribed.size(), 1);
    QCOMPARE(subscribed.at(0).at(0).value<LivePrincipal>().userId, 7);
    QCOMPARE(subscribed.at(0).at(1).toString(), QStringLiteral("/topic/user/7/orders"));

    // Multi-byte UTF-8: content-length counts octets.
    const QByteArray body =
        QStringLiteral("{\"symbol\":\"नमस्ते\",\"price\":\"₹1,234.50\",\"note\":\"a\\u2028b\"}").toUtf8();
    m_gateway->publish(QStringLiteral("/topic/user/7/orders"), body);
    // Nobody is subscribed to user 8's topic, so of the two messages just the first is due.
    m_gateway->publish(QStringLiteral("/topic/user/8/orders"), "{}");
    QTRY_COMPARE(client->count("MESSAGE"), 1);
    const Frame message = client->last("MESSAGE");
    QCOMPARE(message.header("destination"), "/topic/user/7/orders");
    QCOMPARE(message.header("subscription"), "sub-0");
    QCOMPARE(message.header("content-type"), "application/json");
    QVERIFY(!message.header("message-id").isEmpty());
    // The rupee sign alone takes three octets, so a length counted in characters would be too
    // small and would not match.
    QCOMPARE(message.header("content-length").toInt(), body.size());
    QCOMPARE(message.body, body);

    // The receipt for a DISCONNECT must still get out before the connection ends. It is the second
    // one, after "r-1".
    client->sendStomp("DISCONNECT\nreceipt:bye\n\n" + nul());
    QTRY_COMPARE(client->count("RECEIPT"), 2);
    QCOMPARE(client->last("RECEIPT").header("receipt-id"), "bye");
    // With a WebSocket it is enough that the socket is closed, whichever side began; the HTTP
    // transports have to be told by the server.
    QTRY_VERIFY(client->closedByServer() || (client->isWebSocket() && client->socketClosed));
    QTRY_COMPARE(m_gateway->connectionCount(), 0);
    QCOMPARE(m_gateway->subscriberCount("/topic/user/7/orders"), 0);
}

void TestLiveGateway::badTokenGetsErrorThenClose_data()
{
    addTransportColumn();
    QTest::addColumn<QByteArray>("authorization");
    for (int t : {RawWebSocket, SockJsWebSocket, XhrPolling, XhrStreaming}) {
        QTest::addRow("%s, unknown token", transportNames[t]) << t << "Bearer nope"_qba;
        QTest::addRow("%s, no header", transportNames[t]) << t << QByteArray();
        // The text after the scheme is a valid token, so this row can be refused only for not
        // being a bearer token.
        QTest::addRow("%s, not bearer", transportNames[t]) << t << "Basic client-7"_qba;
    }
}

void TestLiveGateway::badTokenGetsErrorThenClose()
{
    QFETCH(int, transport);
    QFETCH(QByteArray, authorization);
    start();
    // The helper returns on the ERROR, so the refusal is already in when the counts are read.
    auto client = connectedClient(Transport(transport), authorization);
    QCOMPARE(client->count("ERROR"), 1);
    QCOMPARE(client->count("CONNECTED"), 0);
    QVERIFY(!client->last("ERROR").header("message").isEmpty());
    QTRY_VERIFY(client->closedByServer());
    // A SockJS client learns the reason from a close frame, "c[1002,...". Raw WebSocket has no
    // such frame, and the same code, 1002 for a protocol error, comes in the close handshake.
    if (transport != RawWebSocket)
        QVERIFY(client->closeFrame.startsWith("c[1002,"));
    else
        QCOMPARE(client->socketCloseCode, QWebSocketProtocol::CloseCodeProtocolError);
    QCOMPARE(m_gateway->connectionCount(), 0);
}

void TestLiveGateway::subscribeAuthorisation_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QByteArray>("destination");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("client, own orders") << "Bearer client-7"_qba
                                        << "/topic/user/7/orders"_qba << true;
    QTest::newRow("client, ticks") << "Bearer client-7"_qba
                                   << "/topic/ticks"_qba << true;
    QTest::newRow("client, other user") << "Bearer client-7"_qba
                                        << "/topic/user/8/orders"_qba << false;
    // 70 begins with a 7: comparing with "/topic/user/7" and no slash after it would let this one
    // through.
    QTest::newRow("client, id prefix") << "Bearer client-7"_qba
                                       << "/topic/user/70/orders"_qba << false;
    // The user's own id, but with nothing after it: what a client may read lies below this path.
    QTest::newRow("client, bare user topic") << "Bearer client-7"_qba
                                             << "/topic/user/7"_qba << false;
    // On the wire this is a backslash and a c, which unescapes to a colon. The id 7 does appear,
    // but after the 8, so it must not count as the client's own topic.
    QTest::newRow("client, escaped slash trick") << "Bearer client-7"_qba
                                                 << "/topic/user/8\\c/7/x"_qba << false;
    QTest::newRow("staff, any user") << "Bearer staff-1"_qba
                                     << "/topic/user/8/orders"_qba << true;
    // Staff may read the topics of other users, but the destination must still be a topic.
    QTest::newRow("not a topic") << "Bearer staff-1"_qba
                                 << "/app/orders"_qba << false;
}

void TestLiveGateway::subscribeAuthorisation()
{
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, destination);
    QFETCH(bool, allowed);
    start();
    auto client = connectedClient(RawWebSocket, token);
    // Refused or not, the SUBSCRIBE is acknowledged: an ERROR would close the connection and every other
    // subscription with it. A refused one is simply never fed.
    client->subscribe("s1", destination, "r");
    QTRY_COMPARE(client->count("RECEIPT"), 1);
    QCOMPARE(m_gateway->subscriberCount(QString::fromUtf8(destination)), allowed ? 1 : 0);
    // Whether this message was withheld cannot be seen directly, so a second one follows on a
    // topic the client may read. Once the marker is there, the first would have arrived before it:
    // two messages if allowed, one if not.
    m_gateway->publish(QString::fromUtf8(destination), "{\"n\":1}");
    client->subscribe("s2", "/topic/marker", "r2");
    QTRY_COMPARE(client->count("RECEIPT"), 2);
    m_gateway->publish(QStringLiteral("/topic/marker"), "{\"n\":2}");
    QTRY_COMPARE(client->last("MESSAGE").header("destination"), "/topic/marker");
    QCOMPARE(client->count("MESSAGE"), allowed ? 2 : 1);
    QCOMPARE(client->count("ERROR"), 0);
    QVERIFY(!client->socketClosed);
    QCOMPARE(m_gateway->connectionCount(), 1);
}

void TestLiveGateway::subscribeRuleAndAudience()
{
    start();
    // The rule says no in one case, a client asking for the desk topic, and yes to the rest.
    m_gateway->setSubscribeRule([](const LivePrincipal &principal, const QString &destination) {
        return destination != QLatin1String("/topic/desk") || !principal.isClient;
    });
    auto client = connectedClient(RawWebSocket, "Bearer client-7");
    auto staff = connectedClient(RawWebSocket, "Bearer staff-1");
    for (LiveClient *c : {client.get(), staff.get()}) {
        // Both connections use the same subscription ids. An id belongs to its connection, so the
        // two do not clash.
        c->subscribe("desk", "/topic/desk", "r1");
        c->subscribe("news", "/topic/news", "r2");
        c->subscribe("own", "/topic/user/7/orders", "r3");
        QTRY_COMPARE(c->count("RECEIPT"), 3);
    }
    // The client's SUBSCRIBE was acknowledged as well, but only the staff one counts.
    QCOMPARE(m_gateway->subscriberCount("/topic/desk"), 1);
    QCOMPARE(m_gateway->subscriberCount("/topic/news"), 2);
    // the built-in rules still hold under a rule of the broker's
    QCOMPARE(m_gateway->subscriberCount("/topic/user/7/orders"), 2);

    // The filter applies to this one message and leaves the subscriptions as they are: the next
    // publish reaches both again.
    m_gateway->publish(QStringLiteral("/topic/news"), "{\"to\":\"staff\"}",
                       [](const LivePrincipal &principal) { return !principal.isClient; });
    m_gateway->publish(QStringLiteral("/topic/news"), "{\"to\":\"all\"}");
    QTRY_COMPARE(client->count("MESSAGE"), 1);
    QTRY_COMPARE(staff->count("MESSAGE"), 2);
    QCOMPARE(client->last("MESSAGE").body, "{\"to\":\"all\"}");
    // The last frame but one, as the message for all came after it: the order of publishing is
    // kept.
    QCOMPARE(staff->frames.at(staff->frames.size() - 2).body, "{\"to\":\"staff\"}");
}

void TestLiveGateway::framesSplitAndBatchedOnInput()
{
    start();
    // Built by hand and not with connectedClient(), because the CONNECT frame itself is to be cut
    // up.
    auto client = std::make_unique<LiveClient>(SockJsWebSocket, m_port);
    client->open();
    QTRY_COMPARE(client->sockJsOpens, 1);
    const QByteArray connect = "CONNECT\naccept-version:1.2\nAuthorization:Bearer client-7\n\n" + nul();
    // The cuts leave octets 0 to 9, then 10 to 29, then the rest. The last piece also brings a
    // line end and two whole SUBSCRIBE frames, so one message ends a frame and contains others.
    client->sendStomp(connect.left(10));
    client->sendStomp(connect.mid(10, 20));
    client->sendStomp(connect.mid(30) + "\nSUBSCRIBE\nid:a\ndestination:/topic/ticks\n\n" + nul() +
                      "SUBSCRIBE\nid:b\\cc\ndestination:/topic/ticks\n\n" + nul());
    // Two subscriptions of one connection to the same topic count as two, and a publish gives one
    // MESSAGE for each id.
    QTRY_COMPARE(m_gateway->subscriberCount("/topic/ticks"), 2);
    m_gateway->publish(QStringLiteral("/topic/ticks"), "{\"ltp\":1}");
    QTRY_COMPARE(client->count("MESSAGE"), 2);
    QStringList subscriptions;
    for (const Frame &f : client->frames) {
        if (f.command == "MESSAGE")
            subscriptions << QString::fromUtf8(f.header("subscription"));
    }
    // The test does not fix which of the two subscriptions is served first.
    subscriptions.sort();
    // The id "b:c" travels escaped in both directions.
    QCOMPARE(subscriptions, (QStringList{QStringLiteral("a"), QStringLiteral("b\\cc")}));
}

void TestLiveGateway::unsubscribeStopsDeliveries()
{
    start();
    QSignalSpy unsubscribed(m_gateway.get(), &LiveGateway::unsubscribed);
    auto client = connectedClient(RawWebSocket);
    client->subscribe("a", "/topic/ticks");
    client->subscribe("b", "/topic/risk");
    // The subscription to the risk topic was sent second, so once it counts, the first has been
    // handled too.
    QTRY_COMPARE(m_gateway->subscriberCount("/topic/risk"), 1);
    client->sendStomp("UNSUBSCRIBE\nid:a\nreceipt:u\n\n" + nul());
    QTRY_COMPARE(client->count("RECEIPT"), 1);
    QCOMPARE(m_gateway->subscriberCount("/topic/ticks"), 0);
    QCOMPARE(unsubscribed.size(), 1);
    // Published before the risk message: a delivery to the removed subscription would arrive first
    // and spoil the checks below.
    m_gateway->publish(QStringLiteral("/topic/ticks"), "{}");
    m_gateway->publish(QStringLiteral("/topic/risk"), "{}");
    QTRY_COMPARE(client->count("MESSAGE"), 1);
    QCOMPARE(client->last("MESSAGE").header("destination"), "/topic/risk");
}

void TestLiveGateway::heartbeatAnswer_data()
{
    QTest::addColumn<int>("serverSend");
    QTest::addColumn<int>("serverReceive");
    QTest::addColumn<QByteArray>("acceptVersion");
    QTest::addColumn<QByteArray>("version");
    QTest::newRow("spring simple broker default") << 0 << 0 << "1.2,1.1,1.0"_qba
                                                  << "1.2"_qba;
    // The client offers 4000,4000 in each row, yet the answer holds the server's own figures, here
    // 10000,10000: each side states what it can do, and the period is worked out from both.
    QTest::newRow("ten seconds") << 10000 << 10000 << "1.2,1.1,1.0"_qba
                                 << "1.2"_qba;
    QTest::newRow("1.1 client") << 0 << 0 << "1.1,1.0"_qba
                                << "1.1"_qba;
    // A CONNECT without accept-version comes from a STOMP 1.0 client and is answered as such.
    QTest::newRow("1.0 client") << 0 << 0 << QByteArray() << "1.0"_qba;
}

void TestLiveGateway::heartbeatAnswer()
{
    QFETCH(int, serverSend);
    QFETCH(int, serverReceive);
    QFETCH(QByteArray, acceptVersion);
    QFETCH(QByteArray, version);
    LiveOptions options;
    options.stompHeartbeatSendMs = serverSend;
    options.stompHeartbeatReceiveMs = serverReceive;
    start(options);
    LiveClient client(RawWebSocket, m_port);
    client.open();
    QTRY_VERIFY(client.ready());
    QByteArray connect = "CONNECT\n";
    if (!acceptVersion.isEmpty())
        connect += "accept-version:" + acceptVersion + "\n";
    client.sendStomp(connect + "heart-beat:4000,4000\nAuthorization:Bearer client-7\n\n" + nul());
    QTRY_COMPARE(client.count("CONNECTED"), 1);
    QCOMPARE(client.last("CONNECTED").header("heart-beat"),
             QByteArray::number(serverSend) + ',' + QByteArray::number(serverReceive));
    QCOMPARE(client.last("CONNECTED").header("version"), version);
}

void TestLiveGateway::stompHeartbeatsFlowAndSilentClientIsDropped()
{
    LiveOptions options;
    // STOMP takes the larger of the two sides' figures for each direction, and a zero on either
    // side turns that direction off. 50 here and 50 from the client make a 50 ms period.
    options.stompHeartbeatSendMs = 50;
    options.stompHeartbeatReceiveMs = 50;
    start(options);
    // Wants heart-beats every 50 ms and promises none: the server sends, and never expects any.
    auto listener = std::make_unique<LiveClient>(SockJsWebSocket, m_port);
    listener->open();
    QTRY_COMPARE(listener->sockJsOpens, 1);
    listener->sendStomp("CONNECT\naccept-version:1.2\nheart-beat:0,50\nAuthorization:Bearer client-7\n\n" + nul());
    QTRY_VERIFY(listener->stompHeartbeats >= 3);
    // Inside SockJS a STOMP heart-beat is an ordinary message whose text is one newline, escaped
    // as JSON.
    QVERIFY(listener->sockJsFrames.contains("a[\"\\n\"]"));

    m_gateway->setHeartbeatsStopped(true);
    const int before = listener->stompHeartbeats;
    // Nobody subscribes during the wait, so the signal does not come and wait() returns false
    // after 300 ms with the event loop running. That is six periods in which a beat could have
    // shown up.
    QSignalSpy never(m_gateway.get(), &LiveGateway::subscribed);
    QVERIFY(!never.wait(300));
    QCOMPARE(listener->stompHeartbeats, before);
    m_gateway->setHeartbeatsStopped(false);
    // Stopping is a pause: the connection is still there and the beats go on after it.
    QTRY_VERIFY(listener->stompHeartbeats > before);

    // Promises heart-beats every 50 ms and stays silent: dropped after a few missed periods.
    auto silent = std::make_unique<LiveClient>(RawWebSocket, m_port);
    silent->open();
    QTRY_VERIFY(silent->ready());
    silent->sendStomp("CONNECT\naccept-version:1.2\nheart-beat:50,0\nAuthorization:Bearer client-7\n\n" + nul());
    QTRY_COMPARE(silent->count("CONNECTED"), 1);
    QTRY_VERIFY(silent->socketClosed);
    // The listener has sent no heart-beats either, but it promised none, so its silence is no
    // reason to drop it.
    QVERIFY(!listener->closedByServer());
    QCOMPARE(m_gateway->connectionCount(), 1);
}

void TestLiveGateway::sockJsHeartbeats_data()
{
    addTransportColumn();
    // Raw WebSocket is left out because it has no SockJS framing to carry such a heart-beat.
    for (int t : {SockJsWebSocket, XhrPolling, XhrStreaming})
        QTest::newRow(transportNames[t]) << t;
}

void TestLiveGateway::sockJsHeartbeats()
{
    QFETCH(int, transport);
    LiveOptions options;
    options.sockJsHeartbeatMs = 60;
    start(options);
    auto client = connectedClient(Transport(transport));
    QTRY_VERIFY(client->sockJsHeartbeats >= 2);
    QCOMPARE(client->closeFrame, QByteArray());

    m_gateway->setHeartbeatsStopped(true);
    const int before = client->sockJsHeartbeats;
    QSignalSpy never(m_gateway.get(), &LiveGateway::subscribed);
    QVERIFY(!never.wait(300));
    QVERIFY(client->sockJsHeartbeats <= before + 1); // one may have been on its way
}

void TestLiveGateway::streamingResponseEndsAtLimitAndClientReopens()
{
    LiveOptions options;
    // The padding alone comes to 60 × 150 = 9000 octets, more than twice this limit, so at least
    // two responses have to be ended on the way.
    options.streamingLimitBytes = 4096;
    start(options);
    auto client = connectedClient(XhrStreaming);
    client->subscribe("t", "/topic/ticks", "r");
    QTRY_COMPARE(client->count("RECEIPT"), 1);
    const int total = 60;
    for (int i = 0; i < total; ++i) {
        const QByteArray body = "{\"seq\":" + QByteArray::number(i) + ",\"pad\":\"" + QByteArray(150, 'x') + "\"}";
        m_gateway->publish(QStringLiteral("/topic/ticks"), body);
        if (i % 10 == 9)
            QTRY_COMPARE(client->count("MESSAGE"), i + 1); // several event-loop passes, several frames
    }
    QTRY_COMPARE(client->count("MESSAGE"), total);
    QVERIFY2(client->completedResponses >= 2, "the stream was not ended at the byte limit");
    // Reopening the stream continues the same session; a second open frame would mean that the
    // session, and its subscription with it, had been lost.
    QCOMPARE(client->sockJsOpens, 1);
    QCOMPARE(client->failedResponses, 0);
    // Counts on across the responses, so a message lost, repeated or out of order where one
    // response ends and the next begins is caught.
    int seq = 0;
    for (const Frame &f : client->frames) {
        if (f.command == "MESSAGE")
            QCOMPARE(QJsonDocument::fromJson(f.body).object().value("seq").toInt(), seq++);
    }
    QCOMPARE(m_gateway->connectionCount(), 1);
}

void TestLiveGateway::secondReceiverIsTurnedAway()
{
    start();
    // A second receiving request for a session whose stream is still open.
    QNetworkAccessManager nam;
    const QString base = QStringLiteral("http://127.0.0.1:%1/demo1/ws/000/twice").arg(m_port);
    std::unique_ptr<QNetworkReply> first(nam.post(QNetworkRequest(QUrl(base + "/xhr_streaming")), QByteArray()));
    // A SockJS streaming response begins with a 2048-octet prelude; more than that shows that the
    // first request is being served and holds the session.
    QTRY_VERIFY(first->bytesAvailable() > 2048);
    // Polling and streaming share the session's one receiving place, so a poll is turned away as
    // well. The answer is a close frame for the second request, while the first stays open.
    std::unique_ptr<QNetworkReply> second(nam.post(QNetworkRequest(QUrl(base + "/xhr")), QByteArray()));
    QTRY_VERIFY(second->isFinished());
    QCOMPARE(second->readAll(), "c[2010,\"Another connection still open\"]\n");
    QVERIFY(!first->isFinished());
}

void TestLiveGateway::httpSessionEndsAfterDisconnectDelay()
{
    LiveOptions options;
    // An HTTP session has no socket whose closing would end it. It ends when no receiving request
    // has come for this long, kept short here so that the wait below is brief.
    options.disconnectDelayMs = 200;
    start(options);
    auto client = connectedClient(XhrPolling);
    client->subscribe("t", "/topic/ticks", "r");
    QTRY_COMPARE(client->count("RECEIPT"), 1);
    QCOMPARE(m_gateway->connectionCount(), 1);
    client.reset(); // stops polling: no receiving request any more
    QTRY_COMPARE(m_gateway->connectionCount(), 0);
    QCOMPARE(m_gateway->subscriberCount("/topic/ticks"), 0);
}

void TestLiveGateway::xhrSendToUnknownSessionOrBrokenJson_data()
{
    QTest::addColumn<bool>("knownSession");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown session") << false << "[\"x\"]"_qba << 404;
    // The session exists in this row and the next, so the 500 is for the payload and not for the
    // session.
    QTest::newRow("empty payload") << true << QByteArray() << 500;
    QTest::newRow("broken json") << true << "[\"x"_qba << 500;
    // The payload is one newline, a heart-beat to STOMP, so it is accepted without a CONNECT
    // before it.
    QTest::newRow("good") << true << "[\"\\n\"]"_qba << 204;
}

void TestLiveGateway::xhrSendToUnknownSessionOrBrokenJson()
{
    QFETCH(bool, knownSession);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    start();
    const QString base = QStringLiteral("http://127.0.0.1:%1/demo1/ws/000/sess").arg(m_port);
    // The first poll on a new id creates the session and brings nothing but the open frame. The
    // unknown-session row skips it, so its send finds no session.
    if (knownSession) {
        std::unique_ptr<QNetworkReply> open(m_nam.post(QNetworkRequest(QUrl(base + "/xhr")), QByteArray()));
        QTRY_VERIFY(open->isFinished());
        QCOMPARE(open->readAll(), "o\n");
        QVERIFY(open->rawHeader("Set-Cookie").startsWith("JSESSIONID="));
    }
    QNetworkRequest request(QUrl(base + "/xhr_send"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
    std::unique_ptr<QNetworkReply> reply(m_nam.post(request, body));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
}

void TestLiveGateway::dropAllConnections_data()
{
    addTransportColumn();
    for (int t : {RawWebSocket, SockJsWebSocket, XhrPolling, XhrStreaming})
        QTest::newRow(transportNames[t]) << t;
}

void TestLiveGateway::dropAllConnections()
{
    QFETCH(int, transport);
    start();
    auto client = connectedClient(Transport(transport));
    client->subscribe("t", "/topic/ticks", "r");
    QTRY_COMPARE(client->count("RECEIPT"), 1);
    m_gateway->dropAllConnections();
    // Read without waiting: the gateway has forgotten the connections when the call returns,
    // before the clients have noticed.
    QCOMPARE(m_gateway->connectionCount(), 0);
    QCOMPARE(m_gateway->subscriberCount("/topic/ticks"), 0);
    switch (transport) {
    case RawWebSocket:
    case SockJsWebSocket:
        QTRY_VERIFY(client->socketClosed);
        QCOMPARE(client->closeFrame, QByteArray());                                    // no SockJS close frame
        QCOMPARE(client->socketErrors, QList{QAbstractSocket::RemoteHostClosedError}); // cut, no close handshake
        break;
    case XhrStreaming:
    case XhrPolling:
        // The receiving request ends without a close frame; the client comes back, finds its session gone
        // and is told so by a fresh open frame.
        QTRY_COMPARE(client->sockJsOpens, 2);
        // The response was ended in the regular way and not broken off, so to the client it looks
        // like any finished poll or stream.
        QCOMPARE(client->failedResponses, 0);
        break;
    }
    QCOMPARE(client->closeFrame, QByteArray());
}

void TestLiveGateway::errorAndCloseControl_data()
{
    addTransportColumn();
    QTest::addColumn<bool>("wholeSession");
    for (int t : {RawWebSocket, SockJsWebSocket, XhrPolling, XhrStreaming}) {
        QTest::addRow("%s, error to all", transportNames[t]) << t << false;
        QTest::addRow("%s, session ended", transportNames[t]) << t << true;
    }
}

void TestLiveGateway::errorAndCloseControl()
{
    QFETCH(int, transport);
    QFETCH(bool, wholeSession);
    start();
    auto client = connectedClient(Transport(transport));
    // A bystander with the session id "sid-1": it must be told when the error goes to all and left
    // alone when just "sid-7" is ended.
    auto staff = connectedClient(RawWebSocket, "Bearer staff-1");
    if (wholeSession)
        m_gateway->closeSession(QStringLiteral("sid-7"));
    else
        m_gateway->sendErrorAndClose(QStringLiteral("Broker restarting"));
    QTRY_COMPARE(client->count("ERROR"), 1);
    QTRY_VERIFY(client->closedByServer());
    // The text is checked only where the test supplied it; closeSession() takes none.
    if (!wholeSession)
        QCOMPARE(client->last("ERROR").header("message"), "Broker restarting");
    QTRY_COMPARE(staff->count("ERROR"), wholeSession ? 0 : 1);
    // Ending one session leaves the staff connection; the error to all leaves none.
    QTRY_COMPARE(m_gateway->connectionCount(), wholeSession ? 1 : 0);
}

void TestLiveGateway::firehoseBatchesFramesPerMessage_data()
{
    addTransportColumn();
    for (int t : {RawWebSocket, SockJsWebSocket})
        QTest::newRow(transportNames[t]) << t;
}

void TestLiveGateway::firehoseBatchesFramesPerMessage()
{
    QFETCH(int, transport);
    start();
    QList<QByteArray> bodies;
    for (int i = 0; i < 50; ++i)
        bodies << "{\"token\":" + QByteArray::number(i) + ",\"ltp\":101.25,\"name\":\"₹\"}";
    auto client = connectedClient(Transport(transport));
    // A polling client on the same topic, there to show that the stream passes it by.
    auto xhr = connectedClient(XhrPolling);
    xhr->subscribe("x", "/topic/ticks");
    client->subscribe("fh", "/topic/ticks");
    // Both subscriptions must stand before the stream starts, as the check of the bodies below
    // begins with the first one.
    QTRY_COMPARE(m_gateway->subscriberCount("/topic/ticks"), 2);
    m_gateway->setFirehose(QStringLiteral("/topic/ticks"), bodies);
    // 200 messages are four times through the 50 bodies, so the step from the last body back to
    // the first is covered.
    QTRY_VERIFY(client->count("MESSAGE") >= 200);
    // An empty list of bodies switches the stream off.
    m_gateway->setFirehose(QStringLiteral("/topic/ticks"), {});

    // One socket message with more than one frame is enough to prove batching; how many go
    // together is left open.
    QVERIFY(*std::max_element(client->messageFramesPerSocketMessage.begin(),
                              client->messageFramesPerSocketMessage.end()) > 1);
    QSet<QByteArray> ids;
    int checked = 0;
    for (const Frame &f : client->frames) {
        if (f.command != "MESSAGE")
            continue;
        QCOMPARE(f.header("subscription"), "fh");
        QCOMPARE(f.header("content-length").toInt(), f.body.size());
        // The bodies must come round in order with none left out: the frame counted as 50 carries
        // body 0 again, the one counted as 120 body 20.
        QCOMPARE(f.body, bodies.at(checked % bodies.size()));
        ids.insert(f.header("message-id"));
        ++checked;
    }
    // The bodies repeat, but the message ids must not.
    QCOMPARE(ids.size(), checked);
    QCOMPARE(xhr->count("MESSAGE"), 0); // only WebSocket subscribers are fed

    // Switched off: the stream stops once what was in flight has arrived.
    QSignalSpy never(m_gateway.get(), &LiveGateway::subscribed);
    int settled = -1;
    // Starts at -1, which no count equals, so at least one round is made. It ends when 200 ms pass
    // without a new message, or after 50 rounds, about 10 s.
    for (int i = 0; i < 50 && settled != client->count("MESSAGE"); ++i) {
        settled = client->count("MESSAGE");
        QVERIFY(!never.wait(200));
    }
    QCOMPARE(client->count("MESSAGE"), settled);
}

QTEST_GUILESS_MAIN(TestLiveGateway)
#include "tst_livegateway.moc"

// The live channel against an independent peer: the reference SockJS server (npm "sockjs") with a minimal
// STOMP layer, over each SockJS transport.
#include "net/live/livechannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

// Each test starts its own Node peer, points a LiveChannel at the peer's loopback port and checks
// both ends of the line. A message goes from a "publish" control request through the peer and the
// SockJS transport to the subscription callback, which appends it to a list. What the channel sent
// is read back from the peer's "state" answer. The control requests run the same event loop as the
// channel, so traffic continues while a test waits for an answer. The subscription and the signal
// spies are set up before connect, and the peer is created before the channel.
Q_DECLARE_METATYPE(SockJsTransportKind)

namespace {

/// The peer server process (tests/conformance/sockjs-peer/server.mjs) on a free loopback port.
class PeerProcess
{
public:
    // Blocks until the peer prints its first line, exits or 15 seconds pass. Afterwards either the
    // skip reason is set and nothing was started, or the port holds the announced number, or the
    // port stays 0. The extra arguments follow the script name, so node hands them to the script
    // instead of reading them as its own options.
    explicit PeerProcess(const QStringList &extraArgs = {})
    {
        const QString script = QStringLiteral(SOCKJS_PEER_SCRIPT);
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (script.isEmpty() || node.isEmpty() ||
            !QFileInfo::exists(QFileInfo(script).dir().filePath(QStringLiteral("node_modules/sockjs")))) {
            m_skipReason = QStringLiteral("sockjs peer not installed: run 'npm ci' in tests/conformance/sockjs-peer");
            return;
        }
        m_process.setProgram(node);
        m_process.setArguments(QStringList{script} + extraArgs);
        // Standard error stays out of the output read below, so a warning from node cannot end up
        // inside the READY line.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        QByteArray out;
        QDeadlineTimer deadline(15000);
        // The wait is cut into 200 ms slices so that an early exit of the process or the deadline
        // is noticed even when nothing is printed.
        while (!deadline.hasExpired() && !out.contains('\n') && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
        }
        // The marker is 11 characters long, so for "READY port=40123" the text from offset 11 is
        // "40123". Trimming removes the newline before the conversion, and text that is not a
        // number would leave the port at 0.
        const qsizetype at = out.indexOf("READY port=");
        if (at >= 0)
            m_port = out.mid(at + 11).trimmed().toInt();
    }
    ~PeerProcess()
    {
        // The process is killed and then waited for, because QProcess complains when it is
        // destroyed while its program still runs.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString skipReason() const { return m_skipReason; }
    // 0 means that no READY line was seen.
    int port() const { return m_port; }
    QString apiUrl() const { return QStringLiteral("http://127.0.0.1:%1/peer/api").arg(m_port); }

    // Sends one request and waits for the answer in a nested event loop. "state" is read with GET,
    // every other path is a POST with the body as JSON. A missing or unreadable answer becomes an
    // empty object, so a lookup in it gives 0 or an empty array and the caller's comparison fails
    // there.
    QJsonObject control(const QString &path, const QJsonObject &body = {})
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/control/%2").arg(m_port).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setRawHeader("Connection", "close"); // no idle keep-alive connection for the server to drop
        QNetworkReply *reply = path == QLatin1String("state") ? m_network.get(request)
                                                              : m_network.post(request, QJsonDocument(body).toJson());
        // The spy is attached before the event loop runs again, so even a very quick answer is
        // counted.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(10000))
            qWarning("peer control %s: no answer in 10 s", qPrintable(path));
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return answer;
    }

private:
    QProcess m_process;
    QNetworkAccessManager m_network;
    QString m_skipReason;
    int m_port = 0;
};

} // namespace

// Qt Test runs a slot that has a _data partner once per row, and the peer and channel are locals
// of the slot. Each row therefore starts with a fresh server whose counters and recorded sessions
// are empty.
class TestLiveChannelPeer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void deliveryAndResubscription_data();
    void deliveryAndResubscription();
    void streamingAnswerEndsAndContinues();
    void sockJsHeartbeatsKeepItAlive_data();
    void sockJsHeartbeatsKeepItAlive();
    void errorFrameFromPeer();
    void fallbacks_data();
    void fallbacks();

private:
    // The default heart-beat of 4000 ms is also what deliveryAndResubscription expects in the
    // CONNECT frame as "4000,4000", so the two must be changed together.
    std::unique_ptr<LiveChannel> makeService(const PeerProcess &peer, SockJsTransportKind kind, int heartbeatMs = 4000,
                                             int silenceLimitMs = 60000);
    void addTransportRows();
};

void TestLiveChannelPeer::initTestCase()
{
    qRegisterMetaType<SockJsTransportKind>();
}

std::unique_ptr<LiveChannel> TestLiveChannelPeer::makeService(const PeerProcess &peer, SockJsTransportKind kind,
                                                              int heartbeatMs, int silenceLimitMs)
{
    LiveChannelOptions options;
    options.reconnectDelayMs = 200;
    options.heartbeatMs = heartbeatMs;
    // With a single transport in the list there is nothing to fall back to, so a broken transport
    // fails its own row instead of being hidden by another one.
    options.sockJs.transports = {kind};
    options.sockJs.silenceLimitMs = silenceLimitMs;
    // The address is copied into the callback, so the channel keeps no reference to the peer
    // object.
    const QString apiUrl = peer.apiUrl();
    return std::make_unique<LiveChannel>([apiUrl] { return apiUrl; }, [] { return QStringLiteral("Peer"); },
                                         [] { return QStringLiteral("peer-token"); }, options);
}

// Gives both data-driven transport tests the same rows. The kind selects the channel's transport,
// and the name is the spelling the peer uses for it in its state.
void TestLiveChannelPeer::addTransportRows()
{
    QTest::addColumn<SockJsTransportKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("websocket") << SockJsTransportKind::WebSocket << "websocket";
    QTest::newRow("xhr-streaming") << SockJsTransportKind::XhrStreaming << "xhr-streaming";
    QTest::newRow("xhr-polling") << SockJsTransportKind::XhrPolling << "xhr-polling";
}

void TestLiveChannelPeer::deliveryAndResubscription_data()
{
    addTransportRows();
}

// One long scenario whose counts build on each other: the received list grows from 1 to 4 and the
// connected spy from 1 to 2. A step added or moved shifts the numbers checked after it.
void TestLiveChannelPeer::deliveryAndResubscription()
{
    QFETCH(SockJsTransportKind, kind);
    QFETCH(QString, name);
    // Declared before the channel and therefore destroyed after it, so the server still runs while
    // the channel is torn down.
    PeerProcess peer;
    if (!peer.skipReason().isEmpty())
        QSKIP(qPrintable(peer.skipReason()));
    QVERIFY(peer.port() > 0);
    auto ws = makeService(peer, kind);

    QList<QJsonValue> got;
    // Subscribing before the connection exists is part of the test: the channel has to remember
    // the topic and send SUBSCRIBE once it is connected.
    auto sub = ws->subscribe(QStringLiteral("/topic/ticks"), [&](const QJsonValue &v) { got.append(v); });
    QSignalSpy connected(ws.get(), &LiveChannel::wsConnected);
    ws->connect();
    QVERIFY(connected.wait(10000));

    // The connected signal says nothing about whether SUBSCRIBE has reached the peer, so the state
    // is asked again until the subscription shows. Only then is the snapshot below complete.
    QTRY_COMPARE(peer.control(QStringLiteral("state"))[QStringLiteral("subscriptions")].toArray().size(), 1);
    QJsonObject state = peer.control(QStringLiteral("state"));
    QCOMPARE(state[QStringLiteral("transports")].toArray().at(0).toString(), name);
    // The headers of the first CONNECT frame as the peer recorded them. The token comes from the
    // callback in makeService and must arrive with the "Bearer " prefix.
    const QJsonObject hello = state[QStringLiteral("connects")].toArray().at(0).toObject();
    QCOMPARE(hello[QStringLiteral("authorization")].toString(), QStringLiteral("Bearer peer-token"));
    QCOMPARE(hello[QStringLiteral("acceptVersion")].toString(), QStringLiteral("1.2,1.1,1.0"));
    QCOMPARE(hello[QStringLiteral("heartBeat")].toString(), QStringLiteral("4000,4000"));
    QCOMPARE(state[QStringLiteral("subscriptions")].toArray().size(), 1);

    // Multibyte text: content-length counts octets; the body must arrive whole.
    const QString text = QStringLiteral("₹ 1,23,456.75 — Nifty \"50\"\\");
    // The body is JSON text carried as a string inside the JSON of the control request, so the
    // quote and the backslash in the text are escaped twice on the way out and must come back as
    // single characters.
    QJsonObject publish{
        {"destination", "/topic/ticks"},
        {"body",
         QString::fromUtf8(
             QJsonDocument(QJsonObject{{"token", 256265}, {"text", text}}).toJson(QJsonDocument::Compact))}};
    QCOMPARE(peer.control(QStringLiteral("publish"), publish)[QStringLiteral("delivered")].toInt(), 1);
    QTRY_COMPARE(got.size(), 1);
    QCOMPARE(got[0][QStringLiteral("text")].toString(), text);

    // A frame written in three pieces arrives as three SockJS messages (or fewer): it is put back together.
    const QString subId = state[QStringLiteral("subscriptions")].toArray().at(0)[QStringLiteral("id")].toString();
    // A STOMP frame written by hand: command, headers, an empty line, the body and a closing NUL.
    // It has no content-length, so only the NUL marks the end of the body. The subscription header
    // carries the id the channel itself chose, read from the peer's state, so that the message
    // belongs to a known subscription.
    const QString raw =
        QStringLiteral("MESSAGE\ndestination:/topic/ticks\nsubscription:%1\nmessage-id:r1\n\n{\"token\":2}")
            .arg(subId) +
        QChar(0) + QStringLiteral("\n");
    peer.control(QStringLiteral("raw"), {{"data", raw}, {"pieces", 3}});
    QTRY_COMPARE(got.size(), 2);
    QCOMPARE(got[1][QStringLiteral("token")].toInt(), 2);

    // Not JSON: dropped, and the next one still arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to parse message body:")));
    // The count goes from 2 to 3 and the third entry holds token 3, which shows that the broken
    // body never reached the callback.
    peer.control(QStringLiteral("publish"), {{"destination", "/topic/ticks"}, {"body", "<html>"}});
    peer.control(QStringLiteral("publish"), {{"destination", "/topic/ticks"}, {"body", "{\"token\":3}"}});
    QTRY_COMPARE(got.size(), 3);
    QCOMPARE(got[2][QStringLiteral("token")].toInt(), 3);

    // The server ends the session: the channel reconnects and subscribes again, once.
    QSignalSpy disconnected(ws.get(), &LiveChannel::wsDisconnected);
    // Both expectations are registered before the close, since the messages may come at any time
    // after it. Qt Test also fails the test if an expected message does not appear.
    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    QTest::ignoreMessage(QtInfoMsg, "Re-subscribing to /topic/ticks with 1 listeners");
    peer.control(QStringLiteral("close-all"));
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
    // The spy has counted since the start, so 2 stands for the first connection plus one
    // reconnect.
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 10000);
    // The closed session lingers on a polling server until its disconnect delay has passed.
    QTRY_COMPARE_WITH_TIMEOUT(peer.control(QStringLiteral("state"))[QStringLiteral("connections")].toInt(), 1, 10000);
    QTRY_COMPARE(peer.control(QStringLiteral("state"))[QStringLiteral("subscriptions")].toArray().size(), 1);
    // Each attempt asked the info again and used a session id of its own.
    state = peer.control(QStringLiteral("state"));
    QCOMPARE(state[QStringLiteral("infoRequests")].toInt(), 2);
    QCOMPARE(state[QStringLiteral("sessions")].toArray().size(), 2);
    if (kind != SockJsTransportKind::WebSocket) {
        // The HTTP transports send back the session cookie the server set.
        const QJsonArray cookies = state[QStringLiteral("cookies")].toArray();
        QVERIFY(!cookies.isEmpty());
        QVERIFY(cookies.last()[QStringLiteral("cookie")].toString().contains(QStringLiteral("JSESSIONID=dummy")));
    }
    QCOMPARE(peer.control(QStringLiteral("publish"),
                          {{"destination", "/topic/ticks"}, {"body", "{\"token\":4}"}})[QStringLiteral("delivered")]
                 .toInt(),
             1);
    QTRY_COMPARE(got.size(), 4);

    // The cancel is checked while the channel is still connected. After a disconnect an empty
    // subscription list would not prove that UNSUBSCRIBE was sent.
    sub.cancel();
    QTRY_COMPARE(peer.control(QStringLiteral("state"))[QStringLiteral("subscriptions")].toArray().size(), 0);
    ws->disconnect();
}

void TestLiveChannelPeer::streamingAnswerEndsAndContinues()
{
    // A small byte limit makes the server end each streaming answer early; the client asks again on the
    // same session and nothing is lost or doubled.
    PeerProcess peer({QStringLiteral("--response-limit"), QStringLiteral("4096")});
    if (!peer.skipReason().isEmpty())
        QSKIP(qPrintable(peer.skipReason()));
    auto ws = makeService(peer, SockJsTransportKind::XhrStreaming);
    QList<int> got;
    auto sub = ws->subscribe(QStringLiteral("/topic/x"),
                             [&](const QJsonValue &v) { got.append(v[QStringLiteral("n")].toInt()); });
    QSignalSpy connected(ws.get(), &LiveChannel::wsConnected);
    ws->connect();
    QVERIFY(connected.wait(10000));
    // CONNECTED can arrive before the peer has taken the SUBSCRIBE sent on another request: wait for it
    QTRY_COMPARE(peer.control(QStringLiteral("state"))[QStringLiteral("subscriptions")].toArray().size(), 1);
    // 60 bodies with 300 characters of padding come to more than 18000 bytes, so the limit of 4096
    // is passed at least four times during the loop.
    const QString padding(300, QLatin1Char('p'));
    QList<int> expected;
    for (int n = 0; n < 60; ++n) {
        expected.append(n);
        // Each publish is answered before the next one is sent, which fixes the order that the
        // final comparison relies on.
        const QJsonObject answer = peer.control(
            QStringLiteral("publish"),
            {{"destination", "/topic/x"}, {"body", QStringLiteral("{\"n\":%1,\"pad\":\"%2\"}").arg(n).arg(padding)}});
        QCOMPARE(answer[QStringLiteral("delivered")].toInt(), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), expected.size(), 10000);
    // Comparing whole lists catches a lost, a doubled and a misplaced message alike.
    QCOMPARE(got, expected);
    // A single CONNECT and a single connected signal show that the end of an answer was not taken
    // for the end of the session.
    QCOMPARE(peer.control(QStringLiteral("state"))[QStringLiteral("connects")].toArray().size(), 1); // one session
    QCOMPARE(connected.size(), 1);
    ws->disconnect();
}

void TestLiveChannelPeer::sockJsHeartbeatsKeepItAlive_data()
{
    addTransportRows();
}

void TestLiveChannelPeer::sockJsHeartbeatsKeepItAlive()
{
    // The peer promises STOMP heart-beats every 100 ms but sends none: only its SockJS "h" frames (every 50 ms)
    // show it is alive, and they must count.
    QFETCH(SockJsTransportKind, kind);
    PeerProcess peer({QStringLiteral("--stomp-heartbeat"), QStringLiteral("100,100"),
                      QStringLiteral("--sockjs-heartbeat"), QStringLiteral("50")});
    if (!peer.skipReason().isEmpty())
        QSKIP(qPrintable(peer.skipReason()));
    // The heart-beat of 100 ms and the silence limit of 1000 ms both lie below the 1500 ms watched
    // further down, so a channel that did not count the "h" frames would have time to close.
    auto ws = makeService(peer, kind, 100, 1000);
    QSignalSpy connected(ws.get(), &LiveChannel::wsConnected);
    QSignalSpy disconnected(ws.get(), &LiveChannel::wsDisconnected);
    ws->connect();
    QVERIFY(connected.wait(10000));
    // STOMP uses the larger of what one side can send and what the other wants to receive. Both
    // sides name 100, so each direction gives 100.
    QCOMPARE(ws->incomingHeartbeatMs(), 100);
    QCOMPARE(ws->outgoingHeartbeatMs(), 100);
    // A timeout is the success here, so every passing row takes the full 1.5 seconds.
    QVERIFY(!disconnected.wait(1500)); // bounded: ten times the heart-beat interval without a close
    QVERIFY(ws->isConnected());
    ws->disconnect();
}

void TestLiveChannelPeer::errorFrameFromPeer()
{
    // The peer is told to expect a token other than the "peer-token" that makeService supplies, so
    // it answers CONNECT with an ERROR frame.
    PeerProcess peer({QStringLiteral("--token"), QStringLiteral("someone-else")});
    if (!peer.skipReason().isEmpty())
        QSKIP(qPrintable(peer.skipReason()));
    auto ws = makeService(peer, SockJsTransportKind::WebSocket);
    // Starts empty so that a callback that was never called is told apart from one that reported
    // Failed.
    std::optional<LiveChannel::ConnectOutcome> outcome;
    QString error;
    QSignalSpy failed(ws.get(), &LiveChannel::connectFailed);
    QTest::ignoreMessage(QtCriticalMsg, "Broker reported error: Invalid token");
    QTest::ignoreMessage(QtCriticalMsg, "Additional details: Authentication failed");
    ws->connect([&](LiveChannel::ConnectOutcome o, const QString &e) {
        outcome = o;
        error = e;
    });
    QVERIFY(failed.wait(10000));
    // Read without a further wait: the callback has to have run by the time the connectFailed
    // signal has been received.
    QCOMPARE(outcome, LiveChannel::ConnectOutcome::Failed);
    QCOMPARE(error, QStringLiteral("Invalid token"));
    // It keeps trying with the same token until disconnect.
    QTRY_VERIFY_WITH_TIMEOUT(peer.control(QStringLiteral("state"))[QStringLiteral("connects")].toArray().size() >= 2,
                             10000);
    ws->disconnect();
}

// The expected names are those of transportName(), written with underscores, unlike the dashed
// names the peer reports in its state. "--break" takes one transport and is repeated to break
// several.
void TestLiveChannelPeer::fallbacks_data()
{
    QTest::addColumn<QStringList>("peerArgs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("websocket not offered") << QStringList{"--no-websocket"} << "xhr_streaming";
    QTest::newRow("websocket cut") << QStringList{"--break", "websocket"} << "xhr_streaming";
    QTest::newRow("websocket and streaming broken")
        << QStringList{"--break", "websocket", "--break", "xhr_streaming"} << "xhr";
}

void TestLiveChannelPeer::fallbacks()
{
    QFETCH(QStringList, peerArgs);
    QFETCH(QString, expected);
    PeerProcess peer(peerArgs);
    if (!peer.skipReason().isEmpty())
        QSKIP(qPrintable(peer.skipReason()));
    LiveChannelOptions options; // every transport, in the production order
    options.reconnectDelayMs = 200;
    const QString apiUrl = peer.apiUrl();
    // Built here and not through makeService, which would restrict the list to one transport and
    // leave nothing to fall back to.
    LiveChannel ws([apiUrl] { return apiUrl; }, [] { return QStringLiteral("Peer"); },
                   [] { return QStringLiteral("peer-token"); }, options);
    QList<int> got;
    auto sub = ws.subscribe(QStringLiteral("/topic/x"),
                            [&](const QJsonValue &v) { got.append(v[QStringLiteral("n")].toInt()); });
    QSignalSpy connected(&ws, &LiveChannel::wsConnected);
    ws.connect();
    // The limit is longer than in the other tests because the transports that fail are tried
    // before the one that works.
    QVERIFY(connected.wait(15000));
    QCOMPARE(ws.transportName(), expected);
    QTRY_COMPARE(peer.control(QStringLiteral("state"))[QStringLiteral("subscriptions")].toArray().size(), 1);
    // Being connected is not enough: a message has to come through the transport that was fallen
    // back to.
    peer.control(QStringLiteral("publish"), {{"destination", "/topic/x"}, {"body", "{\"n\":5}"}});
    QTRY_COMPARE(got, QList<int>{5});
    ws.disconnect();
}

// No widgets are involved, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestLiveChannelPeer)
#include "tst_livechannelpeer.moc"

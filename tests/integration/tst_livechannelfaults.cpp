// The live channel under the demo broker's fault controls: stopped heart-beats, ERROR frames, a connection
// dropped in the middle of a frame, and a burst of drops.
#include "demobrokerprocess.h"
#include "net/live/livechannel.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// Injects faults into the demo broker and checks that LiveChannel notices them, reconnects without
// being told to and delivers again. Every test starts a broker process of its own, so a fault
// switched on in one cannot reach the next. makeService signs in and builds a channel tied to one
// transport, broker.control causes the fault, and spies on the channel's signals count how often
// it went or came back. Where a test has a subscription, probes show that the server holds it
// again before the messages that matter are sent.
Q_DECLARE_METATYPE(SockJsTransportKind)

class TestLiveChannelFaults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void stoppedHeartbeatsAreNoticed();
    void errorFrameThenReconnect();
    void dropInTheMiddleOfAFrame_data();
    void dropInTheMiddleOfAFrame();
    void burstOfDrops_data();
    void burstOfDrops();

private:
    std::unique_ptr<LiveChannel> makeService(DemoBrokerProcess &broker, SockJsTransportKind kind,
                                             int heartbeatMs = 4000);
    void publish(DemoBrokerProcess &broker, const QString &destination, const QString &body);
    bool waitUntilFlowing(DemoBrokerProcess &broker, const QString &destination, const int &counter);
    void addTransports();

    QString m_token;
};

void TestLiveChannelFaults::initTestCase()
{
    qRegisterMetaType<SockJsTransportKind>();
}

void TestLiveChannelFaults::addTransports()
{
    QTest::addColumn<SockJsTransportKind>("kind");
    QTest::newRow("websocket") << SockJsTransportKind::WebSocket;
    QTest::newRow("xhr-streaming") << SockJsTransportKind::XhrStreaming;
    QTest::newRow("xhr-polling") << SockJsTransportKind::XhrPolling;
}

// Signs in on every call, because each test talks to a newly started broker. The short 100 ms
// reconnect delay keeps the many reconnections of burstOfDrops brief, and `heartbeatMs` is the
// client's side of the heart-beat negotiation.
std::unique_ptr<LiveChannel> TestLiveChannelFaults::makeService(DemoBrokerProcess &broker, SockJsTransportKind kind,
                                                                int heartbeatMs)
{
    m_token = broker.login(QStringLiteral("client1"), QStringLiteral("Client@123"));
    LiveChannelOptions options;
    options.reconnectDelayMs = 100;
    options.heartbeatMs = heartbeatMs;
    options.sockJs.transports = {kind};
    const QString apiUrl = broker.apiUrl(1);
    const QString token = m_token;
    return std::make_unique<LiveChannel>([apiUrl] { return apiUrl; }, [] { return QStringLiteral("Quorvex Demo"); },
                                         [token] { return token; }, options);
}

void TestLiveChannelFaults::publish(DemoBrokerProcess &broker, const QString &destination, const QString &body)
{
    broker.control(QStringLiteral("publish"), {{"broker", "demo1"}, {"destination", destination}, {"body", body}});
}

// `counter` has to be a reference to the variable that the listener raises while qWait runs the
// event loop; a copy would stay the same through all 100 rounds and the result would be false.
bool TestLiveChannelFaults::waitUntilFlowing(DemoBrokerProcess &broker, const QString &destination, const int &counter)
{
    const int before = counter;
    for (int i = 0; i < 100 && counter == before; ++i) {
        publish(broker, destination, QStringLiteral(R"({"probe":true})"));
        QTest::qWait(50);
    }
    return counter > before;
}

void TestLiveChannelFaults::stoppedHeartbeatsAreNoticed()
{
    // The broker promises STOMP heart-beats every 500 ms; the client asks for 500 too, so silence of more
    // than 1000 ms means the connection is dead.
    DemoBrokerProcess broker({QStringLiteral("--stomp-heartbeat"), QStringLiteral("500,500")});
    QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
    auto ws = makeService(broker, SockJsTransportKind::WebSocket, 500);
    QSignalSpy connected(ws.get(), &LiveChannel::wsConnected);
    QSignalSpy disconnected(ws.get(), &LiveChannel::wsDisconnected);
    ws->connect();
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 15000);
    // STOMP takes the larger of what one side offers and the other asks for: max(500, 500) gives
    // 500 in each direction.
    QCOMPARE(ws->incomingHeartbeatMs(), 500);
    QCOMPARE(ws->outgoingHeartbeatMs(), 500);
    QVERIFY(!disconnected.wait(2500)); // bounded: heart-beats keep it alive for five intervals

    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    // Expecting this reason ties the drop to the missing heart-beats; Qt Test fails the test if a
    // message announced by ignoreMessage does not come.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Close reason: no heart-beat")));
    broker.control(QStringLiteral("heartbeats"), {{"stopped", true}});
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);

    // Heart-beats back: the channel reconnects and stays.
    broker.control(QStringLiteral("heartbeats"), {{"stopped", false}});
    QTRY_VERIFY_WITH_TIMEOUT(ws->isConnected(), 15000);
    // A connection made while heart-beats were still off may have died as well, so the count is
    // taken now instead of being assumed to be 1.
    const int drops = int(disconnected.size());
    QVERIFY(!disconnected.wait(2500));
    QCOMPARE(int(disconnected.size()), drops);
    ws->disconnect();
}

void TestLiveChannelFaults::errorFrameThenReconnect()
{
    DemoBrokerProcess broker;
    QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
    auto ws = makeService(broker, SockJsTransportKind::WebSocket);
    int calls = 0, probes = 0;
    auto sub = ws->subscribe(QStringLiteral("/topic/err"),
                             [&](const QJsonValue &v) { (v[QStringLiteral("probe")].toBool() ? probes : calls)++; });
    QSignalSpy connected(ws.get(), &LiveChannel::wsConnected);
    QSignalSpy disconnected(ws.get(), &LiveChannel::wsDisconnected);
    ws->connect();
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 15000);

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Broker reported error: ")));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Additional details: ")));
    broker.control(QStringLiteral("stomp-error"), {{"broker", "demo1"}});
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 15000);
    QVERIFY(waitUntilFlowing(broker, QStringLiteral("/topic/err"), probes));
    publish(broker, QStringLiteral("/topic/err"), QStringLiteral(R"({"n":1})"));
    QTRY_COMPARE(calls, 1);
    ws->disconnect();
}

void TestLiveChannelFaults::dropInTheMiddleOfAFrame_data()
{
    addTransports();
}

void TestLiveChannelFaults::dropInTheMiddleOfAFrame()
{
    QFETCH(SockJsTransportKind, kind);
    DemoBrokerProcess broker;
    QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
    auto ws = makeService(broker, kind);
    // Lengths of the `pad` strings received; a message without one would add 0 and fail the final
    // check.
    QList<int> sizes;
    int probes = 0;
    auto sub = ws->subscribe(QStringLiteral("/topic/big"), [&](const QJsonValue &v) {
        if (v[QStringLiteral("probe")].toBool())
            ++probes;
        else
            sizes.append(int(v[QStringLiteral("pad")].toString().size()));
    });
    QSignalSpy connected(ws.get(), &LiveChannel::wsConnected);
    ws->connect();
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 15000);
    QVERIFY(waitUntilFlowing(broker, QStringLiteral("/topic/big"), probes));

    // A large message on its way when the connection is cut: whatever arrived of it is thrown away with
    // the connection; nothing partial reaches the listener, and the next connection starts clean.
    const QString pad(4 * 1024 * 1024, QLatin1Char('x'));
    publish(broker, QStringLiteral("/topic/big"), QStringLiteral(R"({"pad":"%1"})").arg(pad));
    broker.control(QStringLiteral("drop-connections"), {{"broker", "demo1"}});
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 15000);
    QVERIFY(waitUntilFlowing(broker, QStringLiteral("/topic/big"), probes));
    publish(broker, QStringLiteral("/topic/big"), QStringLiteral(R"({"pad":"small"})"));
    QTRY_VERIFY_WITH_TIMEOUT(sizes.contains(5), 10000);
    // "small" is 5 long. The full length is allowed too, because the big message may get through
    // before the cut; any other size would be a fragment.
    for (int size : sizes)
        QVERIFY(size == 5 || size == pad.size());
    ws->disconnect();
}

void TestLiveChannelFaults::burstOfDrops_data()
{
    addTransports();
}

void TestLiveChannelFaults::burstOfDrops()
{
    QFETCH(SockJsTransportKind, kind);
    DemoBrokerProcess broker;
    QVERIFY2(broker.isReady(), qPrintable(broker.errorString()));
    auto ws = makeService(broker, kind);
    int calls = 0, probes = 0;
    auto sub = ws->subscribe(QStringLiteral("/topic/burst"),
                             [&](const QJsonValue &v) { (v[QStringLiteral("probe")].toBool() ? probes : calls)++; });
    QSignalSpy connected(ws.get(), &LiveChannel::wsConnected);
    ws->connect();
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 15000);

    // 100 drops: every other one waits for the channel to be back, the rest hit it wherever it is.
    QLoggingCategory::setFilterRules(QStringLiteral("WS.info=false\nWS.warning=false")); // 100 close lines say nothing
    // Filter rules hold for the whole process, and a failing check returns from the function
    // early; the guard puts them back either way, so later rows log normally.
    const auto restoreLog = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const int drops = kind == SockJsTransportKind::WebSocket ? 100 : 30;
    for (int i = 0; i < drops; ++i) {
        // Taken before the drop, as a quick reconnect could otherwise be counted already and the
        // wait below would look for one more.
        const qsizetype before = connected.size();
        broker.control(QStringLiteral("drop-connections"), {{"broker", "demo1"}});
        // Even rounds wait for a new connection, odd ones go straight on. So the drop of round 1
        // follows a completed reconnect, while that of round 2 may fall into the reconnect delay
        // or a handshake.
        if (i % 2 == 0)
            QTRY_VERIFY_WITH_TIMEOUT(connected.size() > before, 15000);
    }
    // The last round is odd (99 or 29) and did not wait, so the channel may still be down here.
    QTRY_VERIFY_WITH_TIMEOUT(ws->isConnected(), 15000);
    QVERIFY(waitUntilFlowing(broker, QStringLiteral("/topic/burst"), probes));
    const int probesNow = probes;
    // The order matters: the probe sent last marks the end, so once it has arrived `calls` can be
    // read without waiting. Two server subscriptions would have made `calls` 2.
    publish(broker, QStringLiteral("/topic/burst"), QStringLiteral(R"({"n":1})"));
    publish(broker, QStringLiteral("/topic/burst"), QStringLiteral(R"({"probe":true})"));
    QTRY_COMPARE_WITH_TIMEOUT(probes, probesNow + 1, 10000);
    QCOMPARE(calls, 1); // one server subscription, not one per reconnection
    QCOMPARE(ws->listenerCount(QStringLiteral("/topic/burst")), 1);
    // Connection objects of the old attempts are all gone (they delete themselves).
    QTRY_VERIFY(ws->findChildren<StompConnection *>().size() <= 1);
    ws->disconnect();
    // With the channel closed the last connection object goes too; the wait leaves it time to
    // delete itself.
    QTRY_COMPARE(ws->findChildren<StompConnection *>().size(), 0);
}

QTEST_GUILESS_MAIN(TestLiveChannelFaults)
#include "tst_livechannelfaults.moc"

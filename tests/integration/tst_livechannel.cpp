// The live channel against the demo broker, over each SockJS transport: queued and shared subscriptions,
// cancelling, non-JSON bodies, re-subscription after the server drops the connection, sign-out and sign-in.
#include "demobrokerprocess.h"
#include "net/live/livechannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

// Checks LiveChannel end to end against one demo broker process that initTestCase starts and the
// whole class shares. Messages enter through the broker's "publish" control command, cross the
// channel and land in a Feed through the listener built by recorder. A subscription may reach the
// server late, so a test first publishes probes until one comes back, and only then sends numbered
// messages whose order it compares. Traffic and sign-out run once per SockJS transport; the
// rejected token runs on WebSocket alone.
Q_DECLARE_METATYPE(SockJsTransportKind)

namespace {

struct Feed
{
    QList<int> numbers; // the "n" of every message received, probes left out
    int probes = 0;
};

// The listener holds a reference to `feed`, so the Feed must outlive its deliveries. A body
// {"n":7} appends 7 and {"probe":true} only raises the probe count; a body with neither key would
// append 0, the fallback of toInt(), and upset the list comparisons.
LiveChannel::Listener recorder(Feed &feed)
{
    return [&feed](const QJsonValue &v) {
        if (v[QStringLiteral("probe")].toBool())
            ++feed.probes;
        else
            feed.numbers.append(v[QStringLiteral("n")].toInt());
    };
}

} // namespace

class TestLiveChannel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void liveTraffic_data();
    void liveTraffic();
    void signOutAndInAsAnotherUser_data();
    void signOutAndInAsAnotherUser();
    void rejectedTokenNeverConnects();
    void noBrokerSelected();

private:
    std::unique_ptr<LiveChannel> makeService(SockJsTransportKind kind, const QString &token, int broker = 1);
    void publish(const QString &destination, const QString &body, int broker = 1);
    /// Publishes probes until one arrives: from then on the server surely has the subscription.
    bool waitUntilFlowing(const QString &destination, const Feed &feed, int broker = 1);
    void addTransports();

    std::unique_ptr<DemoBrokerProcess> m_broker;
};

void TestLiveChannel::initTestCase()
{
    qRegisterMetaType<SockJsTransportKind>();
    m_broker = std::make_unique<DemoBrokerProcess>();
    QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
}

void TestLiveChannel::cleanupTestCase()
{
    m_broker.reset();
}

void TestLiveChannel::addTransports()
{
    QTest::addColumn<SockJsTransportKind>("kind");
    QTest::newRow("websocket") << SockJsTransportKind::WebSocket;
    QTest::newRow("xhr-streaming") << SockJsTransportKind::XhrStreaming;
    QTest::newRow("xhr-polling") << SockJsTransportKind::XhrPolling;
}

std::unique_ptr<LiveChannel> TestLiveChannel::makeService(SockJsTransportKind kind, const QString &token, int broker)
{
    LiveChannelOptions options;
    options.reconnectDelayMs = 500;
    // With a single entry in the list the channel has no other transport to fall back on, so a row
    // cannot pass by way of a different one.
    options.sockJs.transports = {kind};
    // The URL is copied into the callback, which fixes the channel to this broker;
    // signOutAndInAsAnotherUser needs it to change and builds its own channel.
    const QString apiUrl = m_broker->apiUrl(broker);
    return std::make_unique<LiveChannel>([apiUrl] { return apiUrl; }, [] { return QStringLiteral("Quorvex Demo"); },
                                         [token] { return token; }, options);
}

void TestLiveChannel::publish(const QString &destination, const QString &body, int broker)
{
    m_broker->control(QStringLiteral("publish"),
                      {{"broker", QStringLiteral("demo%1").arg(broker)}, {"destination", destination}, {"body", body}});
}

bool TestLiveChannel::waitUntilFlowing(const QString &destination, const Feed &feed, int broker)
{
    // Counting from the value at entry lets the same Feed be used again after a reconnect: with 3
    // probes already seen, only a fourth one ends the loop.
    const int before = feed.probes;
    // At most 100 rounds of 50 ms, about five seconds plus the publishing. qWait runs the event
    // loop, without which the listener could not raise the count.
    for (int i = 0; i < 100 && feed.probes == before; ++i) {
        publish(destination, QStringLiteral(R"({"probe":true})"), broker);
        QTest::qWait(50);
    }
    return feed.probes > before;
}

void TestLiveChannel::liveTraffic_data()
{
    addTransports();
}

void TestLiveChannel::liveTraffic()
{
    QFETCH(SockJsTransportKind, kind);
    const QString token = m_broker->login(QStringLiteral("client1"), QStringLiteral("Client@123"));
    QVERIFY(!token.isEmpty());
    auto ws = makeService(kind, token);
    const QString topic = QStringLiteral("/topic/live-test");
    const QString other = QStringLiteral("/topic/live-cancelled");

    // Subscriptions before the connection exists are queued.
    Feed first, second, cancelled;
    LiveSubscription a = ws->subscribe(topic, recorder(first));
    LiveSubscription b = ws->subscribe(topic, recorder(second));
    LiveSubscription c = ws->subscribe(other, recorder(cancelled));
    // Listeners are counted here, not destinations: two on `topic` and one on `other` make 3.
    QCOMPARE(ws->queuedCount(), 3);

    QSignalSpy connected(ws.get(), &LiveChannel::wsConnected);
    QSignalSpy disconnected(ws.get(), &LiveChannel::wsDisconnected);
    std::optional<LiveChannel::ConnectOutcome> outcome;
    ws->connect([&](LiveChannel::ConnectOutcome o, const QString &) { outcome = o; });
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 15000);
    QCOMPARE(outcome, LiveChannel::ConnectOutcome::Connected);
    QCOMPARE(ws->transportName(), SockJsClient::kindName(kind));
    QVERIFY(ws->hasServerSubscription(topic));
    QVERIFY(waitUntilFlowing(topic, first));
    // Proof that `other` was delivering before the cancel; without it the silence checked later
    // would mean nothing.
    QVERIFY(waitUntilFlowing(other, cancelled));

    // Cancelling the queued subscription's handle after the connection came up stops its deliveries.
    c.cancel();
    // Checked at once: `c` was the only listener of `other`, and cancelling it gives up the
    // destination before the event loop runs again.
    QVERIFY(!ws->hasServerSubscription(other));

    // Two listeners, one server subscription, messages in order to both.
    publish(topic, QStringLiteral(R"({"n":1})"));
    publish(other, QStringLiteral(R"({"n":99})"));
    QTRY_COMPARE_WITH_TIMEOUT(first.numbers, QList<int>{1}, 10000);
    QTRY_COMPARE(second.numbers, QList<int>{1});

    // A body that is not JSON is dropped; the next one arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to parse message body:")));
    publish(topic, QStringLiteral("this is not { json"));
    publish(topic, QStringLiteral(R"({"n":2})"));
    QTRY_COMPARE_WITH_TIMEOUT(first.numbers, (QList<int>{1, 2}), 10000);
    QTRY_COMPARE(second.numbers, (QList<int>{1, 2}));
    // The 99 was published before the 2 that has just arrived, which gives a wrong delivery time
    // to show up.
    QVERIFY(cancelled.numbers.isEmpty());

    // The server drops the connection: the channel reconnects after its delay and subscribes the
    // destination again, once, however many listeners it has.
    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    QTest::ignoreMessage(QtInfoMsg, "Re-subscribing to /topic/live-test with 2 listeners");
    m_broker->control(QStringLiteral("drop-connections"), {{"broker", "demo1"}});
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, 10000);
    // Holds because the next attempt starts only after the 500 ms reconnect delay.
    QVERIFY(!ws->isConnected());
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 15000);
    QVERIFY(waitUntilFlowing(topic, first));
    publish(topic, QStringLiteral(R"({"n":3})"));
    publish(topic, QStringLiteral(R"({"n":4})"));
    QTRY_COMPARE_WITH_TIMEOUT(first.numbers, (QList<int>{1, 2, 3, 4}), 10000);
    QTRY_COMPARE(second.numbers, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(first.probes, second.probes); // both listeners, never one twice

    ws->disconnect();
}

void TestLiveChannel::signOutAndInAsAnotherUser_data()
{
    addTransports();
}

void TestLiveChannel::signOutAndInAsAnotherUser()
{
    QFETCH(SockJsTransportKind, kind);
    QString token = m_broker->login(QStringLiteral("client1"), QStringLiteral("Client@123"));
    QVERIFY(!token.isEmpty());
    LiveChannelOptions options;
    options.reconnectDelayMs = 500;
    options.sockJs.transports = {kind};
    // The URL and token callbacks read `brokerNumber` and `token` by reference, so the one channel
    // object moves to the other broker and user when they are reassigned between connections. Both
    // have to be declared before `ws`, which calls back into them.
    int brokerNumber = 1;
    const auto apiUrl = [&] { return m_broker->apiUrl(brokerNumber); };
    LiveChannel ws(
        apiUrl, [] { return QStringLiteral("Quorvex Demo"); }, [&] { return token; }, options);

    Feed old;
    LiveSubscription oldSub = ws.subscribe(QStringLiteral("/topic/session-a"), recorder(old));
    QSignalSpy connected(&ws, &LiveChannel::wsConnected);
    ws.connect();
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 15000);
    QVERIFY(waitUntilFlowing(QStringLiteral("/topic/session-a"), old));

    // Sign-out: everything is forgotten.
    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    ws.disconnect();
    QVERIFY(ws.destinations().isEmpty());
    // Unlike after a dropped connection, the old handle is dead, so the next session has to
    // subscribe afresh.
    QVERIFY(!oldSub.isActive());

    // Sign-in as someone else at the other broker: a new connection with the new token.
    brokerNumber = 2;
    token = m_broker->login(QStringLiteral("dealer1"), QStringLiteral("Dealer@123"), 2);
    QVERIFY(!token.isEmpty());
    Feed fresh;
    // The same destination name as before, so a listener left over from the first session would
    // show itself by receiving the second one's messages.
    LiveSubscription freshSub = ws.subscribe(QStringLiteral("/topic/session-a"), recorder(fresh));
    ws.connect();
    QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 2, 15000);
    QVERIFY(waitUntilFlowing(QStringLiteral("/topic/session-a"), fresh, 2));
    const int oldProbes = old.probes;
    // 7 goes to broker 1 and 8 to broker 2; a list of exactly {8} shows that the channel no longer
    // hears the first broker.
    publish(QStringLiteral("/topic/session-a"), QStringLiteral(R"({"n":7})"), 1);
    publish(QStringLiteral("/topic/session-a"), QStringLiteral(R"({"n":8})"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(fresh.numbers, QList<int>{8}, 10000);
    QCOMPARE(old.probes, oldProbes);
    QVERIFY(old.numbers.isEmpty());
    ws.disconnect();
}

void TestLiveChannel::rejectedTokenNeverConnects()
{
    // A rejected token shows as an ERROR frame or a closed connection, never as a session.
    auto ws = makeService(SockJsTransportKind::WebSocket, QStringLiteral("not-a-token"));
    QSignalSpy connected(ws.get(), &LiveChannel::wsConnected);
    QSignalSpy disconnected(ws.get(), &LiveChannel::wsDisconnected);
    ws->connect();
    // At least one, since the channel may try again and be refused again before the check runs.
    QTRY_VERIFY_WITH_TIMEOUT(disconnected.size() >= 1, 15000);
    QCOMPARE(connected.size(), 0);
    ws->disconnect();
}

void TestLiveChannel::noBrokerSelected()
{
    LiveChannel ws([] { return QString(); }, [] { return QString(); }, [] { return QStringLiteral("t"); });
    std::optional<LiveChannel::ConnectOutcome> outcome;
    QTest::ignoreMessage(QtCriticalMsg, "No broker selected for WebSocket connection");
    ws.connect([&](LiveChannel::ConnectOutcome o, const QString &) { outcome = o; });
    // No event loop turns between connect() and this line, so the refusal has to be reported from
    // within the call.
    QCOMPARE(outcome, LiveChannel::ConnectOutcome::NoBroker);
    QVERIFY(!ws.isConnected());
    QVERIFY(ws.transportName().isEmpty());
}

QTEST_GUILESS_MAIN(TestLiveChannel)
#include "tst_livechannel.moc"

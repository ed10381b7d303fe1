// The live channel's registry, queue, dispatcher, reconnection and heart-beats, over a scripted transport.
#include "net/live/livechannel.h"
#include "net/live/stompframe.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

// Holds its own copies of the bytes, so a test can keep it after the parsed view it came from is
// gone.
struct SentFrame
{
    QByteArray command;
    QMap<QByteArray, QByteArray> headers;
};

/// Plays the server: the test opens, feeds and closes it, and reads what the client sent.
class FakeTransport : public LiveTransport
{
public:
    void open(const QUrl &e) override { endpoint = e; }
    void send(const QByteArray &message) override { sent.append(message); }
    // The sink is cleared first, so this transport can report nothing more to the channel.
    // Deletion waits for the event loop, which lets a test still read the flags and the sent
    // frames directly after the call that caused the shutdown.
    void shutdown(bool graceful) override
    {
        isShutdown = true;
        gracefulShutdown = graceful;
        setSink(nullptr);
        deleteLater();
    }
    QString transportName() const override { return QStringLiteral("fake"); }

    // Turns false once either side has ended the connection, because shutdown and serverClose both
    // clear the sink.
    bool attached() const { return sink() != nullptr; }
    // Like the other server functions, this needs an attached sink and must not be called after
    // the connection has ended.
    void serverOpen() { sink()->transportOpened(); }
    void serverActivity() { sink()->transportActivity(); }
    // Reports activity before the bytes, so incoming data counts as a sign of life even when it
    // holds only part of a frame.
    void serverSend(const QByteArray &bytes)
    {
        sink()->transportActivity();
        sink()->transportMessage(bytes);
    }
    // The sink is kept in a local and cleared before it is told, so the transport is already
    // detached while the channel reacts to the loss.
    void serverClose()
    {
        LiveTransportSink *s = sink();
        setSink(nullptr);
        s->transportClosed(1006, QStringLiteral("dropped"));
    }

    /// STOMP frames the client sent (heart-beat newlines left out), in order.
    QList<SentFrame> frames(const QByteArray &command = {}) const
    {
        // Each sent message is parsed from its start and gives at most one frame. An empty command
        // selects every frame; a lone newline does not parse as a frame and is skipped.
        QList<SentFrame> out;
        for (const QByteArray &bytes : sent) {
            StompFrameView f;
            if (parseStompFrame(bytes, StompVersion::V1_2, f).status != StompParseStatus::Frame)
                continue;
            if (!command.isEmpty() && f.command != command)
                continue;
            SentFrame s{f.command.toByteArray(), {}};
            for (const auto &h : f.headers)
                s.headers.insert(h.name.toByteArray(), h.value.toByteArray());
            out.append(s);
        }
        return out;
    }
    // Counts only messages that are exactly one newline; a newline inside or after a frame does
    // not match.
    int heartbeatsSent() const { return int(sent.count(QByteArray("\n"))); }

    QUrl endpoint;
    QList<QByteArray> sent;
    bool isShutdown = false;
    bool gracefulShutdown = false;
};

// The heart-beat pair is seen from the server: what it can send, then what it wants to receive, in
// milliseconds. The default "0,0" switches both directions off, so tests about other things are
// not disturbed by timers.
QByteArray connectedFrame(const QByteArray &heartbeat = "0,0")
{
    return encodeStompFrame("CONNECTED", {{"version", "1.2"}, {"heart-beat", heartbeat}});
}

// The default destination "/x" matches none of the topics the tests subscribe to, yet they expect
// delivery: a message must find its listeners by the subscription id. The message id is the same
// for every frame, so repeated ids must not be filtered out either.
QByteArray messageFrame(const QByteArray &subscription, const QByteArray &body, const QByteArray &destination = "/x")
{
    return encodeStompFrame("MESSAGE",
                            {{"destination", destination},
                             {"subscription", subscription},
                             {"message-id", "m-1"},
                             {"content-type", "application/json"}},
                            body);
}

} // namespace

// Drives one channel per test, mostly without waiting: the fake transport calls straight into the
// channel, so the effects of a server frame can be checked on the next line. Only reconnection,
// heart-beats and deferred deletion need the event loop. Log lines are part of what is checked,
// since QTest::ignoreMessage fails a test whose announced message never comes, and it has to be
// called before the action that logs.
class TestLiveChannel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void endpointFromApiUrl_data();
    void endpointFromApiUrl();
    void queuedSubscriptionIsMadeOnConnect();
    void twoListenersShareOneServerSubscription();
    void cancellingAQueuedSubscriptionAfterConnect();
    void cancellingWhileQueuedSendsNothing();
    void unsubscribeWithoutListenerRemovesAll();
    void reconnectResubscribesEachDestinationOnce();
    void nonJsonBodyIsDroppedAndNextDelivered();
    void scalarBodiesAreJsonToo();
    void failingListenerDoesNotStopTheOthers();
    void listenersMayChangeTheRegistryWhileCalled();
    void disconnectFromInsideAListener();
    void contextDestructionRemovesListener();
    void splitAndPackedFramesAcrossMessages();
    void errorFrameFailsPendingConnectAndReconnects();
    void concurrentConnectsShareOneAttempt();
    void connectWhenConnectedDoesNothing();
    void noBrokerSelected();
    void signOutAndInAsAnotherUser();
    void heartbeatsFollowNegotiation();
    void missedHeartbeatsCloseAndReconnect();
    void spring00KeepsConnectionWithoutHeartbeats();
    void protocolErrorCloses();
    void sessionRefusal_data();
    void sessionRefusal();
    void refusedTokenOnReconnectIsReported();

private:
    LiveChannel &make(int heartbeatMs = 4000);
    // Null before the first connection attempt, and also once the newest transport has been
    // deleted.
    FakeTransport *last() const { return m_transports.isEmpty() ? nullptr : m_transports.last().data(); }
    FakeTransport *connectNow(const QByteArray &heartbeat = "0,0");

    // The channel reads this and the token through callbacks, so a test can change them after make
    // and the next connection attempt uses the new values.
    QString m_apiUrl;
    QString m_token;
    // Watches the transports without owning them. An entry stays in the list after its object is
    // deleted, so the size is the number of connection attempts made so far in the test.
    QList<QPointer<FakeTransport>> m_transports;
    // Declared after the members its callbacks use, so it is also destroyed before them.
    std::unique_ptr<LiveChannel> m_ws;
};

void TestLiveChannel::init()
{
    m_apiUrl = QStringLiteral("http://127.0.0.1:18480/demo1/api");
    m_token = QStringLiteral("token-one");
    m_transports.clear();
}

// Destroying the channel here ends its pending timers with it; a late reconnection would otherwise
// add a transport to the next test's list.
void TestLiveChannel::cleanup()
{
    m_ws.reset();
}

// The returned reference is valid until cleanup or another call of make, since both destroy the
// channel it points to. Nothing connects yet, which lets a test subscribe beforehand and see the
// queue.
LiveChannel &TestLiveChannel::make(int heartbeatMs)
{
    LiveChannelOptions options;
    // Short enough for the tests to wait for a real reconnection, yet not immediate, so the state
    // between loss and retry can be checked first.
    options.reconnectDelayMs = 30;
    options.heartbeatMs = heartbeatMs;
    // Runs once for every attempt, first connection and reconnection alike, which is what makes
    // counting the list a count of attempts.
    options.transportFactory = [this] {
        auto *t = new FakeTransport;
        m_transports.append(t);
        return t;
    };
    m_ws = std::make_unique<LiveChannel>([this] { return m_apiUrl; }, [] { return QStringLiteral("Quorvex Demo"); },
                                         [this] { return m_token; }, options);
    return *m_ws;
}

// Plays a complete successful handshake: connect, transport open, CONNECTED. Everything happens
// before it returns, so the caller gets a transport whose queued SUBSCRIBE frames are already
// recorded.
FakeTransport *TestLiveChannel::connectNow(const QByteArray &heartbeat)
{
    QTest::ignoreMessage(QtInfoMsg, "WebSocket Connected to: Quorvex Demo");
    // Compares against the earlier size because a test may connect several times. A null result
    // means that connect did not create exactly one transport at once.
    const int before = int(m_transports.size());
    m_ws->connect();
    if (int(m_transports.size()) != before + 1)
        return nullptr;
    FakeTransport *t = last();
    t->serverOpen();
    t->serverSend(connectedFrame(heartbeat));
    return t;
}

void TestLiveChannel::endpointFromApiUrl_data()
{
    QTest::addColumn<QString>("apiUrl");
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("demo") << "http://127.0.0.1:18480/demo1/api"
                          << "http://127.0.0.1:18480/demo1/ws";
    QTest::newRow("https kept") << "https://broker.in/api"
                                << "https://broker.in/ws";
    // Only the first match in the path is replaced: "/api/v1/api" becomes "/ws/v1/api", and the
    // trailing part stays as it was.
    QTest::newRow("first /api only") << "https://broker.in/api/v1/api"
                                     << "https://broker.in/ws/v1/api";
    // The host is not part of the search: "api." hosts stay intact.
    QTest::newRow("api host") << "https://api.broker.in/api"
                              << "https://api.broker.in/ws";
}

void TestLiveChannel::endpointFromApiUrl()
{
    QFETCH(QString, apiUrl);
    QTEST(LiveChannel::endpointFor(apiUrl).toString(), "endpoint");
}

void TestLiveChannel::queuedSubscriptionIsMadeOnConnect()
{
    LiveChannel &ws = make();
    QList<int> received;
    QTest::ignoreMessage(QtInfoMsg, "Queueing subscription for: /topic/ticks");
    // Subscribing without a connection is allowed: the request is queued, and the handle counts as
    // active from the start.
    LiveSubscription sub = ws.subscribe(QStringLiteral("/topic/ticks"), [&](const QJsonValue &v) {
        received.append(v[QStringLiteral("ltp")].toInt());
    });
    QCOMPARE(ws.queuedCount(), 1);
    QVERIFY(sub.isActive());

    std::optional<LiveChannel::ConnectOutcome> outcome;
    // Filled inside the signal handler, so it shows what had been sent at the moment of
    // wsConnected, not at the end of the test.
    QList<QByteArray> sentAtConnected;
    QObject::connect(&ws, &LiveChannel::wsConnected, this, [&] {
        for (const SentFrame &f : last()->frames())
            sentAtConnected.append(f.command);
    });
    ws.connect([&](LiveChannel::ConnectOutcome o, const QString &) { outcome = o; });
    QCOMPARE(m_transports.size(), 1);
    FakeTransport *t = last();
    QCOMPARE(t->endpoint, QUrl(QStringLiteral("http://127.0.0.1:18480/demo1/ws")));
    // Calling connect creates the transport but decides nothing; the outcome stays unset until the
    // server answers CONNECT.
    QVERIFY(!outcome);

    t->serverOpen();
    // An open transport is not yet a session. The client has to send CONNECT first, with the token
    // and the heart-beat interval that make passed in, here 4000 in both directions.
    const QList<SentFrame> connect = t->frames("CONNECT");
    QCOMPARE(connect.size(), 1);
    QCOMPARE(connect[0].headers.value("Authorization"), QByteArray("Bearer token-one"));
    QCOMPARE(connect[0].headers.value("accept-version"), QByteArray("1.2,1.1,1.0"));
    QCOMPARE(connect[0].headers.value("heart-beat"), QByteArray("4000,4000"));

    QTest::ignoreMessage(QtInfoMsg, "WebSocket Connected to: Quorvex Demo");
    // This one call confirms the session, flushes the queue, emits wsConnected and runs the
    // callback, so no waiting is needed before the checks below.
    t->serverSend(connectedFrame());
    QCOMPARE(outcome, LiveChannel::ConnectOutcome::Connected);
    QVERIFY(ws.isConnected());
    QCOMPARE(ws.queuedCount(), 0);
    // ws_connected comes after the queued subscription went out.
    QCOMPARE(sentAtConnected, (QList<QByteArray>{"CONNECT", "SUBSCRIBE"}));
    const QList<SentFrame> subscribe = t->frames("SUBSCRIBE");
    QCOMPARE(subscribe[0].headers.value("destination"), QByteArray("/topic/ticks"));
    QCOMPARE(subscribe[0].headers.value("ack"), QByteArray("auto"));

    // The id is taken from the client's own SUBSCRIBE, as a server would do, so the test does not
    // depend on how ids are formed.
    t->serverSend(messageFrame(subscribe[0].headers.value("id"), R"({"token":256265,"ltp":101})"));
    QCOMPARE(received, QList<int>{101});
}

void TestLiveChannel::twoListenersShareOneServerSubscription()
{
    LiveChannel &ws = make();
    FakeTransport *t = connectNow();
    QStringList calls;
    auto a = ws.subscribe(QStringLiteral("/topic/risk"), [&](const QJsonValue &) { calls << QStringLiteral("a"); });
    auto b = ws.subscribe(QStringLiteral("/topic/risk"), [&](const QJsonValue &) { calls << QStringLiteral("b"); });
    QCOMPARE(t->frames("SUBSCRIBE").size(), 1);
    QCOMPARE(ws.listenerCount(QStringLiteral("/topic/risk")), 2);
    const QByteArray id = t->frames("SUBSCRIBE")[0].headers.value("id");

    t->serverSend(messageFrame(id, "{}"));
    // Listeners of one destination are called in the order in which they subscribed.
    QCOMPARE(calls, (QStringList{"a", "b"}));

    // One listener remains after this, so the server must not be told anything yet. UNSUBSCRIBE
    // belongs to the last listener that leaves.
    a.cancel();
    QVERIFY(!a.isActive());
    QCOMPARE(t->frames("UNSUBSCRIBE").size(), 0);
    t->serverSend(messageFrame(id, "{}"));
    QCOMPARE(calls, (QStringList{"a", "b", "b"}));

    b = LiveSubscription(); // dropping the handle cancels too
    const QList<SentFrame> unsub = t->frames("UNSUBSCRIBE");
    QCOMPARE(unsub.size(), 1);
    QCOMPARE(unsub[0].headers.value("id"), id);
    QVERIFY(!ws.destinations().contains(QStringLiteral("/topic/risk")));
    t->serverSend(messageFrame(id, "{}")); // in flight before the server saw UNSUBSCRIBE
    // Still the three calls from before: a, b, b. A message for an id that is no longer known is
    // dropped quietly.
    QCOMPARE(calls.size(), 3);
}

void TestLiveChannel::cancellingAQueuedSubscriptionAfterConnect()
{
    LiveChannel &ws = make();
    int calls = 0;
    QTest::ignoreMessage(QtInfoMsg, "Queueing subscription for: /topic/sessions");
    auto sub = ws.subscribe(QStringLiteral("/topic/sessions"), [&](const QJsonValue &) { ++calls; });
    FakeTransport *t = connectNow();
    // value(0) gives an empty frame when nothing was sent, so a missing SUBSCRIBE shows up as a
    // failed check instead of an assertion in the list.
    const QByteArray id = t->frames("SUBSCRIBE").value(0).headers.value("id");
    t->serverSend(messageFrame(id, "{}"));
    QCOMPARE(calls, 1);

    sub.cancel(); // the handle made while queued still finds the listener
    QCOMPARE(t->frames("UNSUBSCRIBE").size(), 1);
    t->serverSend(messageFrame(id, "{}"));
    QCOMPARE(calls, 1);
}

void TestLiveChannel::cancellingWhileQueuedSendsNothing()
{
    LiveChannel &ws = make();
    QTest::ignoreMessage(QtInfoMsg, "Queueing subscription for: /topic/a");
    auto sub = ws.subscribe(QStringLiteral("/topic/a"), [](const QJsonValue &) {});
    sub.cancel();
    // Cancelling must take the entry out of the queue; if it stayed, the connection below would
    // subscribe to a topic nobody listens to.
    QCOMPARE(ws.queuedCount(), 0);
    FakeTransport *t = connectNow();
    QCOMPARE(t->frames("SUBSCRIBE").size(), 0);
}

void TestLiveChannel::unsubscribeWithoutListenerRemovesAll()
{
    LiveChannel &ws = make();
    FakeTransport *t = connectNow();
    int calls = 0;
    auto a = ws.subscribe(QStringLiteral("/topic/a"), [&](const QJsonValue &) { ++calls; });
    auto b = ws.subscribe(QStringLiteral("/topic/a"), [&](const QJsonValue &) { ++calls; });
    const QByteArray id = t->frames("SUBSCRIBE")[0].headers.value("id");
    // Removes by destination, not by handle: both listeners go at once, with a single UNSUBSCRIBE
    // for the shared server subscription.
    ws.unsubscribe(QStringLiteral("/topic/a"));
    QCOMPARE(t->frames("UNSUBSCRIBE").size(), 1);
    QVERIFY(!a.isActive());
    QVERIFY(!b.isActive());
    t->serverSend(messageFrame(id, "{}"));
    QCOMPARE(calls, 0);
    // The handle is already inactive, so cancelling it must not send a second UNSUBSCRIBE.
    a.cancel(); // harmless afterwards
    QCOMPARE(t->frames("UNSUBSCRIBE").size(), 1);
}

void TestLiveChannel::reconnectResubscribesEachDestinationOnce()
{
    LiveChannel &ws = make();
    FakeTransport *first = connectNow();
    QList<QString> got;
    auto a1 = ws.subscribe(QStringLiteral("/topic/a"), [&](const QJsonValue &) { got << QStringLiteral("a1"); });
    auto a2 = ws.subscribe(QStringLiteral("/topic/a"), [&](const QJsonValue &) { got << QStringLiteral("a2"); });
    auto b = ws.subscribe(QStringLiteral("/topic/b"), [&](const QJsonValue &) { got << QStringLiteral("b"); });

    // Both spies are created after the first handshake, so the single wsConnected counted further
    // down is the one of the reconnection.
    QSignalSpy disconnected(&ws, &LiveChannel::wsDisconnected);
    QSignalSpy connected(&ws, &LiveChannel::wsConnected);
    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Close reason:")));
    first->serverClose();
    QCOMPARE(disconnected.size(), 1);
    QVERIFY(!ws.isConnected());
    QCOMPARE(ws.listenerCount(QStringLiteral("/topic/a")), 2); // listeners stay

    QTRY_COMPARE(m_transports.size(), 2); // after the reconnection delay
    FakeTransport *second = last();
    second->serverOpen();
    QTest::ignoreMessage(QtInfoMsg, "WebSocket Connected to: Quorvex Demo");
    // The count in the message is the number of listeners, while the number of SUBSCRIBE frames
    // follows the destinations: three listeners here, but two frames.
    QTest::ignoreMessage(QtInfoMsg, "Re-subscribing to /topic/a with 2 listeners");
    QTest::ignoreMessage(QtInfoMsg, "Re-subscribing to /topic/b with 1 listeners");
    second->serverSend(connectedFrame());
    QCOMPARE(connected.size(), 1);
    const QList<SentFrame> subs = second->frames("SUBSCRIBE");
    QCOMPARE(subs.size(), 2);
    QCOMPARE(subs[0].headers.value("destination"), QByteArray("/topic/a"));
    QCOMPARE(subs[1].headers.value("destination"), QByteArray("/topic/b"));

    // Server subscriptions end with their connection, so the ids must come from the second
    // transport. Listeners registered before the loss get these messages without subscribing
    // again.
    second->serverSend(messageFrame(subs[0].headers.value("id"), "{}"));
    second->serverSend(messageFrame(subs[1].headers.value("id"), "{}"));
    QCOMPARE(got, (QList<QString>{"a1", "a2", "b"}));
}

void TestLiveChannel::nonJsonBodyIsDroppedAndNextDelivered()
{
    LiveChannel &ws = make();
    FakeTransport *t = connectNow();
    QList<QJsonValue> got;
    auto sub = ws.subscribe(QStringLiteral("/topic/x"), [&](const QJsonValue &v) { got.append(v); });
    const QByteArray id = t->frames("SUBSCRIBE")[0].headers.value("id");
    // The rest of the message is the JSON parser's own wording, so only its beginning is fixed and
    // some text must follow.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to parse message body: .+")));
    t->serverSend(messageFrame(id, "not json {"));
    QVERIFY(got.isEmpty());
    // The same subscription goes on working: a bad body costs that one message, not the connection
    // or the listener.
    t->serverSend(messageFrame(id, R"({"ok":true})"));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0][QStringLiteral("ok")].toBool(), true);
}

void TestLiveChannel::scalarBodiesAreJsonToo()
{
    LiveChannel &ws = make();
    FakeTransport *t = connectNow();
    QList<QJsonValue> got;
    auto sub = ws.subscribe(QStringLiteral("/topic/x"), [&](const QJsonValue &v) { got.append(v); });
    const QByteArray id = t->frames("SUBSCRIBE")[0].headers.value("id");
    // A JSON text may be any value, so a number, a string and an array must reach the listener
    // just as an object does.
    t->serverSend(messageFrame(id, "42"));
    t->serverSend(messageFrame(id, "\"text\""));
    t->serverSend(messageFrame(id, "[1,2]"));
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[0].toInt(), 42);
    QCOMPARE(got[1].toString(), QStringLiteral("text"));
    QCOMPARE(got[2].toArray().size(), 2);
}

void TestLiveChannel::failingListenerDoesNotStopTheOthers()
{
    LiveChannel &ws = make();
    FakeTransport *t = connectNow();
    int later = 0;
    // Subscribed before the good listener and therefore called first; in the other order the test
    // would pass even if the exception stopped the loop.
    auto bad = ws.subscribe(QStringLiteral("/topic/x"), [](const QJsonValue &) { throw std::runtime_error("boom"); });
    auto good = ws.subscribe(QStringLiteral("/topic/x"), [&](const QJsonValue &) { ++later; });
    const QByteArray id = t->frames("SUBSCRIBE")[0].headers.value("id");
    // The exception ends inside the channel, which logs its what() text together with the
    // destination.
    QTest::ignoreMessage(QtWarningMsg, "Listener of /topic/x failed: boom");
    t->serverSend(messageFrame(id, "{}"));
    QCOMPARE(later, 1);
}

void TestLiveChannel::listenersMayChangeTheRegistryWhileCalled()
{
    LiveChannel &ws = make();
    FakeTransport *t = connectNow();
    QStringList calls;
    // Declared before the listener is made, because its lambda captures all three by reference and
    // assigns or cancels them while it runs.
    LiveSubscription first, second, added;
    // The listener removes its own registration during its own call, so the dispatcher must keep
    // the callable and its list usable until the call returns. Adding comes before the two
    // cancels, which takes the count from 2 to 3, then 2, then 1, and never through 0.
    first = ws.subscribe(QStringLiteral("/topic/x"), [&](const QJsonValue &) {
        calls << QStringLiteral("first");
        added = ws.subscribe(QStringLiteral("/topic/x"), [&](const QJsonValue &) { calls << QStringLiteral("added"); });
        first.cancel();  // itself
        second.cancel(); // the next one: not called for this message any more
    });
    second = ws.subscribe(QStringLiteral("/topic/x"), [&](const QJsonValue &) { calls << QStringLiteral("second"); });
    const QByteArray id = t->frames("SUBSCRIBE")[0].headers.value("id");

    t->serverSend(messageFrame(id, "{}"));
    QCOMPARE(calls, QStringList{"first"}); // the listener added meanwhile waits for the next message
    // The one that is left is the listener added during the call.
    QCOMPARE(ws.listenerCount(QStringLiteral("/topic/x")), 1);
    QCOMPARE(t->frames("UNSUBSCRIBE").size(), 0); // never empty, so the server subscription stays
    t->serverSend(messageFrame(id, "{}"));
    QCOMPARE(calls, (QStringList{"first", "added"}));
}

void TestLiveChannel::disconnectFromInsideAListener()
{
    LiveChannel &ws = make();
    FakeTransport *t = connectNow();
    int after = 0;
    auto a = ws.subscribe(QStringLiteral("/topic/x"), [&](const QJsonValue &) {
        // Announced inside the listener, right before the disconnect that logs it.
        QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
        ws.disconnect();
    });
    auto b = ws.subscribe(QStringLiteral("/topic/x"), [&](const QJsonValue &) { ++after; });
    const QByteArray id = t->frames("SUBSCRIBE")[0].headers.value("id");
    // Two messages in one transport message: the second must not reach anyone either.
    t->serverSend(messageFrame(id, "{}") + messageFrame(id, "{}"));
    QCOMPARE(after, 0);
    QVERIFY(!ws.isConnected());
    // An explicit disconnect clears the registry, unlike a lost connection, which keeps the
    // listeners for the reconnection.
    QVERIFY(ws.destinations().isEmpty());
    QVERIFY(t->isShutdown);
    QCOMPARE(t->frames("DISCONNECT").size(), 1);
    // From here on t must not be used: the wait runs the event loop, which carries out the
    // deferred deletion. The 100 ms cover the 30 ms reconnection delay three times.
    QTest::qWait(100); // bounded: proves no reconnection follows a disconnect
    QCOMPARE(m_transports.size(), 1);
}

void TestLiveChannel::contextDestructionRemovesListener()
{
    LiveChannel &ws = make();
    FakeTransport *t = connectNow();
    int calls = 0;
    LiveSubscription sub;
    {
        // Destroyed at the end of the inner block, while the handle declared outside lives on. The
        // handle must notice that its listener is gone, and as it was the last one, the server
        // subscription ends too.
        QObject view;
        sub = ws.subscribe(
            QStringLiteral("/topic/x"), [&](const QJsonValue &) { ++calls; }, &view);
    }
    QVERIFY(!sub.isActive());
    QCOMPARE(t->frames("UNSUBSCRIBE").size(), 1);
}

void TestLiveChannel::splitAndPackedFramesAcrossMessages()
{
    LiveChannel &ws = make();
    FakeTransport *t = connectNow();
    QList<int> got;
    auto sub = ws.subscribe(QStringLiteral("/topic/x"),
                            [&](const QJsonValue &v) { got.append(v[QStringLiteral("n")].toInt()); });
    const QByteArray id = t->frames("SUBSCRIBE")[0].headers.value("id");

    // The rupee sign takes three bytes in UTF-8, so the body is longer in bytes than in
    // characters. Lengths and cuts have to be counted in bytes.
    const QByteArray one = messageFrame(id, R"({"n":1,"name":"₹ Nifty"})");
    // The first cut falls inside the word MESSAGE, after "MESSA"; the second piece holds bytes 5
    // to 34. Neither completes a frame, so nothing may be delivered yet.
    t->serverSend(one.left(5));
    t->serverSend(one.mid(5, 30));
    QVERIFY(got.isEmpty());
    // One transport message with three parts: the rest of the first frame, the whole second one,
    // and the first 10 bytes of the third. Newlines between frames are allowed by STOMP and must
    // be skipped.
    t->serverSend(one.mid(35) + "\n" + messageFrame(id, R"({"n":2})") + "\n" + messageFrame(id, R"({"n":3})").left(10));
    QCOMPARE(got, (QList<int>{1, 2}));
    // messageFrame gives the same bytes for the same arguments, so this continues the third frame
    // exactly where the 10 bytes above ended.
    t->serverSend(messageFrame(id, R"({"n":3})").mid(10));
    QCOMPARE(got, (QList<int>{1, 2, 3}));
}

void TestLiveChannel::errorFrameFailsPendingConnectAndReconnects()
{
    LiveChannel &ws = make();
    QSignalSpy failed(&ws, &LiveChannel::connectFailed);
    QSignalSpy disconnected(&ws, &LiveChannel::wsDisconnected);
    std::optional<LiveChannel::ConnectOutcome> outcome;
    QString error;
    ws.connect([&](LiveChannel::ConnectOutcome o, const QString &e) {
        outcome = o;
        error = e;
    });
    FakeTransport *t = last();
    // No CONNECTED follows, so the connect callback is still pending when the ERROR frame arrives.
    t->serverOpen();

    QTest::ignoreMessage(QtCriticalMsg, "Broker reported error: Invalid token");
    QTest::ignoreMessage(QtCriticalMsg, "Additional details: JWT expired");
    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Close reason:")));
    // The server's close never comes: the client ends the connection itself.
    t->serverSend(encodeStompFrame("ERROR", {{"message", "Invalid token"}}, "JWT expired"));
    QCOMPARE(outcome, LiveChannel::ConnectOutcome::Failed);
    // The callback gets the frame's message header; the body goes only to the log, as the
    // additional details.
    QCOMPARE(error, QStringLiteral("Invalid token"));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(disconnected.size(), 1);
    // Read before the event loop runs again, while the transport that has been shut down still
    // exists.
    QVERIFY(t->isShutdown);

    QTRY_COMPARE(m_transports.size(), 2); // keeps retrying with the same token
    last()->serverOpen();
    QCOMPARE(last()->frames("CONNECT")[0].headers.value("Authorization"), QByteArray("Bearer token-one"));
}

void TestLiveChannel::concurrentConnectsShareOneAttempt()
{
    LiveChannel &ws = make();
    int done = 0;
    auto cb = [&](LiveChannel::ConnectOutcome o, const QString &) {
        // Inside a lambda a failed QCOMPARE leaves only the lambda, so done stays too low and the
        // check at the end of the test fails as well.
        QCOMPARE(o, LiveChannel::ConnectOutcome::Connected);
        ++done;
    };
    ws.connect(cb);
    // The second call finds an attempt under way and joins it: no second transport, but its
    // callback is kept and answered too.
    ws.connect(cb);
    QCOMPARE(m_transports.size(), 1);
    last()->serverOpen();
    QTest::ignoreMessage(QtInfoMsg, "WebSocket Connected to: Quorvex Demo");
    last()->serverSend(connectedFrame());
    QCOMPARE(done, 2);
}

void TestLiveChannel::connectWhenConnectedDoesNothing()
{
    LiveChannel &ws = make();
    connectNow();
    int done = 0;
    // The callback is answered at once with Connected, before connect returns. Adding the
    // comparison counts only that outcome, so any other result would leave done at 0.
    ws.connect(
        [&](LiveChannel::ConnectOutcome o, const QString &) { done += o == LiveChannel::ConnectOutcome::Connected; });
    QCOMPARE(done, 1);
    QCOMPARE(m_transports.size(), 1);
}

void TestLiveChannel::noBrokerSelected()
{
    // With an empty API address there is nothing to connect to. The callback gets NoBroker
    // immediately, and the factory is not even asked for a transport.
    m_apiUrl.clear();
    LiveChannel &ws = make();
    std::optional<LiveChannel::ConnectOutcome> outcome;
    QTest::ignoreMessage(QtCriticalMsg, "No broker selected for WebSocket connection");
    ws.connect([&](LiveChannel::ConnectOutcome o, const QString &) { outcome = o; });
    QCOMPARE(outcome, LiveChannel::ConnectOutcome::NoBroker);
    QVERIFY(m_transports.isEmpty());
    QVERIFY(!ws.isConnected());
}

void TestLiveChannel::signOutAndInAsAnotherUser()
{
    LiveChannel &ws = make();
    FakeTransport *first = connectNow();
    int oldCalls = 0, newCalls = 0;
    // Subscribed while connected, so it has a server subscription whose id can be replayed on the
    // next connection.
    LiveSubscription old =
        ws.subscribe(QStringLiteral("/topic/user/7/orders"), [&](const QJsonValue &) { ++oldCalls; });
    const QByteArray oldId = first->frames("SUBSCRIBE")[0].headers.value("id");

    QSignalSpy disconnected(&ws, &LiveChannel::wsDisconnected);
    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    ws.disconnect();
    QCOMPARE(disconnected.size(), 1);
    QVERIFY(first->isShutdown);
    // A disconnect asked for by the caller closes gracefully and says goodbye with a DISCONNECT
    // frame.
    QVERIFY(first->gracefulShutdown);
    QCOMPARE(first->frames("DISCONNECT").size(), 1);
    QVERIFY(ws.destinations().isEmpty());
    QVERIFY(!old.isActive());

    // Changed only after the disconnect; the same channel object picks up both values when it
    // connects again.
    m_token = QStringLiteral("token-two");
    m_apiUrl = QStringLiteral("http://127.0.0.1:18480/demo2/api");
    QTest::ignoreMessage(QtInfoMsg, "Queueing subscription for: /topic/user/9/orders");
    // Queued under the new sign-in. The single SUBSCRIBE checked below proves that nothing of the
    // previous user was carried over.
    auto fresh = ws.subscribe(QStringLiteral("/topic/user/9/orders"), [&](const QJsonValue &) { ++newCalls; });
    FakeTransport *second = connectNow();
    QCOMPARE(second->endpoint, QUrl(QStringLiteral("http://127.0.0.1:18480/demo2/ws")));
    QCOMPARE(second->frames("CONNECT")[0].headers.value("Authorization"), QByteArray("Bearer token-two"));
    const QList<SentFrame> subs = second->frames("SUBSCRIBE");
    QCOMPARE(subs.size(), 1);
    QCOMPARE(subs[0].headers.value("destination"), QByteArray("/topic/user/9/orders"));

    // An id from the earlier connection must mean nothing here. If ids started again for each
    // connection, this message could reach the new listener and newCalls would be 2 instead of 1.
    second->serverSend(messageFrame(oldId, "{}"));
    second->serverSend(messageFrame(subs[0].headers.value("id"), "{}"));
    QCOMPARE(oldCalls, 0);
    QCOMPARE(newCalls, 1);
    old.cancel(); // a handle of the previous sign-in does not touch the new registry
    QCOMPARE(ws.listenerCount(QStringLiteral("/topic/user/9/orders")), 1);
}

void TestLiveChannel::heartbeatsFollowNegotiation()
{
    // With 20 ms on the client's side, the results below show which side decides: each direction
    // uses the larger of the two intervals, and a zero from the server turns that direction off.
    LiveChannel &ws = make(20);
    FakeTransport *t = connectNow("30,0"); // the server sends every 30 ms and wants nothing from us
    QCOMPARE(ws.outgoingHeartbeatMs(), 0);
    // The client asked for 20 and the server can send every 30, so 30 is agreed.
    QCOMPARE(ws.incomingHeartbeatMs(), 30);
    QCOMPARE(t->frames("CONNECT")[0].headers.value("heart-beat"), QByteArray("20,20"));
    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    ws.disconnect();

    // The same channel negotiates afresh for every connection. Now the server sends nothing and
    // wants a sign every 25 ms, which is more than the client's 20, so 25 is used for sending.
    FakeTransport *u = connectNow("0,25");
    QCOMPARE(ws.outgoingHeartbeatMs(), 25);
    QCOMPARE(ws.incomingHeartbeatMs(), 0);
    // Three newlines instead of one show that the timer repeats.
    QTRY_VERIFY(u->heartbeatsSent() >= 3);
}

void TestLiveChannel::missedHeartbeatsCloseAndReconnect()
{
    LiveChannel &ws = make(100);
    FakeTransport *t = connectNow("100,100");
    QSignalSpy disconnected(&ws, &LiveChannel::wsDisconnected);
    // Any frame counts as life, a SockJS "h" as much as a STOMP newline: keep it alive for a while.
    for (int i = 0; i < 15; ++i) {
        // Fifteen rounds of 20 ms make about 300 ms, longer than twice the agreed interval of 100
        // ms. Without this activity the channel would have closed before the loop ended.
        t->serverActivity();
        QTest::qWait(20);
    }
    QCOMPARE(disconnected.size(), 0);
    QVERIFY(t->attached());

    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Close reason: no heart-beat")));
    QVERIFY(disconnected.wait(2000)); // silence: more than twice the interval
    QVERIFY(t->isShutdown);
    // A connection given up for silence is treated like a lost one, so a new attempt follows.
    QTRY_COMPARE(m_transports.size(), 2);
}

void TestLiveChannel::spring00KeepsConnectionWithoutHeartbeats()
{
    LiveChannel &ws = make(20);
    // The client offers 20 ms, but the server's zeros win in both directions, so neither sending
    // nor watching for silence may start.
    FakeTransport *t = connectNow("0,0");
    QSignalSpy disconnected(&ws, &LiveChannel::wsDisconnected);
    QTest::qWait(150); // bounded: many intervals of silence are fine when nobody asked for heart-beats
    QCOMPARE(disconnected.size(), 0);
    QCOMPARE(t->heartbeatsSent(), 0);
    QVERIFY(ws.isConnected());
}

void TestLiveChannel::protocolErrorCloses()
{
    LiveChannel &ws = make();
    FakeTransport *t = connectNow();
    QSignalSpy disconnected(&ws, &LiveChannel::wsDisconnected);
    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Close reason: STOMP protocol error")));
    // A backslash followed by q is not an escape that STOMP knows, so the frame is invalid. The
    // closing zero byte is appended separately because the conversion from a C string ends before
    // it.
    t->serverSend("MESSAGE\nbad\\qescape:1\n\n{}" + QByteArray(1, '\0'));
    QCOMPARE(disconnected.size(), 1);
    // A protocol error ends only this connection; the channel still tries again.
    QTRY_COMPARE(m_transports.size(), 2);
}

void TestLiveChannel::sessionRefusal_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("details");
    QTest::addColumn<bool>("refusal");
    // The third column says whether the ERROR means that the session itself is refused. The rows
    // marked false are troubles that a later attempt with the same token may get past.
    QTest::newRow("demo broker") << "Unauthorized" << QByteArray("A valid bearer token is required.") << true;
    QTest::newRow("british spelling") << "Unauthorised" << QByteArray() << true;
    // The message alone says nothing about access here; only the details do, so both texts have to
    // be searched.
    QTest::newRow("spring security")
        << "Failed to send message to ExecutorSubscribableChannel[clientInboundChannel]"
        << QByteArray("nested exception is org.springframework.security.access.AccessDeniedException: Access is denied")
        << true;
    QTest::newRow("expired jwt") << "Invalid JWT" << QByteArray() << true;
    QTest::newRow("forbidden") << "403 Forbidden" << QByteArray() << true;
    QTest::newRow("relay down") << "Broker not available." << QByteArray() << false;
    QTest::newRow("versions") << "Supported protocol versions are 1.2,1.1,1.0" << QByteArray() << false;
    QTest::newRow("simulated") << "Simulated server error" << QByteArray() << false;
}

void TestLiveChannel::sessionRefusal()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, details);
    // The function is static and needs no channel, so none is made for these rows.
    QTEST(LiveChannel::isSessionRefusal(message, details), "refusal");
}

void TestLiveChannel::refusedTokenOnReconnectIsReported()
{
    LiveChannel &ws = make();
    FakeTransport *t = connectNow();
    QVERIFY(t);
    // Both spies start after the successful handshake, so they see only what follows from the
    // errors below.
    QSignalSpy refused(&ws, &LiveChannel::sessionRefused);
    QSignalSpy failed(&ws, &LiveChannel::connectFailed);

    // An error while the session is up is not an answer to CONNECT.
    QTest::ignoreMessage(QtCriticalMsg, "Broker reported error: Unauthorized");
    QTest::ignoreMessage(QtCriticalMsg, "Additional details: ");
    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Close reason:")));
    t->serverSend(encodeStompFrame("ERROR", {{"message", "Unauthorized"}}));
    // The text is one that counts as a refusal, but the session was already confirmed, so the
    // channel only reconnects.
    QCOMPARE(refused.size(), 0);

    // The server came back without our session: the reconnection's CONNECT is refused.
    QTRY_COMPARE(m_transports.size(), 2);
    QTest::ignoreMessage(QtCriticalMsg, "Broker reported error: Unauthorized");
    QTest::ignoreMessage(QtCriticalMsg, "Additional details: A valid bearer token is required.");
    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Close reason:")));
    // Opening sends the CONNECT of the reconnection, so the ERROR that follows is the answer to it
    // and now does count as a refusal.
    last()->serverOpen();
    last()->serverSend(encodeStompFrame("ERROR", {{"message", "Unauthorized"}}, "A valid bearer token is required."));
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().first().toString(), QStringLiteral("Unauthorized"));
    QCOMPARE(failed.size(), 0); // no connect was pending: only the refusal tells

    // A refusal of another kind is only retried.
    QTRY_COMPARE(m_transports.size(), 3);
    QTest::ignoreMessage(QtCriticalMsg, "Broker reported error: Broker not available.");
    QTest::ignoreMessage(QtCriticalMsg, "Additional details: ");
    QTest::ignoreMessage(QtWarningMsg, "WebSocket connection closed");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Close reason:")));
    last()->serverOpen();
    // Also an answer to CONNECT, but its text is not a refusal: the count of refused stays at 1
    // and a fourth attempt follows. The third attempt shows that a refusal does not stop the
    // retries either.
    last()->serverSend(encodeStompFrame("ERROR", {{"message", "Broker not available."}}));
    QCOMPARE(refused.size(), 1);
    QTRY_COMPARE(m_transports.size(), 4);
}

// A QCoreApplication is enough: the tests need an event loop for timers and deferred deletion, but
// no window system.
QTEST_GUILESS_MAIN(TestLiveChannel)
#include "tst_livechannel.moc"

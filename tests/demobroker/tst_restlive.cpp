// What the REST side pushes on the live channel: session events, engine changes, ticks and wallet requests,
// seen by a raw WebSocket STOMP client.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

namespace {
// Drives a demo broker process through its REST API and control calls, and checks what arrives at
// STOMP clients connected to it over WebSocket. A test logs a user in, connects a StompProbe with
// the token, subscribes, triggers something and then looks for a matching frame. Incoming text is
// cut into StompMessage frames that pile up in the probe, and the wait and lookup methods search
// that list. Subscribing has to come before the trigger, and a check that no message arrived needs
// settle first. The broker process is shared by the tests, so state carries over.
struct StompMessage
{
    QByteArray command;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
    // A body that is not a JSON object gives an empty object, so a predicate then sees undefined
    // values instead of an error.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString destination() const { return QString::fromUtf8(headers.value("destination")); }
};

/// A minimal STOMP 1.2 client over the broker's raw WebSocket endpoint.
class StompProbe : public QObject
{
public:
    // Opening is asynchronous: the constructor returns before the handshake is done, and
    // connectWith does the waiting. The handlers run from the event loop, so frames come in only
    // while a test is waiting.
    explicit StompProbe(const QString &url)
    {
        // Text goes back to UTF-8 bytes before parsing, so body sizes are counted in bytes, as the
        // content-length header counts them.
        connect(&m_socket, &QWebSocket::textMessageReceived, this,
                [this](const QString &text) { feed(text.toUtf8()); });
        connect(&m_socket, &QWebSocket::disconnected, this, [this] { m_closed = true; });
        m_socket.open(QUrl(url));
    }

    // Returns true only once a CONNECTED frame has come. Call it once, before any subscribe; false
    // covers a failed handshake, a refused token and a timeout alike.
    bool connectWith(const QString &token)
    {
        if (!QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000))
            return false;
        // The token travels as a header of the CONNECT frame, not of the HTTP handshake. A
        // heart-beat of 0,0 turns heart-beats off in both directions, so a quiet probe needs no
        // timer.
        send("CONNECT",
             {{"accept-version", "1.2"},
              {"host", "localhost"},
              {"heart-beat", "0,0"},
              {"Authorization", "Bearer " + token.toLatin1()}});
        (void)QTest::qWaitFor([this] { return has("CONNECTED") || has("ERROR") || m_closed; }, 10000);
        // The wait also ends on ERROR or on a closed socket, so a refusal is noticed at once
        // instead of after 10 seconds. Which of the three ended it is decided here.
        return has("CONNECTED");
    }

    // Asks for a receipt and waits until it comes back. After a true result the broker has handled
    // the SUBSCRIBE frame, so a test can trigger an event without racing its own subscription. The
    // receipt does not show that the topic is permitted: a refused one is acknowledged too.
    bool subscribe(const QString &destination)
    {
        // The counter gives each subscription its own id and receipt: the first call uses sub-1
        // and r-1, the second sub-2 and r-2. A receipt left in the list by an earlier call
        // therefore cannot satisfy a later one.
        const QByteArray receipt = "r-" + QByteArray::number(++m_ids);
        send("SUBSCRIBE",
             {{"id", "sub-" + QByteArray::number(m_ids)}, {"destination", destination.toUtf8()}, {"receipt", receipt}});
        return QTest::qWaitFor(
            [&] {
                return std::any_of(m_frames.cbegin(), m_frames.cend(), [&](const StompMessage &f) {
                    return f.command == "RECEIPT" && f.headers.value("receipt-id") == receipt;
                });
            },
            10000);
    }

    /// Waits for a MESSAGE on `destination` whose JSON body satisfies `match`; returns it (empty when none came).
    StompMessage waitMessage(const QString &destination, const std::function<bool(const QJsonObject &)> &match,
                             int timeoutMs = 10000)
    {
        // The search starts at the oldest frame each time and removes nothing, so a message that
        // came before the call counts, and the same predicate finds the same frame again. To get a
        // newer message, the predicate must rule out the older ones. Unlike in got, it must not be
        // an empty function.
        StompMessage found;
        (void)QTest::qWaitFor(
            [&] {
                for (const StompMessage &frame : std::as_const(m_frames)) {
                    if (frame.command == "MESSAGE" && frame.destination() == destination && match(frame.json())) {
                        found = frame;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        // A timeout leaves the default frame, which callers recognise by its empty body or by the
        // missing JSON fields. A real message with an empty body would look the same.
        return found;
    }

    /// Whether a MESSAGE on `destination` whose JSON body satisfies `match` has arrived.
    bool got(const QString &destination, const std::function<bool(const QJsonObject &)> &match = {}) const
    {
        // Looks at what is already in the list and does not wait. A false result therefore means
        // "never sent" only after settle has flushed the connection.
        return std::any_of(m_frames.cbegin(), m_frames.cend(), [&](const StompMessage &f) {
            return f.command == "MESSAGE" && f.destination() == destination && (!match || match(f.json()));
        });
    }

    // Checks the whole life of the connection, not just the latest frame: one ERROR or MESSAGE
    // keeps this true from then on.
    bool has(const QByteArray &command) const
    {
        return std::any_of(m_frames.cbegin(), m_frames.cend(),
                           [&](const StompMessage &f) { return f.command == command; });
    }
    // Returns at once when the connection has already ended. To check that a connection stays
    // open, pass a short timeout, because a passing check then waits for all of it.
    bool waitClosed(int timeoutMs = 10000)
    {
        return QTest::qWaitFor([this] { return m_closed; }, timeoutMs);
    }

private:
    // Writes the STOMP layout: the command line, one name:value line per header, a blank line and
    // a closing NUL, with no body. Header values go out as given, without escaping, so they must
    // not contain line breaks.
    void send(const QByteArray &command, const QList<QPair<QByteArray, QByteArray>> &headers)
    {
        QByteArray frame = command + '\n';
        for (const auto &[name, value] : headers)
            frame += name + ':' + value + '\n';
        frame += '\n';
        // The NUL ends the frame; without it the receiver would keep waiting for the rest. It
        // survives the conversion below because QByteArray carries its own length.
        frame += '\0';
        m_socket.sendTextMessage(QString::fromUtf8(frame));
    }

    // Turns the incoming text into frames. It does not assume that one WebSocket message is one
    // frame: a message may hold several, or just a part of one, whose bytes stay in the buffer
    // until the closing NUL arrives.
    void feed(const QByteArray &data)
    {
        m_buffer += data;
        qsizetype end;
        // Frames are cut at the NUL and content-length is not consulted, so a body must not
        // contain a NUL itself.
        while ((end = m_buffer.indexOf('\0')) >= 0) {
            QByteArray raw = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            // STOMP allows line ends between frames, and heart-beats are bare line ends. They have
            // to go first, or the command would be read from an empty line.
            while (raw.startsWith('\n') || raw.startsWith('\r'))
                raw.remove(0, 1);
            // Nothing but line ends stood before this NUL, so there is no frame to record.
            if (raw.isEmpty())
                continue;
            // The first blank line parts the headers from the body; later blank lines belong to
            // the body.
            const qsizetype split = raw.indexOf("\n\n");
            const QList<QByteArray> lines = raw.left(split).split('\n');
            StompMessage frame;
            frame.command = lines.value(0).trimmed();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                // Only the first colon separates. For "destination:/topic/ticks" it is at index
                // 11, so the name is the first 11 bytes and the value starts at 12; further colons
                // stay in the value. Lines with no colon, or with an empty name, are skipped.
                const qsizetype colon = lines[i].indexOf(':');
                // When a header is repeated the first one counts, as STOMP 1.2 requires, hence the
                // check before inserting.
                if (colon > 0 && !frame.headers.contains(lines[i].left(colon)))
                    frame.headers.insert(lines[i].left(colon), lines[i].mid(colon + 1));
            }
            frame.body = split >= 0 ? raw.mid(split + 2) : QByteArray();
            m_frames.append(frame);
        }
    }

    QWebSocket m_socket;
    // The start of a frame whose closing NUL has not arrived yet; empty between complete frames.
    QByteArray m_buffer;
    // Each frame received on this connection, in order of arrival. It is never trimmed, so the
    // lookups can be made after the event.
    QList<StompMessage> m_frames;
    // Set when the socket disconnects and never cleared: a probe stands for one connection, and
    // reconnecting takes a new probe.
    bool m_closed = false;
    int m_ids = 0;
};

QString websocketUrl(DemoBrokerProcess &broker, int n = 1)
{
    return broker.wsUrl(n).replace(QLatin1String("http://"), QLatin1String("ws://")) + QStringLiteral("/websocket");
}

/// Settles what `probe` was sent so far: a marker published now on a topic the probe listens to arrives after
/// everything published before it on the same connection.
bool settle(DemoBrokerProcess &broker, StompProbe &probe)
{
    // A fresh topic per call, marker-1, then marker-2 and so on, across all tests. With a fixed
    // topic, the marker of an earlier call would still be in the probe's list and end the wait too
    // early.
    static int markers = 0;
    const QString topic = QStringLiteral("/topic/marker-%1").arg(++markers);
    if (!probe.subscribe(topic))
        return false;
    // The marker goes through broker "demo1", so the probe must be connected to that one. The body
    // must not be empty, since the line below takes an empty body as a timeout.
    broker.control(QStringLiteral("publish"), {{"broker", "demo1"}, {"destination", topic}, {"body", "{}"}});
    return !probe.waitMessage(topic, [](const QJsonObject &) { return true; }).body.isEmpty();
}

// A one-share market order in which only the request id varies, so two orders in one test can be
// told apart by it.
QJsonObject marketOrder(const QString &requestId)
{
    return QJsonObject{
        {"symbol", "ITC"},      {"exchange", "NSE"},           {"side", "BUY"}, {"type", "MARKET"}, {"quantity", 1},
        {"productType", "MIS"}, {"clientRequestId", requestId}};
}

// Reads the session id from the token's payload, the middle of its three dot-separated parts: for
// "aaa.bbb.ccc" that is "bbb". It is decoded without checking the signature, which is enough for
// comparing ids. An empty or malformed token gives an empty string.
QString sidOf(const QString &token)
{
    const QByteArray payload =
        QByteArray::fromBase64(token.section(QLatin1Char('.'), 1, 1).toLatin1(), QByteArray::Base64UrlEncoding);
    return QJsonDocument::fromJson(payload).object().value(QStringLiteral("sid")).toString();
}
} // namespace

// The tests run in the order of their declaration against one broker. Sessions, orders and
// balances left by one are still there for the next, so checks match on ids, references or
// differences rather than on a clean start.
class TestRestLive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Valid between initTestCase and cleanupTestCase only, as it dereferences the pointer without
    // a check.
    DemoBrokerProcess &broker() { return *m_broker; }

private Q_SLOTS:
    void initTestCase()
    {
        // Asks for a tick every 50 ms, so the 10-second waits span about 200 intervals. If the
        // broker does not come up, the failed check below keeps the tests from running.
        m_broker = std::make_unique<DemoBrokerProcess>(
            QStringList{QStringLiteral("--tick-interval-ms"), QStringLiteral("50")});
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }

    void cleanupTestCase() { m_broker.reset(); }

    void sessionEventsAreAnnounced()
    {
        const QString admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        StompProbe watcher(websocketUrl(broker()));
        QVERIFY(watcher.connectWith(admin));
        QVERIFY(watcher.subscribe(QStringLiteral("/topic/sessions")));

        // The watcher is already subscribed at this point; a login made earlier would not be
        // announced to it.
        const QString first = broker().login(QStringLiteral("client4"), QStringLiteral("Client@123"));
        const QString firstSid = sidOf(first);
        const StompMessage login = watcher.waitMessage(QStringLiteral("/topic/sessions"), [&](const QJsonObject &m) {
            return m.value("type") == "LOGIN" && m.value("sessionId") == firstSid;
        });
        // There is no separate check for a timeout: an empty message gives an empty session id,
        // and the comparison below fails.
        const QJsonObject session = login.json().value(QStringLiteral("session")).toObject();
        QCOMPARE(session.value(QStringLiteral("sessionId")).toString(), firstSid);
        QCOMPARE(session.value(QStringLiteral("userId")).toInteger(), 104);
        QCOMPARE(session.value(QStringLiteral("username")).toString(), QStringLiteral("client4"));
        QCOMPARE(session.value(QStringLiteral("role")).toString(), QStringLiteral("ROLE_CLIENT"));
        QCOMPARE(session.value(QStringLiteral("ipAddress")).toString(), QStringLiteral("127.0.0.1"));
        QVERIFY(!session.value(QStringLiteral("loginTime")).toString().isEmpty());
        // The header counts bytes, and so does body, which is kept as UTF-8.
        QCOMPARE(login.headers.value("content-length").toInt(), login.body.size());

        // Signing in again ends the older session (client4 has no multi-session).
        const QString second = broker().login(QStringLiteral("client4"), QStringLiteral("Client@123"));
        // The type has to be part of the match, because the LOGIN of the same session is still in
        // the list.
        const StompMessage replaced = watcher.waitMessage(QStringLiteral("/topic/sessions"), [&](const QJsonObject &m) {
            return m.value("type") == "LOGOUT" && m.value("sessionId") == firstSid;
        });
        QCOMPARE(
            replaced.json().value(QStringLiteral("session")).toObject().value(QStringLiteral("username")).toString(),
            QStringLiteral("client4"));

        QCOMPARE(broker().api("POST", QStringLiteral("/auth/logout"), QJsonValue(QJsonValue::Undefined), second).status,
                 200);
        // Matching the second session's id matters here: the LOGOUT of the first one is already in
        // the list and would otherwise be returned.
        const StompMessage logout = watcher.waitMessage(QStringLiteral("/topic/sessions"), [&](const QJsonObject &m) {
            return m.value("type") == "LOGOUT" && m.value("sessionId") == sidOf(second);
        });
        QVERIFY(!logout.body.isEmpty());
    }

    // Ending a session over REST must also close the WebSocket opened with its token. The session
    // is found by the sid inside that token.
    void endedSessionLosesItsLiveConnection()
    {
        const QString token = broker().login(QStringLiteral("client5"), QStringLiteral("Client@123"));
        StompProbe probe(websocketUrl(broker()));
        QVERIFY(probe.connectWith(token));
        QVERIFY(probe.subscribe(QStringLiteral("/topic/user/105/orders")));
        const QString admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QCOMPARE(
            broker()
                .api("DELETE", QStringLiteral("/sessions/") + sidOf(token), QJsonValue(QJsonValue::Undefined), admin)
                .status,
            200);
        QVERIFY(probe.waitClosed());

        // A token of an ended session cannot connect again.
        StompProbe again(websocketUrl(broker()));
        // The refusal may come as an ERROR frame or as a closed socket; connectWith returns false
        // for both.
        QVERIFY(!again.connectWith(token));
    }

    // Follows one order and one deposit to two audiences: the client's own topics and the staff
    // topics. All subscriptions are in place before the order goes out, as the fill may be pushed
    // before the REST reply is read.
    void engineChangesArePushed()
    {
        const QString client = broker().login(QStringLiteral("client1"), QStringLiteral("Client@123"));
        const QString admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        StompProbe own(websocketUrl(broker()));
        QVERIFY(own.connectWith(client));
        for (const char *leaf : {"orders", "positions", "risk"})
            QVERIFY(own.subscribe(QStringLiteral("/topic/user/101/") + QLatin1String(leaf)));
        StompProbe desk(websocketUrl(broker()));
        QVERIFY(desk.connectWith(admin));
        QVERIFY(desk.subscribe(QStringLiteral("/topic/live-activity")));
        QVERIFY(desk.subscribe(QStringLiteral("/topic/admin/wallet")));

        const auto placed = broker().api("POST", QStringLiteral("/trader/orders"),
                                         QJsonObject{{"symbol", "ITC"},
                                                     {"exchange", "NSE"},
                                                     {"side", "BUY"},
                                                     {"type", "MARKET"},
                                                     {"quantity", 5},
                                                     {"productType", "MIS"},
                                                     {"clientRequestId", "live-1"}},
                                         client);
        QCOMPARE(placed.status, 200);
        const qint64 orderId = placed.data().toObject().value(QStringLiteral("id")).toInteger();

        // The topic may carry several states of the same order, so the match needs both the id
        // from the REST reply and the final status.
        QVERIFY(!own.waitMessage(QStringLiteral("/topic/user/101/orders"),
                                 [&](const QJsonObject &o) {
                                     return o.value("id").toInteger() == orderId && o.value("status") == "FILLED";
                                 })
                     .body.isEmpty());
        QVERIFY(!own.waitMessage(QStringLiteral("/topic/user/101/positions"),
                                 [](const QJsonObject &p) { return p.value("symbol") == "ITC"; })
                     .body.isEmpty());
        QVERIFY(!own.waitMessage(QStringLiteral("/topic/user/101/risk"),
                                 [](const QJsonObject &r) { return r.contains("usedMargin"); })
                     .body.isEmpty());
        const StompMessage activity =
            desk.waitMessage(QStringLiteral("/topic/live-activity"), [&](const QJsonObject &e) {
                return e.value("type") == "ORDER_FILLED" && e.value("clientId").toInteger() == 101;
            });
        // Also catches a timeout, since an empty message has no symbol.
        QCOMPARE(activity.json().value(QStringLiteral("symbol")).toString(), QStringLiteral("ITC"));

        const auto deposit =
            broker().api("POST", QStringLiteral("/trader/funds/deposit"),
                         QJsonObject{{"amount", 1000}, {"method", "BANK"}, {"referenceId", "LIVE-REF"}}, client);
        QCOMPARE(deposit.status, 200);
        // The reference id ties the wallet message to this deposit; the activity event below is
        // recognised by its type and amount.
        QVERIFY(!desk.waitMessage(QStringLiteral("/topic/admin/wallet"),
                                  [](const QJsonObject &w) { return w.value("referenceId") == "LIVE-REF"; })
                     .body.isEmpty());
        QVERIFY(!desk.waitMessage(QStringLiteral("/topic/live-activity"),
                                  [](const QJsonObject &e) {
                                      return e.value("type") == "DEPOSIT_REQUESTED" &&
                                          e.value("amount").toDouble() == 1000;
                                  })
                     .body.isEmpty());
    }

    void historyCorrectionPushesTheNewBalance()
    {
        // A staff correction reaches the signed-in client the way a deposit does: new figures on its risk topic.
        const QString client = broker().login(QStringLiteral("client5"), QStringLiteral("Client@123"));
        const QString admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        StompProbe own(websocketUrl(broker()));
        QVERIFY(own.connectWith(client));
        QVERIFY(own.subscribe(QStringLiteral("/topic/user/105/risk")));
        // Keeps the last deposit in the order the list is returned. The account must already have
        // one, or the check after the loop fails.
        QJsonObject deposit;
        for (const QJsonValue &entry :
             broker()
                 .api("GET", QStringLiteral("/transactions/client/105"), QJsonValue(QJsonValue::Undefined), admin)
                 .data()
                 .toArray()) {
            if (entry.toObject().value("type") == "DEPOSIT")
                deposit = entry.toObject();
        }
        QVERIFY(!deposit.isEmpty());
        // Has to be read before the correction, as the expected balance is built on it.
        const double before = broker()
                                  .api("GET", QStringLiteral("/trader/risk"), QJsonValue(QJsonValue::Undefined), client)
                                  .data()
                                  .toObject()
                                  .value("balance")
                                  .toDouble();
        // Raising the deposit by 1234 must raise the balance by the same: a deposit of 5000
        // becomes 6234, and a balance of 8000 becomes 9234.
        const double amount = deposit.value("amount").toDouble() + 1234;
        // For a cash entry the amount travels as quantity, with price 0. Description and time are
        // sent back as they were, so the amount is what changes.
        const auto corrected = broker().api(
            "POST", QStringLiteral("/dealer/history/transaction/%1/update").arg(deposit.value("id").toInteger()),
            QJsonObject{{"quantity", amount},
                        {"price", 0},
                        {"side", "DEPOSIT"},
                        {"brokerage", QJsonValue()},
                        {"description", deposit.value("description")},
                        {"createdAt", deposit.value("createdAt").toString() + ".000"},
                        {"reason", "History Update"}},
            admin);
        QCOMPARE(corrected.status, 200);
        // Waits for the right figure, not just for any risk message, because one with the old
        // balance may come first. The small tolerance absorbs rounding in the doubles.
        QVERIFY(!own.waitMessage(QStringLiteral("/topic/user/105/risk"),
                                 [&](const QJsonObject &r) {
                                     return std::abs(r.value("balance").toDouble() - (before + 1234)) < 0.005;
                                 })
                     .body.isEmpty());
    }

    void testControlsReachLiveConnections()
    {
        const QString admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        StompProbe probe(websocketUrl(broker()));
        QVERIFY(probe.connectWith(admin));
        QVERIFY(probe.subscribe(QStringLiteral("/topic/custom")));

        // The body is deliberately not JSON, to show that it is passed on as it is. For the same
        // reason the check below looks for a MESSAGE frame and not for fields.
        const QJsonObject published = broker().control(
            QStringLiteral("publish"), {{"broker", "demo1"}, {"destination", "/topic/custom"}, {"body", "not json {"}});
        // Counts this probe alone, as nothing else subscribes to this topic.
        QCOMPARE(published.value(QStringLiteral("data")).toObject().value(QStringLiteral("subscribers")).toInt(), 1);
        QVERIFY(QTest::qWaitFor([&] { return probe.has("MESSAGE"); }, 10000));

        // Dropping the other broker's connections leaves this one alone; dropping its own ends it.
        broker().control(QStringLiteral("drop-connections"), {{"broker", "demo2"}});
        // The 300 ms are spent in full when the test passes, so the limit is kept short.
        QVERIFY(!probe.waitClosed(300));
        broker().control(QStringLiteral("drop-connections"), {{"broker", "demo1"}});
        QVERIFY(probe.waitClosed());

        // The first probe is closed for good, so the simulated error needs a new connection. The
        // admin token still works: dropping a connection does not end the session.
        StompProbe second(websocketUrl(broker()));
        QVERIFY(second.connectWith(admin));
        broker().control(QStringLiteral("stomp-error"), {{"broker", "demo1"}, {"message", "Simulated"}});
        QVERIFY(QTest::qWaitFor([&] { return second.has("ERROR"); }, 10000));
        QVERIFY(second.waitClosed());
    }

    void frozenInstrumentSendsNoTicksUntilThawed()
    {
        const QString client = broker().login(QStringLiteral("client2"), QStringLiteral("Client@123"));
        StompProbe probe(websocketUrl(broker()));
        QVERIFY(probe.connectWith(client));
        QVERIFY(probe.subscribe(QStringLiteral("/topic/ticks")));
        constexpr qint64 kFrozen = 256001; // RELIANCE
        constexpr qint64 kLive = 9024482;  // the nearest NIFTY future, which trades at nearly every step
        // Frozen before the instruments are requested, so that no tick of it can slip in between
        // the two calls.
        broker().control(QStringLiteral("freeze"), {{"token", kFrozen}});
        QCOMPARE(broker()
                     .api("POST", QStringLiteral("/market/subscribe"),
                          QJsonObject{{"tokens", QJsonArray{kFrozen, kLive}}}, client)
                     .status,
                 200);
        // Tick after tick of the live one (each trade adds to its volume), none of the frozen one.
        qint64 volume = -1;
        // Starting at -1 accepts any first tick, even with volume 0. After that a strictly larger
        // volume forces a newer tick, although the search begins at the oldest frame: with volumes
        // 100, 100, 150 the second round returns the 150. Forty rounds thus prove that ticks kept
        // flowing while the other instrument was silent.
        for (int round = 0; round < 40; ++round) {
            const StompMessage m = probe.waitMessage(QStringLiteral("/topic/ticks"), [&](const QJsonObject &t) {
                return t.value("token").toInteger() == kLive && t.value("volume").toInteger() > volume;
            });
            QVERIFY(!m.body.isEmpty());
            volume = m.json().value(QStringLiteral("volume")).toInteger();
        }
        // Brings in whatever was sent before now, so that the absence checked next is not just a
        // late message.
        QVERIFY(settle(broker(), probe));
        QVERIFY(!probe.got(QStringLiteral("/topic/ticks"),
                           [&](const QJsonObject &t) { return t.value("token").toInteger() == kFrozen; }));

        broker().control(QStringLiteral("freeze"), {{"token", kFrozen}, {"frozen", false}});
        // No filter on time is needed: the check above found no tick of this instrument, so any
        // match has arrived since.
        const StompMessage thawed = probe.waitMessage(QStringLiteral("/topic/ticks"), [&](const QJsonObject &t) {
            return t.value("token").toInteger() == kFrozen;
        });
        QVERIFY(thawed.json().value(QStringLiteral("ltp")).toDouble() > 0);

        // An unknown instrument is refused.
        QCOMPARE(broker()
                     .request("POST", broker().baseUrl() + QStringLiteral("/test-control/freeze"), R"({"token":1})")
                     .status,
                 404);
    }

    // Each row is a user, a topic and whether a message published there must arrive. Column names
    // must match the QFETCH names in the test, and values must follow the column order.
    void topicsFollowPermissionCodes_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("allowed");
        const QString client = QStringLiteral("Client@123");
        const QString dealer = QStringLiteral("Dealer@123");
        QTest::newRow("client: quotes") << "client6" << client << "/topic/ticks" << true;
        QTest::newRow("client: sessions") << "client6" << client << "/topic/sessions" << true;
        // client6 has user id 106, so this topic is its own and 107 in the next row is somebody
        // else's.
        QTest::newRow("client: own orders") << "client6" << client << "/topic/user/106/orders" << true;
        QTest::newRow("client: other's orders") << "client6" << client << "/topic/user/107/orders" << false;
        QTest::newRow("client: live activity") << "client6" << client << "/topic/live-activity" << false;
        QTest::newRow("client: wallet") << "client6" << client << "/topic/admin/wallet" << false;
        QTest::newRow("client: risk") << "client6" << client << "/topic/risk" << false;
        // A topic without a rule of its own is open to a plain client. The marker topics of settle
        // rely on this, for each user in the table.
        QTest::newRow("client: other topics") << "client6" << client << "/topic/anything" << true;
        QTest::newRow("risk desk: risk") << "riskdesk" << dealer << "/topic/risk" << true;
        QTest::newRow("risk desk: live activity") << "riskdesk" << dealer << "/topic/live-activity" << false;
        QTest::newRow("risk desk: wallet") << "riskdesk" << dealer << "/topic/admin/wallet" << false;
        // The risk desk reaches a single client's topic although the desk-wide activity and wallet
        // topics are closed to it.
        QTest::newRow("risk desk: a client's risk") << "riskdesk" << dealer << "/topic/user/112/risk" << true;
        QTest::newRow("dealer: wallet") << "dealer2" << dealer << "/topic/admin/wallet" << true;
        QTest::newRow("dealer: live activity") << "dealer2" << dealer << "/topic/live-activity" << false;
        // User 112 belongs to dealer2 and 101 does not, so the same kind of topic is open in one
        // row and closed in the next.
        QTest::newRow("dealer: own client") << "dealer2" << dealer << "/topic/user/112/orders" << true;
        QTest::newRow("dealer: another's client") << "dealer2" << dealer << "/topic/user/101/orders" << false;
        QTest::newRow("manager: live activity") << "manager1"
                                                << "Manager@123"
                                                << "/topic/live-activity" << true;
        QTest::newRow("admin: live activity") << "admin"
                                              << "Admin@123"
                                              << "/topic/live-activity" << true;
    }

    void topicsFollowPermissionCodes()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, destination);
        QFETCH(bool, allowed);
        const QString token = broker().login(username, password);
        QVERIFY(!token.isEmpty());
        StompProbe probe(websocketUrl(broker()));
        QVERIFY(probe.connectWith(token));
        // A refused subscription is acknowledged like any other and simply receives nothing.
        QVERIFY(probe.subscribe(destination));
        // Publishing through the control call makes sure there is something to receive, so silence
        // can only come from the permission.
        broker().control(QStringLiteral("publish"),
                         {{"broker", "demo1"}, {"destination", destination}, {"body", R"({"probe":1})"}});
        // Must come before the check: got does not wait, and without the marker a slow message
        // would pass for a refused one.
        QVERIFY(settle(broker(), probe));
        // Any message on the topic counts, so in the refused rows a genuine event would fail the
        // test as well.
        QCOMPARE(probe.got(destination), allowed);
        // The connection and its other subscriptions live on: a refusal is not a lost session.
        QVERIFY(!probe.has("ERROR"));
        // A receipt and a marker arriving now show that the connection still works in both
        // directions, also after a refusal.
        QVERIFY(probe.subscribe(QStringLiteral("/topic/ticks")));
        QVERIFY(settle(broker(), probe));
    }

    // Runs the same events past two staff users, of whom the admin sees both clients and the
    // manager just one. The admin's connection is the control: what it received was really sent.
    void accountEventsReachOnlyThoseWhoReachTheAccount()
    {
        const QString manager = broker().login(QStringLiteral("manager1"), QStringLiteral("Manager@123"));
        const QString admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        StompProbe branch(websocketUrl(broker()));
        StompProbe head(websocketUrl(broker()));
        QVERIFY(branch.connectWith(manager));
        QVERIFY(head.connectWith(admin));
        for (StompProbe *p : {&branch, &head}) {
            QVERIFY(p->subscribe(QStringLiteral("/topic/live-activity")));
            QVERIFY(p->subscribe(QStringLiteral("/topic/admin/wallet")));
        }

        // client23 has no dealer: outside the manager's branch. client7 sits under dealer1, inside it.
        const QString outside = broker().login(QStringLiteral("client23"), QStringLiteral("Client@123"));
        const QString inside = broker().login(QStringLiteral("client7"), QStringLiteral("Client@123"));
        QCOMPARE(broker().api("POST", QStringLiteral("/trader/orders"), marketOrder("reach-out"), outside).status, 200);
        QCOMPARE(broker()
                     .api("POST", QStringLiteral("/trader/funds/deposit"),
                          QJsonObject{{"amount", 500}, {"method", "BANK"}, {"referenceId", "REACH-OUT"}}, outside)
                     .status,
                 200);
        QCOMPARE(broker().api("POST", QStringLiteral("/trader/orders"), marketOrder("reach-in"), inside).status, 200);
        // Each probe needs its own marker, since the order of arrival is known only within one
        // connection.
        QVERIFY(settle(broker(), branch));
        QVERIFY(settle(broker(), head));

        // Builds a predicate for one client. The id is captured by value because the returned
        // lambda outlives the call.
        auto about = [](qint64 clientId) {
            return [clientId](const QJsonObject &e) { return e.value("clientId").toInteger() == clientId; };
        };
        // User 123 is client23, outside the branch. Finding its events here gives meaning to their
        // absence on the manager's connection below.
        QVERIFY(head.got(QStringLiteral("/topic/live-activity"), about(123)));
        QVERIFY(head.got(QStringLiteral("/topic/admin/wallet"), about(123)));
        QVERIFY(head.got(QStringLiteral("/topic/live-activity"), about(107)));
        // Shows that the manager's subscription does deliver, so the two missing events are held
        // back by reach and not by a dead connection.
        QVERIFY(branch.got(QStringLiteral("/topic/live-activity"), about(107)));
        QVERIFY(!branch.got(QStringLiteral("/topic/live-activity"), about(123)));
        QVERIFY(!branch.got(QStringLiteral("/topic/admin/wallet"), about(123)));
    }

    // Both users may subscribe to the session topic; what differs is which events each of them is
    // sent.
    void sessionEventsShowOnlyWhatTheUserMayList()
    {
        const QString first = broker().login(QStringLiteral("client13"), QStringLiteral("Client@123"));
        const QString dealer = broker().login(QStringLiteral("dealer1"), QStringLiteral("Dealer@123"));
        StompProbe own(websocketUrl(broker()));
        StompProbe desk(websocketUrl(broker()));
        QVERIFY(own.connectWith(first));
        QVERIFY(desk.connectWith(dealer));
        QVERIFY(own.subscribe(QStringLiteral("/topic/sessions")));
        QVERIFY(desk.subscribe(QStringLiteral("/topic/sessions")));

        // client8 is in dealer1's reach (under subdealer1), client13 is dealer2's.
        const QString other = broker().login(QStringLiteral("client8"), QStringLiteral("Client@123"));
        QVERIFY(settle(broker(), own));
        QVERIFY(settle(broker(), desk));
        // The session id is worked out once, when the predicate is built, and stored in it, as the
        // predicate runs over many frames.
        auto loginOf = [](const QString &token) {
            return [sid = sidOf(token)](const QJsonObject &m) {
                return m.value("type") == "LOGIN" && m.value("sessionId") == sid;
            };
        };
        QVERIFY(desk.got(QStringLiteral("/topic/sessions"), loginOf(other)));
        QVERIFY(!own.got(QStringLiteral("/topic/sessions"), loginOf(other))); // a client hears nothing of others

        // Signing in again ends client13's first session: that session hears its own end, and the live
        // connection closes after it, as the terminal's session monitor expects. The dealer hears nothing of it.
        const QString second = broker().login(QStringLiteral("client13"), QStringLiteral("Client@123"));
        // The event has to arrive before the socket closes; frames received earlier stay in the
        // probe, so it can be checked first.
        const StompMessage ended = own.waitMessage(QStringLiteral("/topic/sessions"), [&](const QJsonObject &m) {
            return m.value("type") == "LOGOUT" && m.value("sessionId") == sidOf(first);
        });
        QVERIFY(!ended.body.isEmpty());
        QVERIFY(own.waitClosed());
        // Only the dealer's probe can be settled here, as the client's connection has ended.
        QVERIFY(settle(broker(), desk));
        QVERIFY(!desk.got(QStringLiteral("/topic/sessions"), loginOf(second)));
        // Matches on the id alone, so an event of any type about client13's first session would
        // fail the test. Its login came before the dealer subscribed and cannot interfere.
        QVERIFY(!desk.got(QStringLiteral("/topic/sessions"),
                          [&](const QJsonObject &m) { return m.value("sessionId") == sidOf(first); }));
    }

    void subscribedInstrumentsTick()
    {
        const QString client = broker().login(QStringLiteral("client2"), QStringLiteral("Client@123"));
        StompProbe probe(websocketUrl(broker()));
        QVERIFY(probe.connectWith(client));
        QVERIFY(probe.subscribe(QStringLiteral("/topic/ticks")));
        // Listening on the tick topic is one step, requesting the instrument over REST is another;
        // the test does both before it expects a tick.
        QCOMPARE(
            broker()
                .api("POST", QStringLiteral("/market/subscribe"), QJsonObject{{"tokens", QJsonArray{258571}}}, client)
                .status,
            200);
        const StompMessage tick = probe.waitMessage(QStringLiteral("/topic/ticks"), [](const QJsonObject &t) {
            return t.value("token").toInteger() == 258571;
        });
        QVERIFY(tick.json().value(QStringLiteral("ltp")).toDouble() > 0);

        // Unsubscribing by logging out: its instruments stop being requested by this session.
        QCOMPARE(broker().api("POST", QStringLiteral("/auth/logout"), QJsonValue(QJsonValue::Undefined), client).status,
                 200);
        // Logging out ends the session, and its live connection goes with it, just as when a
        // session is deleted by an admin.
        QVERIFY(probe.waitClosed());
    }
};

// Provides a main with a core application: the sockets and waits need an event loop, but no
// display.
QTEST_GUILESS_MAIN(TestRestLive)
#include "tst_restlive.moc"

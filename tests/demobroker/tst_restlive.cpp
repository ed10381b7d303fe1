// What the REST side pushes on the live channel: session events, engine changes, ticks and wallet requests,
// seen by a raw WebSocket STOMP client.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

namespace {
struct StompMessage {
    QByteArray command;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString destination() const { return QString::fromUtf8(headers.value("destination")); }
};

/// A minimal STOMP 1.2 client over the broker's raw WebSocket endpoint.
class StompProbe : public QObject {
public:
    explicit StompProbe(const QString &url)
    {
        connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) { feed(text.toUtf8()); });
        connect(&m_socket, &QWebSocket::disconnected, this, [this] { m_closed = true; });
        m_socket.open(QUrl(url));
    }

    bool connectWith(const QString &token)
    {
        if (!QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000))
            return false;
        send("CONNECT", {{"accept-version", "1.2"}, {"host", "localhost"}, {"heart-beat", "0,0"},
                         {"Authorization", "Bearer " + token.toLatin1()}});
        QTest::qWaitFor([this] { return has("CONNECTED") || has("ERROR") || m_closed; }, 10000);
        return has("CONNECTED");
    }

    bool subscribe(const QString &destination)
    {
        const QByteArray receipt = "r-" + QByteArray::number(++m_ids);
        send("SUBSCRIBE", {{"id", "sub-" + QByteArray::number(m_ids)}, {"destination", destination.toUtf8()},
                           {"receipt", receipt}});
        return QTest::qWaitFor([&] {
            return std::any_of(m_frames.cbegin(), m_frames.cend(), [&](const StompMessage &f) {
                return f.command == "RECEIPT" && f.headers.value("receipt-id") == receipt;
            });
        }, 10000);
    }

    /// Waits for a MESSAGE on `destination` whose JSON body satisfies `match`; returns it (empty when none came).
    StompMessage waitMessage(const QString &destination, const std::function<bool(const QJsonObject &)> &match,
                             int timeoutMs = 10000)
    {
        StompMessage found;
        QTest::qWaitFor([&] {
            for (const StompMessage &frame : std::as_const(m_frames)) {
                if (frame.command == "MESSAGE" && frame.destination() == destination && match(frame.json())) {
                    found = frame;
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }

    bool has(const QByteArray &command) const
    {
        return std::any_of(m_frames.cbegin(), m_frames.cend(), [&](const StompMessage &f) { return f.command == command; });
    }
    bool waitClosed(int timeoutMs = 10000) { return QTest::qWaitFor([this] { return m_closed; }, timeoutMs); }

private:
    void send(const QByteArray &command, const QList<QPair<QByteArray, QByteArray>> &headers)
    {
        QByteArray frame = command + '\n';
        for (const auto &[name, value] : headers)
            frame += name + ':' + value + '\n';
        frame += '\n';
        frame += '\0';
        m_socket.sendTextMessage(QString::fromUtf8(frame));
    }

    void feed(const QByteArray &data)
    {
        m_buffer += data;
        qsizetype end;
        while ((end = m_buffer.indexOf('\0')) >= 0) {
            QByteArray raw = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            while (raw.startsWith('\n') || raw.startsWith('\r'))
                raw.remove(0, 1);
            if (raw.isEmpty())
                continue;
            const qsizetype split = raw.indexOf("\n\n");
            const QList<QByteArray> lines = raw.left(split).split('\n');
            StompMessage frame;
            frame.command = lines.value(0).trimmed();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0 && !frame.headers.contains(lines[i].left(colon)))
                    frame.headers.insert(lines[i].left(colon), lines[i].mid(colon + 1));
            }
            frame.body = split >= 0 ? raw.mid(split + 2) : QByteArray();
            m_frames.append(frame);
        }
    }

    QWebSocket m_socket;
    QByteArray m_buffer;
    QList<StompMessage> m_frames;
    bool m_closed = false;
    int m_ids = 0;
};

QString websocketUrl(DemoBrokerProcess &broker, int n = 1)
{
    return broker.wsUrl(n).replace(QLatin1String("http://"), QLatin1String("ws://")) + QStringLiteral("/websocket");
}

QString sidOf(const QString &token)
{
    const QByteArray payload = QByteArray::fromBase64(token.section(QLatin1Char('.'), 1, 1).toLatin1(), QByteArray::Base64UrlEncoding);
    return QJsonDocument::fromJson(payload).object().value(QStringLiteral("sid")).toString();
}
} // namespace

class TestRestLive : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DemoBrokerProcess> m_broker;
    DemoBrokerProcess &broker() { return *m_broker; }

private Q_SLOTS:
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>(QStringList{QStringLiteral("--tick-interval-ms"), QStringLiteral("50")});
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }

    void cleanupTestCase() { m_broker.reset(); }

    void sessionEventsAreAnnounced()
    {
        const QString admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        StompProbe watcher(websocketUrl(broker()));
        QVERIFY(watcher.connectWith(admin));
        QVERIFY(watcher.subscribe(QStringLiteral("/topic/sessions")));

        const QString first = broker().login(QStringLiteral("client4"), QStringLiteral("Client@123"));
        const QString firstSid = sidOf(first);
        const StompMessage login = watcher.waitMessage(QStringLiteral("/topic/sessions"), [&](const QJsonObject &m) {
            return m.value("type") == "LOGIN" && m.value("sessionId") == firstSid;
        });
        const QJsonObject session = login.json().value(QStringLiteral("session")).toObject();
        QCOMPARE(session.value(QStringLiteral("sessionId")).toString(), firstSid);
        QCOMPARE(session.value(QStringLiteral("userId")).toInteger(), 104);
        QCOMPARE(session.value(QStringLiteral("username")).toString(), QStringLiteral("client4"));
        QCOMPARE(session.value(QStringLiteral("role")).toString(), QStringLiteral("ROLE_CLIENT"));
        QCOMPARE(session.value(QStringLiteral("ipAddress")).toString(), QStringLiteral("127.0.0.1"));
        QVERIFY(!session.value(QStringLiteral("loginTime")).toString().isEmpty());
        QCOMPARE(login.headers.value("content-length").toInt(), login.body.size());

        // Signing in again ends the older session (client4 has no multi-session).
        const QString second = broker().login(QStringLiteral("client4"), QStringLiteral("Client@123"));
        const StompMessage replaced = watcher.waitMessage(QStringLiteral("/topic/sessions"), [&](const QJsonObject &m) {
            return m.value("type") == "LOGOUT" && m.value("sessionId") == firstSid;
        });
        QCOMPARE(replaced.json().value(QStringLiteral("session")).toObject().value(QStringLiteral("username")).toString(),
                 QStringLiteral("client4"));

        QCOMPARE(broker().api("POST", QStringLiteral("/auth/logout"), QJsonValue(QJsonValue::Undefined), second).status, 200);
        const StompMessage logout = watcher.waitMessage(QStringLiteral("/topic/sessions"), [&](const QJsonObject &m) {
            return m.value("type") == "LOGOUT" && m.value("sessionId") == sidOf(second);
        });
        QVERIFY(!logout.body.isEmpty());
    }

    void endedSessionLosesItsLiveConnection()
    {
        const QString token = broker().login(QStringLiteral("client5"), QStringLiteral("Client@123"));
        StompProbe probe(websocketUrl(broker()));
        QVERIFY(probe.connectWith(token));
        QVERIFY(probe.subscribe(QStringLiteral("/topic/user/105/orders")));
        const QString admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QCOMPARE(broker().api("DELETE", QStringLiteral("/sessions/") + sidOf(token), QJsonValue(QJsonValue::Undefined), admin).status, 200);
        QVERIFY(probe.waitClosed());

        // A token of an ended session cannot connect again.
        StompProbe again(websocketUrl(broker()));
        QVERIFY(!again.connectWith(token));
    }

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
                                         QJsonObject{{"symbol", "ITC"}, {"exchange", "NSE"}, {"side", "BUY"}, {"type", "MARKET"},
                                                     {"quantity", 5}, {"productType", "MIS"}, {"clientRequestId", "live-1"}},
                                         client);
        QCOMPARE(placed.status, 200);
        const qint64 orderId = placed.data().toObject().value(QStringLiteral("id")).toInteger();

        QVERIFY(!own.waitMessage(QStringLiteral("/topic/user/101/orders"), [&](const QJsonObject &o) {
            return o.value("id").toInteger() == orderId && o.value("status") == "FILLED";
        }).body.isEmpty());
        QVERIFY(!own.waitMessage(QStringLiteral("/topic/user/101/positions"),
                                 [](const QJsonObject &p) { return p.value("symbol") == "ITC"; }).body.isEmpty());
        QVERIFY(!own.waitMessage(QStringLiteral("/topic/user/101/risk"),
                                 [](const QJsonObject &r) { return r.contains("usedMargin"); }).body.isEmpty());
        const StompMessage activity = desk.waitMessage(QStringLiteral("/topic/live-activity"), [&](const QJsonObject &e) {
            return e.value("type") == "ORDER_FILLED" && e.value("clientId").toInteger() == 101;
        });
        QCOMPARE(activity.json().value(QStringLiteral("symbol")).toString(), QStringLiteral("ITC"));

        const auto deposit = broker().api("POST", QStringLiteral("/trader/funds/deposit"),
                                          QJsonObject{{"amount", 1000}, {"method", "BANK"}, {"referenceId", "LIVE-REF"}}, client);
        QCOMPARE(deposit.status, 200);
        QVERIFY(!desk.waitMessage(QStringLiteral("/topic/admin/wallet"), [](const QJsonObject &w) {
            return w.value("referenceId") == "LIVE-REF";
        }).body.isEmpty());
        QVERIFY(!desk.waitMessage(QStringLiteral("/topic/live-activity"), [](const QJsonObject &e) {
            return e.value("type") == "DEPOSIT_REQUESTED" && e.value("amount").toDouble() == 1000;
        }).body.isEmpty());
    }

    void testControlsReachLiveConnections()
    {
        const QString admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        StompProbe probe(websocketUrl(broker()));
        QVERIFY(probe.connectWith(admin));
        QVERIFY(probe.subscribe(QStringLiteral("/topic/custom")));

        const QJsonObject published = broker().control(
            QStringLiteral("publish"), {{"broker", "demo1"}, {"destination", "/topic/custom"}, {"body", "not json {"}});
        QCOMPARE(published.value(QStringLiteral("data")).toObject().value(QStringLiteral("subscribers")).toInt(), 1);
        QVERIFY(QTest::qWaitFor([&] { return probe.has("MESSAGE"); }, 10000));

        // Dropping the other broker's connections leaves this one alone; dropping its own ends it.
        broker().control(QStringLiteral("drop-connections"), {{"broker", "demo2"}});
        QVERIFY(!probe.waitClosed(300));
        broker().control(QStringLiteral("drop-connections"), {{"broker", "demo1"}});
        QVERIFY(probe.waitClosed());

        StompProbe second(websocketUrl(broker()));
        QVERIFY(second.connectWith(admin));
        broker().control(QStringLiteral("stomp-error"), {{"broker", "demo1"}, {"message", "Simulated"}});
        QVERIFY(QTest::qWaitFor([&] { return second.has("ERROR"); }, 10000));
        QVERIFY(second.waitClosed());
    }

    void subscribedInstrumentsTick()
    {
        const QString client = broker().login(QStringLiteral("client2"), QStringLiteral("Client@123"));
        StompProbe probe(websocketUrl(broker()));
        QVERIFY(probe.connectWith(client));
        QVERIFY(probe.subscribe(QStringLiteral("/topic/ticks")));
        QCOMPARE(broker().api("POST", QStringLiteral("/market/subscribe"), QJsonObject{{"tokens", QJsonArray{258571}}}, client).status, 200);
        const StompMessage tick = probe.waitMessage(QStringLiteral("/topic/ticks"),
                                                    [](const QJsonObject &t) { return t.value("token").toInteger() == 258571; });
        QVERIFY(tick.json().value(QStringLiteral("ltp")).toDouble() > 0);

        // Unsubscribing by logging out: its instruments stop being requested by this session.
        QCOMPARE(broker().api("POST", QStringLiteral("/auth/logout"), QJsonValue(QJsonValue::Undefined), client).status, 200);
        QVERIFY(probe.waitClosed());
    }
};

QTEST_GUILESS_MAIN(TestRestLive)
#include "tst_restlive.moc"

// The risk desk in the demo broker: the high-risk list from live positions within the caller's reach, force close
// of one position at market with its journal entry and live pushes, who may do what, and input refused before
// anything changes.

#include "demobrokerprocess.h"
#include "livegateway_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>

namespace {
// Undefined is not the same as JSON null: it stands for no value at all, and the calls below pass
// it when a request has no body.
const QJsonValue kNoBody(QJsonValue::Undefined);

// Reads one integer field from each row. The result keeps the order of the rows and their
// duplicates, so a client with two listed positions shows up twice. A row where the key is missing
// or isn't an integer gives 0 and isn't skipped.
QList<qint64> column(const QJsonArray &rows, const char *key)
{
    QList<qint64> out;
    for (const QJsonValue &row : rows)
        out.append(row.toObject().value(QLatin1String(key)).toInteger());
    return out;
}

// Returns the first row with this id, or an empty object when none has it, which callers test with
// isEmpty(). A row without an id reads as 0, so look up real ids, which are above 0.
QJsonObject byId(const QJsonArray &rows, qint64 id)
{
    for (const QJsonValue &row : rows) {
        if (row.toObject().value(QStringLiteral("id")).toInteger() == id)
            return row.toObject();
    }
    return {};
}

/// The clients each seeded login reaches (the seed's tree: dealer1 over subdealer1, manager1 over both dealers).
const QList<qint64> kDealer1Clients{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 126, 128, 131};
} // namespace

// The tests share one broker process and its state, and Qt Test runs them in the order they are
// declared. The force close stands last for that reason: it takes a position of client 112 away
// for good, while the earlier tests expect that client on the high-risk list. A new test that
// changes positions belongs near the end too.
class TestRiskEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Admin's login token, fetched once in initTestCase. The helpers read through it so that their
    // view isn't cut down to the reach of the user under test.
    QString m_admin;

    // Valid between initTestCase and cleanupTestCase; outside that span the pointer is null.
    DemoBrokerProcess &broker() { return *m_broker; }
    QString login(const char *username, const char *password)
    {
        return broker().login(QString::fromLatin1(username), QString::fromLatin1(password));
    }
    // The list as the owner of the token sees it. A refused call whose data is no array also comes
    // back as an empty array, so tests must ask for a client they expect and not just for the
    // absence of others.
    QJsonArray highRisk(const QString &token)
    {
        return broker().api("GET", QStringLiteral("/risk/high-risk"), kNoBody, token).data().toArray();
    }
    // Reads as admin whoever the test is about, so a position missing here is closed and not
    // merely out of that user's reach.
    QJsonArray openPositions(qint64 clientId)
    {
        return broker()
            .api("GET", QStringLiteral("/positions/client/%1").arg(clientId), kNoBody, m_admin)
            .data()
            .toArray();
    }
    /// Every open position of the seeded accounts that hold some.
    QList<qint64> openPositionIds()
    {
        // Ids come in the order of the clients below, then in the order the broker lists them.
        // badInputChangesNothing compares two such lists element by element, so the client order
        // must stay fixed.
        QList<qint64> ids;
        for (qint64 client : {101, 102, 104, 105, 106, 110, 112, 124})
            ids += column(openPositions(client), "id");
        return ids;
    }
    /// The first listed position of the client; 0 when it has none on the list.
    qint64 listedPositionOf(qint64 clientId)
    {
        // Searches admin's list, so the position is found even when the user under test can't see
        // it. Zero can mean "none" because the ids on the list are above 0; callers check for it
        // before they put the id in a path.
        for (const QJsonValue &row : highRisk(m_admin)) {
            if (row.toObject().value(QStringLiteral("clientId")).toInteger() == clientId)
                return row.toObject().value(QStringLiteral("id")).toInteger();
        }
        return 0;
    }

private Q_SLOTS:
    // If a check fails here, Qt Test runs none of the test functions, so they can rely on a
    // running broker and a usable admin token.
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = login("admin", "Admin@123");
        QVERIFY(!m_admin.isEmpty());
    }

    // Gives up the broker as soon as the last test is done; broker() must not be used after this.
    void cleanupTestCase() { m_broker.reset(); }

    void listsThinAndLosingPositionsWithTheirFigures()
    {
        const QJsonArray rows = highRisk(m_admin);
        // The seeded accounts that trade on thin margin are always listed, whatever the market did.
        const QList<qint64> clients = column(rows, "clientId");
        for (qint64 thin : {106, 112, 124})
            QVERIFY2(clients.contains(thin), qPrintable(QString::number(thin)));
        // The loop checks rules that hold at whatever price the market has reached, while the SBIN
        // checks below it compare fixed values of the seed.
        for (const QJsonValue &v : rows) {
            const QJsonObject row = v.toObject();
            QVERIFY(row.value(QStringLiteral("id")).toInteger() > 0);
            QVERIFY(!row.value(QStringLiteral("clientName")).toString().isEmpty());
            QVERIFY(!row.value(QStringLiteral("symbol")).toString().isEmpty());
            const double quantity = row.value(QStringLiteral("quantity")).toDouble();
            const double current = row.value(QStringLiteral("currentPrice")).toDouble();
            QVERIFY(current > 0);
            // Exposure is the size of the position without its sign, times the current price,
            // rounded to two decimals. A short of -7 at 10.123 gives 70.861, times 100 is 7086.1,
            // rounded 7086, so 70.86. Without std::abs a short would be expected to have a
            // negative exposure.
            QCOMPARE(row.value(QStringLiteral("exposure")).toDouble(),
                     std::round(std::abs(quantity) * current * 100) / 100);
            QVERIFY(row.value(QStringLiteral("pnl")).isDouble());
            QVERIFY(row.value(QStringLiteral("buyPrice")).toDouble() > 0);
        }
        // If client 106 had no listed position, the id would be 0, byId would return an empty
        // object and the symbol check would fail. Quantity and buy price can be compared exactly
        // because they belong to the entry and don't follow the market.
        const QJsonObject sbin = byId(rows, listedPositionOf(106));
        QCOMPARE(sbin.value(QStringLiteral("symbol")).toString(), QStringLiteral("SBIN"));
        QCOMPARE(sbin.value(QStringLiteral("quantity")).toDouble(), 140.0);
        QCOMPARE(sbin.value(QStringLiteral("buyPrice")).toDouble(), 992.4);
    }

    // Compares the same list through four logins. Clients can repeat in the columns, so the checks
    // ask whether a client is contained and never count rows.
    void eachUserSeesTheirOwnReach()
    {
        const QList<qint64> all = column(highRisk(m_admin), "clientId");
        const QList<qint64> dealer1 = column(highRisk(login("dealer1", "Dealer@123")), "clientId");
        const QList<qint64> manager = column(highRisk(login("manager1", "Manager@123")), "clientId");
        const QList<qint64> desk = column(highRisk(login("riskdesk", "Dealer@123")), "clientId");
        // This check gives the loop below its weight: with an empty list the loop would pass
        // without looking at anything.
        QVERIFY(dealer1.contains(106));
        for (qint64 id : dealer1)
            QVERIFY2(kDealer1Clients.contains(id), qPrintable(QString::number(id)));
        // Client 112 isn't among kDealer1Clients, so finding it next to 106 shows that the manager
        // reaches further than dealer1.
        QVERIFY(manager.contains(106) && manager.contains(112));
        QVERIFY(!manager.contains(124)); // standalone: outside every dealer's tree
        QVERIFY(all.contains(124));
        QVERIFY(desk.contains(124)); // the risk desk watches everyone
    }

    // Each row is one run of whoMayCall, and the cell types must match its QFETCH types. 403 means
    // that the user may not make the call at all, 404 that the call is allowed but the position is
    // outside the user's reach.
    void whoMayCall_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        // A bare literal streamed into a row is stored as a QString, so the cells of this column
        // are wrapped in QByteArray.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::newRow("client reads") << "client1"
                                      << "Client@123" << QByteArray("GET") << 403;
        QTest::newRow("risk desk closes") << "riskdesk"
                                          << "Dealer@123" << QByteArray("POST") << 403;
        QTest::newRow("dealer closes") << "dealer1"
                                       << "Dealer@123" << QByteArray("POST") << 403;
        QTest::newRow("client closes") << "client6"
                                       << "Client@123" << QByteArray("POST") << 403;
        // manager1 may force close, as the last test shows with client 112. Client 124 lies
        // outside the tree, so the broker answers as if the position didn't exist.
        QTest::newRow("manager outside the tree") << "manager1"
                                                  << "Manager@123" << QByteArray("POST") << 404;
    }

    void whoMayCall()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        // Looked up through admin, because some of the users in the rows can't see client 124. The
        // id is needed in the GET row too, for the check at the end.
        const qint64 standalone = listedPositionOf(124);
        QVERIFY(standalone > 0);
        const QString token = broker().login(username, password);
        QVERIFY(!token.isEmpty());
        // Reading goes to the list; the POST rows aim at the position of client 124.
        const QString path = method == "GET" ? QStringLiteral("/risk/high-risk")
                                             : QStringLiteral("/risk/force-close/%1").arg(standalone);
        const auto reply = broker().api(method, path, kNoBody, token);
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.success());
        QVERIFY(!byId(openPositions(124), standalone).isEmpty()); // nothing changed
    }

    // Ids that aren't whole numbers above 0 are refused with 400. 987654 is well formed and gets
    // as far as the lookup, hence its 404.
    void badInputChangesNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("not a number") << "/risk/force-close/abc" << 400;
        QTest::newRow("zero") << "/risk/force-close/0" << 400;
        QTest::newRow("negative") << "/risk/force-close/-3" << 400;
        QTest::newRow("fraction") << "/risk/force-close/1.5" << 400;
        QTest::newRow("unknown position") << "/risk/force-close/987654" << 404;
    }

    void badInputChangesNothing()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        // Ids alone are kept, since prices and profit may move between the two reads without any
        // position being closed.
        const QList<qint64> before = openPositionIds();
        const auto reply = broker().api("POST", path, kNoBody, m_admin);
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.message().isEmpty());
        QCOMPARE(openPositionIds(), before);
    }

    // The steps depend on their order: listen first, then close, then look at the reply, the
    // lists, the journal and the pushes, and at last try the same id again.
    void forceCloseExitsAtMarketWithJournalAndPushes()
    {
        const QString manager = login("manager1", "Manager@123");
        livetest::LiveClient desk(livetest::RawWebSocket, broker().port());
        desk.open();
        // qWaitFor runs the event loop while it waits, which lets the socket make progress in this
        // single thread. It gives up after 10 seconds.
        QVERIFY(QTest::qWaitFor([&] { return desk.ready(); }, 10000));
        desk.connectStomp("Bearer " + manager.toLatin1());
        QVERIFY(QTest::qWaitFor([&] { return desk.count("CONNECTED") == 1; }, 10000));
        desk.subscribe("risk", "/topic/risk", "r1");
        desk.subscribe("activity", "/topic/live-activity", "r2");
        // Both receipts must be in before the close is sent. Without this wait the broker could
        // push its messages before it knows the subscriptions, and the test would wait for frames
        // that never come.
        QVERIFY(QTest::qWaitFor([&] { return desk.count("RECEIPT") == 2; }, 10000));

        const qint64 id = listedPositionOf(112);
        QVERIFY(id > 0);
        const auto reply = broker().api("POST", QStringLiteral("/risk/force-close/%1").arg(id), kNoBody, manager);
        QCOMPARE(reply.status, 200);
        QVERIFY(reply.success());
        const QJsonObject order = reply.data().toObject();
        QCOMPARE(order.value(QStringLiteral("status")).toString(), QStringLiteral("FILLED"));
        QCOMPARE(order.value(QStringLiteral("side")).toString(), QStringLiteral("BUY")); // the short is bought back
        QCOMPARE(order.value(QStringLiteral("type")).toString(), QStringLiteral("MARKET"));
        // The order carries the size without a sign: a position of -130 is closed by buying 130.
        QCOMPARE(order.value(QStringLiteral("quantity")).toDouble(), 130.0);
        QCOMPARE(order.value(QStringLiteral("positionId")).toInteger(), id);
        QVERIFY(byId(openPositions(112), id).isEmpty());
        QVERIFY(!column(highRisk(m_admin), "id").contains(id));

        const QJsonArray journal =
            broker().api("GET", QStringLiteral("/audit/logs"), kNoBody, m_admin).data().toArray();
        QJsonObject entry;
        // The loop has no break, so the last FORCE_CLOSE in the array is kept. With no such entry
        // the object stays empty and the checks below fail.
        for (const QJsonValue &v : journal) {
            if (v.toObject().value(QStringLiteral("action")).toString() == QLatin1String("FORCE_CLOSE"))
                entry = v.toObject();
        }
        QCOMPARE(entry.value(QStringLiteral("module")).toString(), QStringLiteral("RISK"));
        QCOMPARE(entry.value(QStringLiteral("userId")).toString(), QStringLiteral("manager1"));
        QCOMPARE(entry.value(QStringLiteral("entityId")).toInteger(), id);
        QCOMPARE(entry.value(QStringLiteral("clientId")).toInteger(), 112);
        // contains() compares whole elements, so the text must match exactly, arrow and spaces
        // included. It records the short of 130 going to flat.
        QVERIFY(entry.value(QStringLiteral("changes")).toArray().contains(QJsonValue("netQuantity: -130 → 0")));

        // Goes through all frames received so far on each pass, so a push that arrived before this
        // call counts as well, and the order of the two topics doesn't matter. A body that isn't a
        // JSON object reaches match as an empty object.
        auto pushed = [&](const char *destination, const std::function<bool(const QJsonObject &)> &match) {
            return QTest::qWaitFor(
                [&] {
                    for (const livetest::Frame &f : desk.frames) {
                        if (f.command == "MESSAGE" && f.header("destination") == destination &&
                            match(QJsonDocument::fromJson(f.body).object()))
                            return true;
                    }
                    return false;
                },
                10000);
        };
        // One message on the topic is enough here; its content is left open.
        QVERIFY(pushed("/topic/risk", [](const QJsonObject &) { return true; }));
        QVERIFY(pushed("/topic/live-activity", [&](const QJsonObject &e) {
            return e.value("type") == "POSITION_CLOSED" && e.value("positionId").toInteger() == id &&
                e.value("actorName") == "manager1";
        }));

        // A second close finds nothing left to close.
        const auto again = broker().api("POST", QStringLiteral("/risk/force-close/%1").arg(id), kNoBody, manager);
        // The broker still knows the closed position and reports a conflict, unlike the 404 for an
        // id it has never had.
        QCOMPARE(again.status, 409);
        QVERIFY(!again.message().isEmpty());
    }
};

// Runs the tests under a QCoreApplication: no display is needed, yet there is an event loop for
// the waits above. The .moc include below is needed because the Q_OBJECT class is defined in this
// source file.
QTEST_GUILESS_MAIN(TestRiskEndpoints)
#include "tst_riskendpoints.moc"

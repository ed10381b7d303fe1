// The control desk of the demo broker: the settings map written by key, the kill switch refusing new orders, the MIS
// square-off per scope with its run log, bid/ask snapshots, and the public notifications the ticker shows, with
// their journal entries and who may write.

#include "demobrokerprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
// An undefined value is not the same as JSON null. It is the default body of call(), for requests
// that send none.
const QJsonValue kNoBody(QJsonValue::Undefined);

// Returns an empty object when no row has the id, so isEmpty() on the result means "not listed".
QJsonObject byId(const QJsonArray &rows, qint64 id)
{
    for (const QJsonValue &row : rows) {
        if (row.toObject().value(QStringLiteral("id")).toInteger() == id)
            return row.toObject();
    }
    return {};
}
} // namespace

// All tests share one broker and run in the order declared, so each leaves its settings, orders
// and journal entries to the next. The kill switch has to be back on ENABLE when
// killSwitchRefusesNewOrders ends, because writesNeedSettingsManage later reads the trading flag
// and expects "true".
class TestSettingsEndpoints : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    QString m_admin;

    DemoBrokerProcess &broker() { return *m_broker; }
    // Sends the request as admin. Tests that need another user, or no token at all, go through
    // broker().api() instead.
    DemoBrokerProcess::Reply call(const QByteArray &method, const QString &path, const QJsonValue &body = kNoBody)
    {
        return broker().api(method, path, body, m_admin);
    }
    /// Whether the journal holds an entry of `action` (with `change` among its changes when one is given).
    bool journalled(const QString &action, const QString &change = {})
    {
        const QJsonValue data = call("GET", QStringLiteral("/audit/logs")).data();
        // Takes the entries from "content" when the reply is an object, and otherwise reads the
        // data itself as the list.
        const QJsonArray rows =
            data.isObject() ? data.toObject().value(QStringLiteral("content")).toArray() : data.toArray();
        // The whole journal is searched, so an entry left by an earlier test counts too. An action
        // is good evidence only where no test before it could have caused the same one.
        for (const QJsonValue &row : rows) {
            const QJsonObject entry = row.toObject();
            // contains() on a JSON array compares whole elements, so `change` has to be the full
            // text of one change and not a part of it.
            if (entry.value(QStringLiteral("action")).toString() == action &&
                (change.isEmpty() || entry.value(QStringLiteral("changes")).toArray().contains(change)))
                return true;
        }
        return false;
    }
    /// Open MIS positions of client 101 on `exchange`.
    int openMis(const QString &exchange)
    {
        int count = 0;
        // The loop runs over the array that toArray() returns by value, so it does not matter that
        // the reply itself is gone by then.
        for (const QJsonValue &row : call("GET", QStringLiteral("/positions/client/101")).data().toArray()) {
            const QJsonObject p = row.toObject();
            // A position without a status counts as open, because only "CLOSED" takes it out of
            // the count.
            if (p.value(QStringLiteral("productType")).toString() == QLatin1String("MIS") &&
                p.value(QStringLiteral("exchange")).toString() == exchange &&
                p.value(QStringLiteral("status")).toString() != QLatin1String("CLOSED"))
                ++count;
        }
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QVERIFY(!m_admin.isEmpty());
    }
    void cleanupTestCase() { m_broker.reset(); }

    // Writing two keys must leave the rest of the map alone, and a key such as custom_flag is
    // stored like the others.
    void keysAreWrittenAndJournalled()
    {
        const auto saved = call("POST", QStringLiteral("/settings"),
                                QJsonObject{{"market_close_CDS", "16:45"}, {"custom_flag", "on"}});
        QCOMPARE(saved.status, 200);
        const QJsonObject map = call("GET", QStringLiteral("/settings")).data().toObject();
        QCOMPARE(map.value("market_close_CDS").toString(), QStringLiteral("16:45"));
        QCOMPARE(map.value("custom_flag").toString(), QStringLiteral("on"));
        QCOMPARE(map.value("market_open_NSE").toString(), QStringLiteral("09:15")); // untouched keys stay
        // The journal text holds the old and the new value. 17:00 is the value the broker starts
        // with, so this check fails if an earlier test has already changed the key.
        QVERIFY(journalled(QStringLiteral("SETTINGS_UPDATE"), QStringLiteral("market_close_CDS: 17:00 → 16:45")));
    }

    void killSwitchRefusesNewOrders()
    {
        const QJsonObject order{{"clientId", "101"},     {"symbol", "SBIN"},    {"exchange", "NSE"},
                                {"side", "BUY"},         {"quantity", 1},       {"price", 0},
                                {"orderType", "MARKET"}, {"productType", "MIS"}};
        // Copies the order and gives the copy its own clientRequestId, so the refused attempt and
        // the later accepted one never share an id.
        auto withId = [order](const char *id) {
            QJsonObject o = order;
            o.insert("clientRequestId", id);
            return o;
        };
        // The action refers to trading, not to the switch: DISABLE stops new orders and ENABLE
        // lets them through again.
        QCOMPARE(call("POST", QStringLiteral("/risk/kill-switch?action=DISABLE")).status, 200);
        const auto refused = call("POST", QStringLiteral("/orders/place"), withId("kill-1"));
        QCOMPARE(refused.success(), false);
        QVERIFY2(refused.message().contains(QStringLiteral("halted")), qPrintable(refused.message()));
        QVERIFY(journalled(QStringLiteral("KILL_SWITCH")));

        // Besides proving that orders work again, this restores the state that later tests expect.
        QCOMPARE(call("POST", QStringLiteral("/risk/kill-switch?action=ENABLE")).status, 200);
        QCOMPARE(call("POST", QStringLiteral("/orders/place"), withId("kill-2")).status, 200);
    }

    void squareOffClosesMisPositionsOfItsScope()
    {
        // Without an open position at the start, the count of zero after the run would prove
        // nothing.
        QVERIFY(openMis(QStringLiteral("MCX")) > 0);
        const auto run = call("POST", QStringLiteral("/risk/square-off/mcx"));
        QCOMPARE(run.status, 200);
        QCOMPARE(openMis(QStringLiteral("MCX")), 0);
        const QJsonObject first = run.data().toObject();
        QCOMPARE(first.value("exchange").toString(), QStringLiteral("MCX"));
        QCOMPARE(first.value("status").toString(), QStringLiteral("SUCCESS"));
        QVERIFY(first.value("successCount").toInt() > 0);
        QCOMPARE(first.value("failCount").toInt(), 0);

        // The first run left nothing to close, so the same call now reports NO_POSITIONS instead
        // of SUCCESS.
        QCOMPARE(call("POST", QStringLiteral("/risk/square-off/mcx")).data().toObject().value("status").toString(),
                 QStringLiteral("NO_POSITIONS"));
        const QJsonArray log = call("GET", QStringLiteral("/risk/square-off/logs")).data().toArray();
        // A run that finds nothing is logged as well, which makes two entries. The exact count
        // holds only while no earlier test squares off on this broker.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0].toObject().value("status").toString(), QStringLiteral("NO_POSITIONS")); // newest first
        QVERIFY(journalled(QStringLiteral("SQUARE_OFF")));
    }

    // The reply's data is the number of symbols covered. The count for all exchanges has to be
    // strictly larger than for NSE alone, so at least one symbol must lie outside NSE.
    void snapshotCountsTheExchangeSymbols()
    {
        const auto nse = call("POST", QStringLiteral("/market/snapshot/trigger?exchange=nse"));
        QCOMPARE(nse.status, 200);
        const auto all = call("POST", QStringLiteral("/market/snapshot/trigger?exchange=all"));
        QVERIFY(nse.data().toInt() > 0);
        QVERIFY(all.data().toInt() > nse.data().toInt());
    }

    void notificationsFeedTheTicker()
    {
        // The priority of 99 is meant to put this notification ahead of those already there, since
        // the test expects it first in the ticker.
        const auto created = call("POST", QStringLiteral("/public/notifications/admin"),
                                  QJsonObject{{"content", "Budget day"}, {"priority", 99}});
        QCOMPARE(created.status, 200);
        const qint64 id = created.data().toObject().value("id").toInteger();
        QVERIFY(id > 0);
        // Sent without a token, because the ticker's list is public. The list under /admin also
        // holds inactive notifications.
        QJsonArray ticker = broker().api("GET", QStringLiteral("/public/notifications")).data().toArray();
        QCOMPARE(ticker.first().toObject().value("content").toString(), QStringLiteral("Budget day"));

        // Starts from the object the broker returned, so the update sends every field back and
        // changes only "active".
        QJsonObject changed = created.data().toObject();
        changed.insert("active", false);
        QCOMPARE(call("PUT", QStringLiteral("/public/notifications/admin/%1").arg(id), changed).status, 200);
        ticker = broker().api("GET", QStringLiteral("/public/notifications")).data().toArray();
        QVERIFY(byId(ticker, id).isEmpty());
        const QJsonArray all = call("GET", QStringLiteral("/public/notifications/admin")).data().toArray();
        // The default of true makes a missing row or a missing field fail the comparison, so the
        // notification must be listed and really be inactive.
        QCOMPARE(byId(all, id).value("active").toBool(true), false);

        QCOMPARE(call("DELETE", QStringLiteral("/public/notifications/admin/%1").arg(id)).status, 200);
        QVERIFY(byId(call("GET", QStringLiteral("/public/notifications/admin")).data().toArray(), id).isEmpty());
        QVERIFY(journalled(QStringLiteral("NOTIFICATION_DELETE")));
    }

    // Despite the name, the last row is a read: listing the notifications under /admin is refused
    // to a dealer too.
    void writesNeedSettingsManage_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("settings") << QByteArray("POST") << QStringLiteral("/settings");
        QTest::newRow("kill switch") << QByteArray("POST") << QStringLiteral("/risk/kill-switch?action=DISABLE");
        QTest::newRow("square-off") << QByteArray("POST") << QStringLiteral("/risk/square-off/all");
        QTest::newRow("notification") << QByteArray("DELETE") << QStringLiteral("/public/notifications/admin/1");
        QTest::newRow("reading notifications") << QByteArray("GET") << QStringLiteral("/public/notifications/admin");
    }
    // Every row expects 403, and the same small body goes along with each method.
    void writesNeedSettingsManage()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        const QString dealer = broker().login(QStringLiteral("dealer1"), QStringLiteral("Dealer@123"));
        const auto reply = broker().api(method, path, QJsonObject{{"x", "y"}}, dealer);
        QCOMPARE(reply.status, 403);
        // Read back as admin after every row. For the kill switch row this shows that the refused
        // DISABLE did not stop trading.
        QCOMPARE(call("GET", QStringLiteral("/settings")).data().toObject().value("global_trading_enabled").toString(),
                 QStringLiteral("true"));
    }
};

// Needs no display, since only a QCoreApplication is created.
QTEST_GUILESS_MAIN(TestSettingsEndpoints)
#include "tst_settingsendpoints.moc"

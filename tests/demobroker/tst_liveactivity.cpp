// The broker's activity stream: every trading and funding route announces itself on /topic/live-activity with the
// account, the instrument and who acted; the broker's own fills and liquidations name nobody; and the crowd, when
// asked for, keeps the stream moving.

#include "demobrokerprocess.h"
#include "livegateway_client.h"
#include "tst_trading_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace TradingFixture;

namespace {
// Drives a demo broker over its REST API and compares what was asked for with the events that
// arrive on the live channel. One broker process and one admin desk are opened in initTestCase and
// shared, so a test that reads this desk first notes how many frames it already holds and looks
// only past that mark. The crowd test starts a broker of its own. The test of the broker's own
// fills needs no process: it works on a World and reads the engine's activity signal. Waiting is
// done with the event loop running, because the desk's frames arrive through it.
const QJsonValue kNoBody(QJsonValue::Undefined);

/// JSON from single-quoted text, for readable tables.
QJsonObject q(const char *text)
{
    // Each single quote is replaced, so a value in the text cannot contain an apostrophe. Text
    // that does not parse gives an empty object, not an error.
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).object();
}

/// The activity events a desk has received, from `from` on.
QList<QJsonObject> activities(const livetest::LiveClient &desk, qsizetype from = 0)
{
    // The frames are parsed afresh on each call, so a polling loop can call this again and again;
    // a start at or past the end gives an empty list.
    QList<QJsonObject> out;
    for (qsizetype i = from; i < desk.frames.size(); ++i) {
        const livetest::Frame &f = desk.frames.at(i);
        // The desk's list also holds the CONNECTED and RECEIPT frames of the handshake, which are
        // not events.
        if (f.command == "MESSAGE" && f.header("destination") == "/topic/live-activity")
            out.append(QJsonDocument::fromJson(f.body).object());
    }
    return out;
}

/// A staff desk listening to the activity stream of a broker.
std::unique_ptr<livetest::LiveClient> openDesk(DemoBrokerProcess &broker, const QString &token)
{
    // The steps depend on one another: the transport must be ready before CONNECT, and CONNECTED
    // must be in before SUBSCRIBE. Each wait lasts up to 10 s, and a step that times out gives a
    // null pointer for the caller to check.
    auto desk = std::make_unique<livetest::LiveClient>(livetest::RawWebSocket, broker.port());
    desk->open();
    if (!QTest::qWaitFor([&] { return desk->ready(); }, 10000))
        return nullptr;
    desk->connectStomp("Bearer " + token.toLatin1());
    if (!QTest::qWaitFor([&] { return desk->count("CONNECTED") == 1; }, 10000))
        return nullptr;
    desk->subscribe("activity", "/topic/live-activity", "r1");
    // The receipt shows that the SUBSCRIBE has been handled. Without this wait an order placed
    // straight afterwards could be announced before the desk is listening.
    if (!QTest::qWaitFor([&] { return desk->count("RECEIPT") == 1; }, 10000))
        return nullptr;
    return desk;
}
} // namespace

class TestLiveActivity : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Declared after the broker, so it is destroyed first and the client goes away before the
    // process it talks to.
    std::unique_ptr<livetest::LiveClient> m_desk;
    // The two tokens also tell the users apart: workingOrder() compares its argument with m_admin
    // to choose the route.
    QString m_admin;
    QString m_client;
    int m_serial = 0;

    DemoBrokerProcess &broker() { return *m_broker; }
    // The serial is raised before use, so the first text is "activity-1" and no two calls on this
    // object give the same one. It serves for request ids and for the deposit's reference id.
    QString unique() { return QStringLiteral("activity-%1").arg(++m_serial); }

    /// A working order of client 101, far below the market, placed by the token's user.
    QString workingOrder(const QString &token)
    {
        // The limit of 1 keeps the order resting, which the cancel and accept rows need: an order
        // that had been filled at once could not be cancelled.
        const QJsonObject order{{"symbol", "SBIN"},  {"side", "BUY"},   {"type", "LIMIT"},
                                {"price", 1},        {"quantity", 1},   {"productType", "NRML"},
                                {"exchange", "NSE"}, {"clientId", 101}, {"clientRequestId", unique()}};
        const QString path = token == m_admin ? QStringLiteral("/orders/place") : QStringLiteral("/trader/orders");
        // The id goes into a URL path, hence the text form. A reply without an id gives "0".
        return QString::number(broker().api("POST", path, order, token).data().toObject().value("id").toInteger());
    }
    /// A new open position of client 101.
    QString openPosition()
    {
        // A market order, because the reply must already carry the id of the position it opened.
        // It is placed with the client's token even when the row under test is the staff's force
        // close.
        const QJsonObject order{
            {"symbol", "ITC"},      {"side", "BUY"},     {"type", "MARKET"},           {"quantity", 1},
            {"productType", "MIS"}, {"exchange", "NSE"}, {"clientRequestId", unique()}};
        const QJsonObject placed =
            broker().api("POST", QStringLiteral("/trader/orders"), order, m_client).data().toObject();
        return QString::number(placed.value("positionId").toInteger());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        // A check that fails in initTestCase keeps the test functions from running, so they can
        // use the broker, the tokens and the desk without testing them again.
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_admin = broker().login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        m_client = broker().login(QStringLiteral("client1"), QStringLiteral("Client@123"));
        QVERIFY(!m_admin.isEmpty() && !m_client.isEmpty());
        m_desk = openDesk(broker(), m_admin);
        QVERIFY(m_desk);
    }

    void everyTradingAndFundingRouteAnnouncesItself_data()
    {
        QTest::addColumn<QString>("actor");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("type");
        // Streams the values in the order of the addColumn calls above; both the order and the
        // types must match the columns.
        auto row = [](const char *name, const char *actor, const char *path, const QJsonObject &body,
                      const char *type) {
            QTest::newRow(name) << QString::fromLatin1(actor) << QString::fromLatin1(path) << body
                                << QString::fromLatin1(type);
        };
        const char *limit = "{'symbol':'SBIN','side':'BUY','type':'LIMIT','price':1,'quantity':1,'productType':'NRML',"
                            "'exchange':'NSE','clientId':101}";
        row("client market order", "client1", "/trader/orders",
            q("{'symbol':'SBIN','side':'BUY','type':'MARKET','quantity':1,'productType':'MIS','exchange':'NSE'}"),
            "ORDER_FILLED");
        row("client limit order", "client1", "/trader/orders", q(limit), "ORDER_PLACED");
        // The refusal is an outcome and not a failed request: the test expects status 200 here as
        // in the other rows, and the event says that the order was rejected.
        row("client order refused", "client1", "/trader/orders",
            q("{'symbol':'SBIN','side':'BUY','type':'MARKET','quantity':900000,'productType':'NRML','exchange':'NSE'}"),
            "ORDER_REJECTED");
        row("client cancel", "client1", "/trader/orders/{order}/cancel", {}, "ORDER_CANCELLED");
        row("client close", "client1", "/trader/positions/{position}/close", q("{'type':'MARKET'}"), "POSITION_CLOSED");
        row("staff order", "admin", "/orders/place", q(limit), "ORDER_PLACED");
        row("staff cancel", "admin", "/orders/{order}/cancel", {}, "ORDER_CANCELLED");
        // The order accepted here is the resting one with limit 1, so the fill comes from the
        // staff's decision and not from the market reaching the price.
        row("staff accept", "admin", "/orders/{order}/accept", {}, "ORDER_FILLED");
        row("manual trade", "admin", "/manual-trade/execute",
            q("{'clientId':101,'symbol':'SBIN','exchange':'NSE','side':'SELL','amount':1,'isLot':true,'price':100}"),
            "ORDER_FILLED");
        row("force close", "admin", "/risk/force-close/{position}", {}, "POSITION_CLOSED");
        row("deposit request", "client1", "/trader/funds/deposit",
            q("{'amount':5000,'method':'UPI','referenceId':'{name}'}"), "DEPOSIT_REQUESTED");
        row("withdrawal request", "client1", "/trader/funds/withdraw",
            q("{'amount':100,'method':'BANK','details':'HDFC 0012'}"), "WITHDRAWAL_REQUESTED");
    }
    void everyTradingAndFundingRouteAnnouncesItself()
    {
        QFETCH(QString, actor);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, type);
        const QString token = actor == QLatin1String("admin") ? m_admin : m_client;
        // The order is placed by the same user who then acts on it, so with order 57 the client's
        // path becomes "/trader/orders/57/cancel".
        if (path.contains(QLatin1String("{order}")))
            path.replace(QLatin1String("{order}"), workingOrder(token));
        if (path.contains(QLatin1String("{position}")))
            path.replace(QLatin1String("{position}"), openPosition());
        if (body.value("referenceId") == QLatin1String("{name}"))
            body.insert("referenceId", unique());
        // Added to the empty bodies too, so a cancel sends an object that holds just this id.
        body.insert("clientRequestId", unique());
        // what the set-up announced is not the route's event: look only at what comes after it has arrived
        QTest::qWait(100);
        const qsizetype from = m_desk->frames.size();

        const auto reply = broker().api("POST", path, body.isEmpty() ? kNoBody : QJsonValue(body), token);
        QVERIFY2(reply.status == 200, qPrintable(QStringLiteral("%1: %2").arg(reply.status).arg(reply.message())));

        QJsonObject event;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The events are searched by type because others may arrive in the same stretch.
                // If several match, the last is kept; if none does, the event stays empty and the
                // wait goes on.
                for (const QJsonObject &e : activities(*m_desk, from)) {
                    if (e.value("type") == type)
                        event = e;
                }
                return !event.isEmpty();
            },
            10000));
        // Actor and client are separate members: the staff cancel row expects the actor "admin"
        // beside client 101, named "client1".
        QCOMPARE(event.value("actorName").toString(), actor);
        QCOMPARE(event.value("clientId").toInteger(), 101);
        // the client is named by its login name, as the actor is, so a client acting for itself reads "Client"
        QCOMPARE(event.value("clientName").toString(), QStringLiteral("client1"));
        QVERIFY(!event.value("timestamp").toString().isEmpty());
        QVERIFY(!event.value("description").toString().isEmpty());
        // Funding events carry an amount and no symbol, trading events the reverse. The absent
        // member is checked as well, so the two shapes cannot blur.
        if (type.startsWith(QLatin1String("DEPOSIT")) || type.startsWith(QLatin1String("WITHDRAWAL"))) {
            QVERIFY(event.value("amount").toDouble() > 0);
            QVERIFY(!event.contains("symbol"));
        } else {
            QVERIFY(!event.value("symbol").toString().isEmpty());
            QVERIFY(event.value("side") == QLatin1String("BUY") || event.value("side") == QLatin1String("SELL"));
            QVERIFY(event.value("quantity").toDouble() > 0);
            QVERIFY(!event.contains("amount"));
        }
    }

    void theBrokersOwnDoingsNameNobody()
    {
        QJsonObject policy = policyJson();
        policy.insert("maintenanceMarginPercent", 50);
        World w(policy, 10000);
        // The market stands at 100 before the order comes, so a buy with limit 99 has to rest.
        w.price(kReliance, 100, 100, 100);
        QSignalSpy activity(w.engine.get(), &TradingEngine::activity);
        // a resting order the market reaches later is filled by the broker
        QCOMPARE(w.order("BUY", 400, QStringLiteral("LIMIT"), 99).value("status").toString(), QStringLiteral("OPEN"));
        QCOMPARE(activity.last().at(0).toJsonObject().value("actorName").toString(), QStringLiteral("client"));
        // 98.5 is below the limit of 99, so the order fills, and at its own limit: the price
        // expected below is 99 and not 98.5.
        w.price(kReliance, 98.5, 98.5, 98.5);
        const QJsonObject fill = activity.last().at(0).toJsonObject();
        QCOMPARE(fill.value("type").toString(), QStringLiteral("ORDER_FILLED"));
        QVERIFY(!fill.contains("actorName"));
        QCOMPARE(fill.value("price").toDouble(), 99.0);

        // Forgets the placing and the fill, so that the checks below see just the events of the
        // price drop.
        activity.clear();
        w.price(kReliance, 80, 80, 80); // equity at or below half the margin: the account is liquidated
        QVERIFY(w.positions().isEmpty());
        // Without this check the loop below would pass on an empty list.
        QVERIFY(!activity.isEmpty());
        for (const QList<QVariant> &signal : std::as_const(activity))
            QVERIFY(!signal.at(0).toJsonObject().contains("actorName"));
        // The liquidation is the last event of the drop. It speaks of the whole account, so it has
        // no members for a single trade and tells its story in the description.
        const QJsonObject liquidation = activity.last().at(0).toJsonObject();
        QCOMPARE(liquidation.value("type").toString(), QStringLiteral("LIQUIDATION"));
        for (const char *member : {"symbol", "side", "quantity", "price", "amount"})
            QVERIFY2(!liquidation.contains(QLatin1String(member)), member);
        QVERIFY(!liquidation.value("description").toString().isEmpty());
    }

    void withoutTheCrowdNobodyTrades()
    {
        // Silence sends no signal to wait for, so the test listens for a fixed 1.5 s and counts
        // what came after this mark.
        const qsizetype from = m_desk->frames.size();
        QTest::qWait(1500);
        QVERIFY(activities(*m_desk, from).isEmpty());
    }

    void theCrowdTradesWhenAskedTo()
    {
        DemoBrokerProcess crowded({QStringLiteral("--crowd"), QStringLiteral("--crowd-all-hours"),
                                   QStringLiteral("--crowd-gap-ms"), QStringLiteral("60")});
        QVERIFY2(crowded.isReady(), qPrintable(crowded.errorString()));
        const QString admin = crowded.login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        auto desk = openDesk(crowded, admin);
        QVERIFY(desk);
        // Sets, because each poll reads the desk's events again from the first one and must not
        // count them twice.
        QSet<QString> types;
        QSet<QString> actors;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QJsonObject &e : activities(*desk)) {
                    types.insert(e.value("type").toString());
                    actors.insert(e.value("actorName").toString());
                }
                return types.contains(QStringLiteral("ORDER_FILLED")) &&
                    types.contains(QStringLiteral("ORDER_PLACED")) && actors.size() >= 2;
            },
            30000));
        // the crowd's clients act for themselves; the broker fills their resting orders
        for (const QJsonObject &e : activities(*desk)) {
            const QString actor = e.value("actorName").toString();
            // An event without an actor passes, as the broker's own fills have none; one with an
            // actor must name its own client.
            QVERIFY2(!e.contains("actorName") || actor == e.value("clientName").toString(), qPrintable(actor));
        }
    }
};

QTEST_MAIN(TestLiveActivity)
#include "tst_liveactivity.moc"

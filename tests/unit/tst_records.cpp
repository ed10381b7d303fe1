#include "model/accountsummary.h"
#include "model/client.h"
#include "model/jsonreader.h"
#include "model/order.h"
#include "model/position.h"
#include "model/risk.h"
#include "model/session.h"
#include "model/sessionmessage.h"
#include "model/staffuser.h"
#include "model/symbol.h"
#include "model/tick.h"
#include "model/watchlistitem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
QJsonValue val(const char *json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}
} // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- tolerant reads ----

    void optDouble_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("value");
        QTest::newRow("number") << "12.5" << true << 12.5;
        QTest::newRow("text") << "\"12.5\"" << true << 12.5;
        QTest::newRow("text with blanks") << "\" -3 \"" << true << -3.0;
        QTest::newRow("text with plus") << "\"+4\"" << true << 4.0;
        QTest::newRow("exponent text") << "\"1e3\"" << true << 1000.0;
        QTest::newRow("empty text") << "\"\"" << false << 0.0;
        QTest::newRow("words") << "\"abc\"" << false << 0.0;
        QTest::newRow("trailing junk") << "\"12abc\"" << false << 0.0;
        QTest::newRow("nan text") << "\"nan\"" << false << 0.0;
        QTest::newRow("null") << "null" << false << 0.0;
        QTest::newRow("boolean") << "true" << false << 0.0;
        QTest::newRow("object") << "{}" << false << 0.0;
    }

    void optDouble()
    {
        QFETCH(QString, json);
        QFETCH(bool, present);
        QFETCH(double, value);
        const std::optional<double> d = JsonReader::optDouble(val(json.toUtf8().constData()));
        QCOMPARE(d.has_value(), present);
        if (present)
            QCOMPARE(*d, value);
        QCOMPARE(JsonReader::toDouble(QJsonValue(QJsonValue::Undefined), 7.0), 7.0);
    }

    void ids()
    {
        QCOMPARE(JsonReader::toId(val("42")), 42);
        QCOMPARE(JsonReader::toId(val("\"42\"")), 42);
        QCOMPARE(JsonReader::toId(val("\" 256265 \"")), 256265);
        QCOMPARE(JsonReader::toId(val("\"x\""), -1), -1);
        QCOMPARE(JsonReader::toId(val("null"), -1), -1);
        QCOMPARE(JsonReader::toId(val("12345678901")), Q_INT64_C(12345678901));
        QCOMPARE(JsonReader::toIdText(val("42")), QStringLiteral("42"));
        QCOMPARE(JsonReader::toIdText(val("42.0")), QStringLiteral("42"));
        QCOMPARE(JsonReader::toIdText(val("\" ab-1 \"")), QStringLiteral("ab-1"));
        QCOMPARE(JsonReader::toIdText(val("null")), QString());
        QCOMPARE(JsonReader::toString(val("7")), QStringLiteral("7"));
    }

    void booleans_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << "true" << false << true;
        QTest::newRow("false") << "false" << true << false;
        QTest::newRow("text TRUE") << "\"TRUE\"" << false << true;
        QTest::newRow("text false") << "\"false\"" << true << false;
        QTest::newRow("one") << "1" << false << true;
        QTest::newRow("zero") << "0" << true << false;
        QTest::newRow("null keeps default") << "null" << true << true;
        QTest::newRow("junk keeps default") << "\"maybe\"" << false << false;
    }

    void booleans()
    {
        QFETCH(QString, json);
        QFETCH(bool, fallback);
        QFETCH(bool, expected);
        QCOMPARE(JsonReader::toBool(val(json.toUtf8().constData()), fallback), expected);
    }

    void dateTimes_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime at(QDate(2025, 12, 1), QTime(10, 15, 30));
        QTest::newRow("text") << "\"2025-12-01T10:15:30\"" << at;
        QTest::newRow("text with blank") << "\"2025-12-01 10:15:30\"" << at;
        QTest::newRow("text with fraction") << "\"2025-12-01T10:15:30.250\"" << at.addMSecs(250);
        QTest::newRow("text with micro fraction") << "\"2025-12-01T10:15:30.123456\"" << at.addMSecs(123);
        QTest::newRow("six numbers") << "[2025,12,1,10,15,30]" << at;
        QTest::newRow("seven numbers") << "[2025,12,1,10,15,30,250000000]" << at.addMSecs(250);
        QTest::newRow("five numbers") << "[2025,12,1,10,15]" << at.addSecs(-30);
        QTest::newRow("numbers as text") << "[\"2025\",\"12\",\"1\",10,15,30]" << at;
        QTest::newRow("utc text") << "\"2025-12-01T10:15:30Z\""
                                  << QDateTime(QDate(2025, 12, 1), QTime(10, 15, 30), Qt::UTC).toLocalTime();
        QTest::newRow("offset text") << "\"2025-12-01T15:45:30+05:30\""
                                     << QDateTime(QDate(2025, 12, 1), QTime(10, 15, 30), Qt::UTC).toLocalTime();
        QTest::newRow("epoch ms") << "1764584130000" << QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1764584130000));
        QTest::newRow("epoch s") << "1764584130" << QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1764584130000));
        QTest::newRow("impossible month") << "\"2025-13-01T10:15:30\"" << QDateTime();
        QTest::newRow("impossible list") << "[2025,2,30,10,15,30]" << QDateTime();
        QTest::newRow("words") << "\"soon\"" << QDateTime();
        QTest::newRow("null") << "null" << QDateTime();
        QTest::newRow("short list") << "[2025,12]" << QDateTime();
        QTest::newRow("huge year") << "[1e20,12,1,10,15,30]" << QDateTime();
        QTest::newRow("huge negative day") << "[2025,12,-1e20,10,15,30]" << QDateTime();
        QTest::newRow("huge nanoseconds") << "[2025,12,1,10,15,30,1e20]" << QDateTime();
        QTest::newRow("huge part as text") << "[2025,\"99999999999\",1]" << QDateTime();
        QTest::newRow("huge epoch") << "1e20" << QDateTime();
        QTest::newRow("huge epoch text") << "\"1e20\"" << QDateTime();
    }

    void dateTimes()
    {
        QFETCH(QString, json);
        QFETCH(QDateTime, expected);
        const QDateTime actual = JsonReader::toDateTime(val(json.toUtf8().constData()));
        QCOMPARE(actual.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(actual.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void listOrValues()
    {
        QCOMPARE(JsonReader::listOrValues(val("[1,2]")).size(), 2);
        QCOMPARE(JsonReader::listOrValues(val("{\"a\":{\"token\":1},\"b\":{\"token\":2}}")).size(), 2);
        QCOMPARE(JsonReader::listOrValues(val("null")).size(), 0);
        QCOMPARE(JsonReader::toArray(val("{\"content\":[]}")).size(), 0);
    }

    // ---- people ----

    void clientPolicy_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("policyId"); // -1: none
        QTest::newRow("policy record") << R"({"tradingPolicy":{"id":5,"name":"P"},"tradingPolicyId":9})" << qint64(5);
        QTest::newRow("policy absent") << R"({"tradingPolicyId":9})" << qint64(9);
        QTest::newRow("policy null") << R"({"tradingPolicy":null,"tradingPolicyId":"9"})" << qint64(9);
        QTest::newRow("bare id in place of record") << R"({"tradingPolicy":"7"})" << qint64(7);
        QTest::newRow("none") << R"({})" << qint64(-1);
    }

    void clientPolicy()
    {
        QFETCH(QString, json);
        QFETCH(qint64, policyId);
        const Client c = Client::fromJson(obj(json.toUtf8().constData()));
        QCOMPARE(c.tradingPolicyId.value_or(-1), policyId);
    }

    void clientDefaultsAndText()
    {
        const Client bare = Client::fromJson(obj(R"({"id":3,"username":"bob"})"));
        QVERIFY(bare.withdrawalAllowed);
        QVERIFY(bare.depositAllowed);
        QVERIFY(!bare.tradingFrozen);
        QVERIFY(!bare.ignoreLiquidation);
        QVERIFY(!bare.multiSession);
        QVERIFY(bare.enabled);
        QVERIFY(bare.email.isNull());
        QVERIFY(!bare.parentId);
        QVERIFY(!bare.userId);
        QCOMPARE(bare.walletBalance, 0.0);

        const Client c = Client::fromJson(obj(R"({"id":"17","username":"alice","email":null,"mobile":"98765",
            "parentId":"2","withdrawalAllowed":false,"depositAllowed":"false","tradingFrozen":true,"enabled":false,
            "walletBalance":"1500.50","creditBalance":250,"userId":117})"));
        QCOMPARE(c.id, 17);
        QVERIFY(c.email.isNull());
        QCOMPARE(c.mobile, QStringLiteral("98765"));
        QCOMPARE(c.parentId.value_or(-1), 2);
        QVERIFY(!c.withdrawalAllowed);
        QVERIFY(!c.depositAllowed);
        QVERIFY(c.tradingFrozen);
        QVERIFY(!c.enabled);
        QCOMPARE(c.walletBalance, 1500.5);
        QCOMPARE(c.creditBalance, 250.0);
        QCOMPARE(c.navigatorLabel(), QStringLiteral("17: ALICE"));
        QCOMPARE(c.hashId(), QStringLiteral("#17"));
        QCOMPARE(c.statusText(), QStringLiteral("Disabled"));
        QVERIFY(c.matchesId(QStringLiteral("17")));
        QVERIFY(c.matchesId(QStringLiteral("117")));
        QVERIFY(!c.matchesId(QStringLiteral("1")));
        QVERIFY(!c.matchesId(QString()));
    }

    void staffUserRoles()
    {
        const StaffUser u = StaffUser::fromJson(obj(R"({"id":4,"username":"dealer1","email":null,
            "roles":["ROLE_DEALER",{"id":2,"name":"DEALER_SENIOR"},{"id":3},""],"multiSession":"true","parentId":null})"));
        QCOMPARE(u.id, 4);
        QCOMPARE(u.roles, QStringList({"ROLE_DEALER", "DEALER_SENIOR"}));
        QVERIFY(u.multiSession);
        QVERIFY(!u.parentId);
        QVERIFY(u.hasRole(QStringLiteral("dealer_senior")));
        QCOMPARE(StaffUser::fromJson(obj(R"({"roles":"ADMIN"})")).roles, QStringList({"ADMIN"}));
        QVERIFY(StaffUser::fromJson(obj(R"({})")).roles.isEmpty());
    }

    void sessionLoginTimeForms()
    {
        const Session fromText = Session::fromJson(obj(R"({"sessionId":"s1","userId":"9","username":"alice",
            "role":"ROLE_CLIENT","loginTime":"2025-12-01T10:15:30","ipAddress":"10.0.0.1","userAgent":"UA"})"));
        const Session fromList = Session::fromJson(obj(R"({"sessionId":77,"userId":9,"role":"ROLE_DEALER",
            "loginTime":[2025,12,1,10,15,30]})"));
        QVERIFY(fromText.loginTime.isValid());
        QCOMPARE(fromList.loginTime, fromText.loginTime);
        QCOMPARE(fromText.userId, 9);
        QCOMPARE(fromText.ipAddress, QStringLiteral("10.0.0.1"));
        QCOMPARE(fromList.sessionId, QStringLiteral("77"));
        QVERIFY(fromList.loginTimeRaw.isArray());
        QVERIFY(fromText.isClient());
        QVERIFY(!fromList.isClient());
        QVERIFY(Session::fromJson(obj(R"({"role":"client"})")).isClient());
        QVERIFY(!Session::fromJson(obj(R"({})")).loginTime.isValid());
    }

    void sessionMessages_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<bool>("hasSession");
        using T = SessionMessage::Type;
        QTest::newRow("login") << R"({"type":"LOGIN","session":{"sessionId":"a","username":"x"}})" << int(T::Login)
                               << "a" << true;
        QTest::newRow("login without session") << R"({"type":"LOGIN"})" << int(T::Other) << "" << false;
        QTest::newRow("logout by id") << R"({"type":"LOGOUT","sessionId":"b"})" << int(T::Logout) << "b" << false;
        QTest::newRow("logout numeric id") << R"({"type":"LOGOUT","sessionId":12})" << int(T::Logout) << "12" << false;
        QTest::newRow("logout with session only")
            << R"({"type":"LOGOUT","session":{"sessionId":"c"}})" << int(T::Logout) << "c" << true;
        QTest::newRow("logout without id") << R"({"type":"LOGOUT"})" << int(T::Other) << "" << false;
        QTest::newRow("other type") << R"({"type":"HEARTBEAT","sessionId":"d"})" << int(T::Other) << "" << false;
    }

    void sessionMessages()
    {
        QFETCH(QString, json);
        QFETCH(int, type);
        QFETCH(QString, sessionId);
        QFETCH(bool, hasSession);
        const SessionMessage m = SessionMessage::fromJson(obj(json.toUtf8().constData()));
        QCOMPARE(int(m.type), type);
        QCOMPARE(m.sessionId, sessionId);
        QCOMPARE(m.session.has_value(), hasSession);
    }

    // ---- instruments ----

    void symbolRecord()
    {
        const Symbol s = Symbol::fromJson(obj(R"({"id":11,"instrumentToken":"256265","tradingsymbol":"NIFTY25DECFUT",
            "exchange":"NFO","segment":"NFO-FUT","expiry":"2025-12-30","lotSize":"75","maxLot":100,"minQty":null,
            "maxQty":"n/a","extra":"kept"})"));
        QCOMPARE(s.id, 11);
        QCOMPARE(s.instrumentToken, 256265);
        QCOMPARE(s.lotSize.value_or(-1), 75.0);
        QCOMPARE(s.maxLot.value_or(-1), 100.0);
        QVERIFY(!s.minLot);
        QVERIFY(!s.minQty);
        QVERIFY(!s.maxQty);
        QVERIFY(s.active);
        QCOMPARE(s.displayName(), QStringLiteral("NIFTY DEC"));

        const QJsonObject out = s.toJson();
        QCOMPARE(out.value("extra").toString(), QStringLiteral("kept"));
        QCOMPARE(out.value("lotSize").toDouble(), 75.0);
        QVERIFY(!out.contains("minLot"));
        QVERIFY(out.value("minQty").isNull());
        QCOMPARE(out.value("instrumentToken").toInteger(), 256265);
        QCOMPARE(out.value("active").toBool(), true);

        Symbol edited = s;
        edited.setLotSize(50);
        QCOMPARE(edited.maxQty.value_or(-1), 5000.0);
        edited.setMaxLot(20);
        QCOMPARE(edited.maxQty.value_or(-1), 1000.0);
        Symbol noMax = Symbol::fromJson(obj(R"({"active":false})"));
        QVERIFY(!noMax.active);
        noMax.setLotSize(10);
        QCOMPARE(noMax.maxQty.value_or(-1), 0.0);
    }

    void exchangeList()
    {
        QCOMPARE(Symbol::exchangeListFromJson(val(R"(["NSE"," MCX ","",null,{"code":"BSE"},"NFO"])")),
                 QStringList({"NSE", "MCX", "BSE", "NFO"}));
        QVERIFY(Symbol::exchangeListFromJson(val("null")).isEmpty());
    }

    void tickReadAndMerge()
    {
        Tick t = Tick::fromJson(obj(R"({"token":"256265","symbol":"NIFTY","ltp":"24000.5","bid":24000,"ask":24001,
            "open":23900,"close":23800,"high":24100,"low":23850,"timestamp":"2025-12-01T10:15:30","expiry":""})"));
        QCOMPARE(t.token, 256265);
        QCOMPARE(t.ltp, 24000.5);
        QVERIFY(!t.change);
        QCOMPARE(t.time(), QDateTime(QDate(2025, 12, 1), QTime(10, 15, 30)));

        Tick board = t;
        board.mergeJson(obj(R"({"ltp":24010,"bid":0,"ask":0,"change":0.9})"), true);
        QCOMPARE(board.ltp, 24010.0);
        QCOMPARE(board.bid, 24000.0);
        QCOMPARE(board.ask, 24001.0);
        QCOMPARE(board.change.value_or(-1), 0.9);
        QCOMPARE(board.open, 23900.0); // not in the message: kept
        QCOMPARE(board.token, 256265);

        Tick plain = t;
        plain.mergeJson(obj(R"({"bid":0})"));
        QCOMPARE(plain.bid, 0.0);

        const Tick alt = Tick::fromJson(obj(R"({"instrumentToken":5,"lastPrice":10,"tradingsymbol":"X",
            "timestamp":1764584130000})"));
        QCOMPARE(alt.token, 5);
        QCOMPARE(alt.ltp, 10.0);
        QCOMPARE(alt.symbol, QStringLiteral("X"));
        QVERIFY(alt.time().isValid());
        QVERIFY(!Tick::fromJson(obj(R"({"ltp":1})")).hasToken());
    }

    void watchlistItem()
    {
        const WatchlistItem w = WatchlistItem::fromJson(obj(R"({"instrumentToken":256265,"symbol":"NIFTY",
            "exchange":"NSE","id":3})"));
        QCOMPARE(w.instrumentToken, QStringLiteral("256265"));
        QCOMPARE(w.tokenValue(), 256265);
        QCOMPARE(w.expiry, QString());
        const QJsonObject out = w.toJson();
        QCOMPARE(out.value("instrumentToken").toString(), QStringLiteral("256265"));
        QCOMPARE(out.size(), 4);
    }

    // ---- trading ----

    void positionRead()
    {
        const Position bare = Position::fromJson(obj(R"({"id":1,"symbol":"GOLD25DECFUT"})"));
        QCOMPARE(bare.exchange, QStringLiteral("NSE"));
        QCOMPARE(bare.productType, QStringLiteral("NRML"));
        QCOMPARE(bare.pnl, 0.0);
        QVERIFY(!bare.floatingPnl);

        const Position p = Position::fromJson(obj(R"({"id":"2","instrumentToken":"99","exchange":"MCX",
            "product":"MIS","netQuantity":"-5","averagePrice":"100.5","ltp":0,"lastPrice":"98","floatingPnl":"12.5"})"));
        QCOMPARE(p.id, 2);
        QCOMPARE(p.instrumentToken, 99);
        QCOMPARE(p.exchange, QStringLiteral("MCX"));
        QCOMPARE(p.productType, QStringLiteral("MIS"));
        QCOMPARE(p.netQuantity, -5.0);
        QCOMPARE(p.ltp, 98.0);
        QCOMPARE(p.floatingPnl.value_or(0), 12.5);
        QVERIFY(!p.isLong());

        const Position viaQuantity = Position::fromJson(obj(R"({"netQuantity":0,"quantity":3})"));
        QCOMPARE(viaQuantity.effectiveQuantity(), 3.0);
        QCOMPARE(viaQuantity.messageQuantity(), 0.0); // netQuantity present wins in live messages
        QVERIFY(viaQuantity.closesPosition());
        QCOMPARE(Position::fromJson(obj(R"({"quantity":3})")).messageQuantity(), 3.0);
        QVERIFY(Position::fromJson(obj(R"({"netQuantity":3,"status":"CLOSED"})")).closesPosition());
        QVERIFY(Position::fromJson(obj(R"({})")).closesPosition());
    }

    void positionMerge()
    {
        const Position stored = Position::fromJson(obj(R"({"id":1,"symbol":"X","productType":"MIS","netQuantity":2,
            "averagePrice":10,"ltp":11})"));
        const Position m = Position::merged(stored, obj(R"({"netQuantity":4,"averagePrice":"10.5"})"));
        QCOMPARE(m.netQuantity, 4.0);
        QCOMPARE(m.averagePrice, 10.5);
        QCOMPARE(m.productType, QStringLiteral("MIS"));
        QCOMPARE(m.symbol, QStringLiteral("X"));
    }

    void positionPnl_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("withQuote");
        QTest::addColumn<double>("bid");
        QTest::addColumn<double>("ask");
        QTest::addColumn<double>("last");
        QTest::addColumn<double>("pnl");
        // average price 100, own ltp 90
        QTest::newRow("long at bid") << 2.0 << true << 105.0 << 106.0 << 104.0 << 10.0;
        QTest::newRow("long, bid 0: last price") << 2.0 << true << 0.0 << 106.0 << 104.0 << 8.0;
        QTest::newRow("short at ask") << -3.0 << true << 95.0 << 96.0 << 94.0 << 12.0;
        QTest::newRow("short, ask 0: last price") << -3.0 << true << 95.0 << 0.0 << 94.0 << 18.0;
        QTest::newRow("no quote: own ltp") << 2.0 << false << 0.0 << 0.0 << 0.0 << -20.0;
        QTest::newRow("flat") << 0.0 << true << 105.0 << 106.0 << 104.0 << 0.0;
    }

    void positionPnl()
    {
        QFETCH(double, quantity);
        QFETCH(bool, withQuote);
        QFETCH(double, bid);
        QFETCH(double, ask);
        QFETCH(double, last);
        QFETCH(double, pnl);
        Position p;
        p.netQuantity = quantity;
        p.averagePrice = 100.0;
        p.ltp = 90.0;
        Tick q;
        q.bid = bid;
        q.ask = ask;
        q.ltp = last;
        QCOMPARE(p.pnlAt(withQuote ? &q : nullptr), pnl);
    }

    void orderRead()
    {
        const Order o = Order::fromJson(obj(R"({"id":"31","orderId":9001,"symbol":"NIFTY25DECFUT","token":"256265",
            "side":"BUY","type":"SL","productType":"NRML","quantity":"75","price":"0","triggerPrice":"24000.5",
            "stopLoss":null,"status":"trigger_pending","createdAt":[2025,12,1,10,15,30]})"));
        QCOMPARE(o.id, 31);
        QCOMPARE(o.orderId, QStringLiteral("9001"));
        QCOMPARE(o.mergeKey(), QStringLiteral("9001"));
        QCOMPARE(o.instrumentToken, 256265);
        QCOMPARE(o.quantity, 75.0);
        QCOMPARE(o.lotSize, 1.0);
        QCOMPARE(o.triggerPrice.value_or(0), 24000.5);
        QVERIFY(!o.stopLoss);
        QVERIFY(!o.takeProfitPrice);
        QVERIFY(o.isWorking());
        QVERIFY(!o.isTerminal());
        QCOMPARE(o.createdAt, QStringLiteral("2025-12-01T10:15:30"));
        QCOMPARE(Order::fromJson(obj(R"({"id":5})")).mergeKey(), QStringLiteral("5"));
        QCOMPARE(Order::fromJson(obj(R"({"lotSize":"50","createdAt":"2025-12-01T10:15:30.5"})")).createdAt,
                 QStringLiteral("2025-12-01T10:15:30.5"));
    }

    void orderStatuses_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("working");
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pending") << "PENDING" << true << false << "PENDING";
        QTest::newRow("open") << "open" << true << false << "OPEN";
        QTest::newRow("placed") << "PLACED" << true << false << "PLACED";
        QTest::newRow("partial") << "PARTIALLY_FILLED" << true << false << "PARTIALLY_FILLED";
        QTest::newRow("filled lower case") << "filled" << false << true << "FILLED";
        QTest::newRow("complete") << "COMPLETE" << false << true << "COMPLETE";
        QTest::newRow("cancelled") << "CANCELLED" << false << true << "CANCELLED";
        QTest::newRow("rejected") << "Rejected" << false << true << "REJECTED";
        QTest::newRow("success shows filled") << "SUCCESS" << false << false << "FILLED";
        QTest::newRow("canceled shows cancelled") << "canceled" << false << false << "CANCELLED";
        QTest::newRow("empty") << "" << false << false << "";
    }

    void orderStatuses()
    {
        QFETCH(QString, status);
        QFETCH(bool, working);
        QFETCH(bool, terminal);
        QFETCH(QString, shown);
        QCOMPARE(Order::isWorkingStatus(status), working);
        QCOMPARE(Order::isTerminalStatus(status), terminal);
        QCOMPARE(Order::displayStatus(status), shown);
    }

    void riskAndSummary()
    {
        const Risk r = Risk::fromJson(obj(R"({"balance":0,"walletBalance":"10000","creditBalance":"500",
            "usedMargin":"2000","blockedMargin":500,"unrealizedPnL":0,"pnl":"-250"})"));
        QCOMPARE(r.balance, 10000.0);
        QCOMPARE(r.loadPnl(), -250.0);
        QCOMPARE(r.messagePnl(), 0.0);

        const AccountSummary s = AccountSummary::fromRisk(r, r.loadPnl());
        QCOMPARE(s.equity, 10250.0);
        QCOMPARE(s.availableMargin, 7750.0);
        QCOMPARE(s.freeMargin, 7750.0);
        QCOMPARE(s.marginLevel, 512.5);
        const AccountSummary later = s.withPnl(750.0);
        QCOMPARE(later.equity, 11250.0);
        QCOMPARE(later.balance, 10000.0);

        const Risk empty = Risk::fromJson(QJsonObject());
        QCOMPARE(empty.balance, 0.0);
        QCOMPARE(empty.loadPnl(), 0.0);
        QCOMPARE(AccountSummary::fromRisk(empty, 0.0).marginLevel, 0.0);
        QCOMPARE(Risk::fromJson(obj(R"({"balance":"300","walletBalance":1})")).balance, 300.0);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"

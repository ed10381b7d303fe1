// Order placement, fills, resting and stop orders, modify / cancel / accept rules, de-duplication and the
// reading of order bodies.

#include "tst_trading_fixture.h"

#include <QtTest>

using namespace TradingFixture;

// The class has no shared members: each test, and each row of a data-driven test, builds its own
// World. Tests may therefore be added, removed or reordered freely.
class TestTradingOrders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls the slot ending in _data first and then runs the slot of the same name once for
    // each row, so the two names must stay in step.
    void marketOrderFillsAtTheQuote_data();
    void marketOrderFillsAtTheQuote();
    void limitOrderRestsUntilTheMarketCrosses();
    void marketableLimitFillsAtTheMarket();
    void stopOrderTriggersThenFills_data();
    void stopOrderTriggersThenFills();
    void repeatedClientRequestIdPlacesNothing();
    void fillsPushOrderPositionRiskAndActivity();
    void insufficientMarginRejects();
    void restingOrderBlocksMarginUntilCancelled();
    void policyRejections_data();
    void policyRejections();
    void cancelRules();
    void modifyRules();
    void modifyIntoTheMarketFills();
    void acceptFillsAtTheOrderPrice();
    void clientCannotTouchAnotherAccount();
    void quantityMustBeWholeLots_data();
    void quantityMustBeWholeLots();
    void manualTradesAndClosesKeepToLots();
    void orderBodyIsRead_data();
    void orderBodyIsRead();
};

void TestTradingOrders::marketOrderFillsAtTheQuote_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<double>("expected");
    // A market order trades against the other side of the quote, not at the last price of 1000.25:
    // the buyer pays the ask, the seller gets the bid.
    QTest::newRow("buy at the ask") << "BUY" << 1000.5;
    QTest::newRow("sell at the bid") << "SELL" << 1000.0;
}

void TestTradingOrders::marketOrderFillsAtTheQuote()
{
    QFETCH(QString, side);
    QFETCH(double, expected);
    World w;
    // Ten shares need about 2,000 of margin against a balance of 100,000, so margin plays no part
    // here.
    const QJsonObject o = w.order(side, 10);
    QCOMPARE(o.value("status").toString(), QString("FILLED"));
    QCOMPARE(o.value("averagePrice").toDouble(), expected);
    QCOMPARE(o.value("filledQuantity").toDouble(), 10.0);
    const QJsonObject p = w.onlyPosition();
    // The sign of the net quantity gives the direction: selling 10 without holding any opens a
    // short position of -10.
    QCOMPARE(p.value("netQuantity").toDouble(), side == "BUY" ? 10.0 : -10.0);
    QCOMPARE(p.value("averagePrice").toDouble(), expected);
    // The filled order must name the position it went into.
    QCOMPARE(o.value("positionId").toInteger(), p.value("id").toInteger());
}

void TestTradingOrders::limitOrderRestsUntilTheMarketCrosses()
{
    World w;
    // Set up before the order is placed, so it records the placing as well as the fill; last() at
    // the end picks the fill.
    QSignalSpy orders(w.engine.get(), &TradingEngine::ordersChanged);
    // The ask is 1000.5, well above the limit of 990, so nothing can trade yet and no position may
    // appear.
    const QJsonObject placed = w.order("BUY", 5, "LIMIT", 990);
    QCOMPARE(placed.value("status").toString(), QString("OPEN"));
    QVERIFY(w.positions().isEmpty());

    // A buy compares its limit with the ask: 992.5 is still above 990.
    w.price(kReliance, 992, 991.5, 992.5); // moves towards it, does not cross
    // The order is fetched again by its id, since "placed" is JSON from the moment of placing and
    // does not follow later changes.
    QCOMPARE(w.engine->order(placed.value("id").toInteger()).value().value("status").toString(), QString("OPEN"));

    // The ask of 988.5 is now below the limit. The expected price is still 990 and not 988.5,
    // unlike a limit order that is marketable when it arrives.
    w.price(kReliance, 988, 987.5, 988.5); // gaps through: the resting order fills at its own price
    const QJsonObject filled = w.engine->order(placed.value("id").toInteger()).value();
    QCOMPARE(filled.value("status").toString(), QString("FILLED"));
    QCOMPARE(filled.value("averagePrice").toDouble(), 990.0);
    QCOMPARE(w.onlyPosition().value("netQuantity").toDouble(), 5.0);
    // The signal carries the client id first and the order as JSON second. The last one sent must
    // show the filled state.
    QCOMPARE(orders.last().at(1).toJsonObject().value("status").toString(), QString("FILLED"));
}

// A buy limit of 1010 is above the ask of 1000.5 on arrival, so it fills at once and at the better
// market price. The order keeps the 1010 it was sent with in "price", apart from the
// "averagePrice" it got.
void TestTradingOrders::marketableLimitFillsAtTheMarket()
{
    World w;
    const QJsonObject o = w.order("BUY", 5, "LIMIT", 1010);
    QCOMPARE(o.value("status").toString(), QString("FILLED"));
    QCOMPARE(o.value("averagePrice").toDouble(), 1000.5);
    QCOMPARE(o.value("price").toDouble(), 1010.0);
}

void TestTradingOrders::stopOrderTriggersThenFills_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("trigger");
    QTest::addColumn<double>("quietLtp");   // does not reach the trigger
    QTest::addColumn<double>("triggerLtp"); // reaches it
    // Follows from the quote the test sets around triggerLtp, with the bid 0.25 below and the ask
    // 0.5 above. The buy gets 1010 + 0.5 = 1010.5; the sell gets 989.5 - 0.25 = 989.25, which is
    // still above its limit of 985.
    QTest::addColumn<double>("fillPrice");
    // stop-market buy above the market: fills at the ask once the last price reaches the trigger
    QTest::newRow("SL_M buy") << "BUY"
                              << "SL_M" << 0.0 << 1010.0 << 1009.0 << 1010.0 << 1010.5;
    // stop-limit sell below the market: triggered, its limit is marketable, fills at the bid
    QTest::newRow("SL sell") << "SELL"
                             << "SL" << 985.0 << 990.0 << 991.0 << 989.5 << 989.25;
}

void TestTradingOrders::stopOrderTriggersThenFills()
{
    QFETCH(QString, side);
    QFETCH(QString, type);
    QFETCH(double, limit);
    QFETCH(double, trigger);
    QFETCH(double, quietLtp);
    QFETCH(double, triggerLtp);
    QFETCH(double, fillPrice);
    World w;
    // The opening last price of 1000.25 lies short of both triggers, below 1010 for the buy and
    // above 990 for the sell, so the order has to wait. The SL_M row sends 0 as its limit because
    // that type has none.
    const QJsonObject placed = w.order(side, 3, type, limit, kReliance, {}, trigger);
    QCOMPARE(placed.value("status").toString(), QString("TRIGGER_PENDING"));
    const qint64 id = placed.value("id").toInteger();

    // One step short of the trigger: 1009 against 1010 for the buy, 991 against 990 for the sell.
    w.price(kReliance, quietLtp, quietLtp - 0.25, quietLtp + 0.25);
    QCOMPARE(w.engine->order(id).value().value("status").toString(), QString("TRIGGER_PENDING"));

    // This one price change must both trigger the order and fill it. The spread is uneven so that
    // a fill at the wrong side of the quote shows up in the price.
    w.price(kReliance, triggerLtp, triggerLtp - 0.25, triggerLtp + 0.5);
    const QJsonObject filled = w.engine->order(id).value();
    QCOMPARE(filled.value("status").toString(), QString("FILLED"));
    QCOMPARE(filled.value("averagePrice").toDouble(), fillPrice);
}

void TestTradingOrders::repeatedClientRequestIdPlacesNothing()
{
    World w;
    const QJsonObject first = w.order("BUY", 10, "MARKET", 0, kReliance, "req-1");
    // Created after the first order on purpose: any signal it counts would come from the repeat.
    QSignalSpy orders(w.engine.get(), &TradingEngine::ordersChanged);
    const QJsonObject again = w.order("BUY", 10, "MARKET", 0, kReliance, "req-1");
    // The repeat is answered with the order that already exists, not with an error, so a client
    // that lost the first reply can simply send again.
    QCOMPARE(again.value("id").toInteger(), first.value("id").toInteger());
    QCOMPARE(orders.count(), 0);
    QCOMPARE(w.onlyPosition().value("netQuantity").toDouble(), 10.0);
    QCOMPARE(w.engine->orders(kClient).size(), 1);

    // the same id from another client is another request
    const QJsonObject other = w.order("BUY", 10, "MARKET", 0, kReliance, "req-1", std::nullopt, kOtherClient);
    QVERIFY(other.value("id").toInteger() != first.value("id").toInteger());

    // a rejected request is remembered too: sending it again does not retry it
    const QJsonObject rejected = w.order("BUY", 100, "MARKET", 0, kCrude, "req-2"); // one lot
    QCOMPARE(rejected.value("status").toString(), QString("REJECTED"));
    QCOMPARE(w.order("BUY", 100, "MARKET", 0, kCrude, "req-2").value("id").toInteger(),
             rejected.value("id").toInteger());
}

void TestTradingOrders::fillsPushOrderPositionRiskAndActivity()
{
    World w;
    // All four spies are in place before the order, and each must count exactly one signal. A fill
    // that announced the same thing twice would fail here too.
    QSignalSpy orders(w.engine.get(), &TradingEngine::ordersChanged);
    QSignalSpy positions(w.engine.get(), &TradingEngine::positionsChanged);
    QSignalSpy risk(w.engine.get(), &TradingEngine::riskChanged);
    QSignalSpy activity(w.engine.get(), &TradingEngine::activity);
    w.order("BUY", 10);
    QCOMPARE(orders.count(), 1);
    QCOMPARE(orders.first().at(0).toLongLong(), kClient);
    QCOMPARE(positions.count(), 1);
    const QJsonObject p = positions.first().at(1).toJsonObject();
    QCOMPARE(p.value("symbol").toString(), QString("RELIANCE"));
    QCOMPARE(p.value("instrumentToken").toInteger(), kReliance);
    // The helper sets no product type, so this also fixes NRML as the default.
    QCOMPARE(p.value("productType").toString(), QString("NRML"));
    QCOMPARE(p.value("status").toString(), QString("OPEN"));
    QCOMPARE(risk.count(), 1);
    QCOMPARE(risk.first().at(1).toJsonObject().value("usedMargin").toDouble(), 2001.0); // 10 x 1000.5 / 5
    QCOMPARE(activity.count(), 1);
    const QJsonObject event = activity.first().at(0).toJsonObject();
    QCOMPARE(event.value("type").toString(), QString("ORDER_FILLED"));
    // The name comes from the account's profile. The acting user is called "client" in the
    // fixture, so the two cannot be mixed up unnoticed.
    QCOMPARE(event.value("clientName").toString(), QString("client1"));
    QCOMPARE(event.value("side").toString(), QString("BUY"));
    QCOMPARE(event.value("quantity").toDouble(), 10.0);
    QCOMPARE(event.value("price").toDouble(), 1000.5);
}

void TestTradingOrders::insufficientMarginRejects()
{
    World w; // 1 lot of the future: 75 x 26001 / 10 = 1,95,007.50 of margin against 1,00,000
    QSignalSpy activity(w.engine.get(), &TradingEngine::activity);
    const QJsonObject o = w.order("BUY", 75, "MARKET", 0, kNiftyFut);
    QCOMPARE(o.value("status").toString(), QString("REJECTED"));
    QCOMPARE(o.value("rejectionReason").toString(), QString("Insufficient margin"));
    QVERIFY(w.positions().isEmpty());
    // A rejection is announced too, under its own event type.
    QCOMPARE(activity.last().at(0).toJsonObject().value("type").toString(), QString("ORDER_REJECTED"));
    // The policy charges 20 rupees per fill; a rejected order has no fill and must leave the
    // balance untouched.
    QCOMPARE(w.risk().value("balance").toDouble(), 100000.0);

    // credit counts towards equity
    World rich(policyJson(), 100000, 100000);
    // Balance and credit together give 2,00,000, just above the 1,95,007.50 the lot needs, so the
    // same order now goes through.
    QCOMPARE(rich.order("BUY", 75, "MARKET", 0, kNiftyFut).value("status").toString(), QString("FILLED"));
}

void TestTradingOrders::restingOrderBlocksMarginUntilCancelled()
{
    World w;
    const QJsonObject o = w.order("BUY", 100, "LIMIT", 900); // 100 x 900 / 5 = 18,000 blocked
    // A resting buy is margined at its own limit price of 900 and not at the current market.
    QCOMPARE(w.risk().value("blockedMargin").toDouble(), 18000.0);
    // The next order needs 500 x 900 / 5 = 90,000. That would fit into the full 1,00,000 but not
    // into the 82,000 left, so its refusal shows that the first order's block is counted.
    QCOMPARE(w.risk().value("freeMargin").toDouble(), 82000.0);
    // a second one beyond what is left is refused
    QCOMPARE(w.order("BUY", 500, "LIMIT", 900).value("rejectionReason").toString(), QString("Insufficient margin"));
    // Cancelling has to give the whole block back, or the client would lose buying power with each
    // cancelled order.
    QVERIFY(w.engine->cancelOrder(o.value("id").toInteger(), World::client()).ok());
    QCOMPARE(w.risk().value("blockedMargin").toDouble(), 0.0);
}

// Each row changes the standard policy by the keys in policyChange and expects one exact reason.
// The change is kept to a single rule so that no other rule can answer first.
void TestTradingOrders::policyRejections_data()
{
    QTest::addColumn<QJsonObject>("policyChange");
    QTest::addColumn<qint64>("token");
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("reason");
    // Needs no change: the standard policy leaves MCX-FUT out of its allowed segments.
    QTest::newRow("segment") << QJsonObject{} << kCrude << "BUY"
                             << "NRML"
                             << "Segment MCX-FUT is not allowed by your trading policy";
    QTest::newRow("intraday") << QJsonObject{{"intradayAllowed", false}} << kReliance << "BUY"
                              << "MIS"
                              << "Intraday (MIS) trading is not allowed by your trading policy";
    QTest::newRow("carry forward") << QJsonObject{{"positionalAllowed", false}} << kReliance << "BUY"
                                   << "NRML"
                                   << "Carry-forward (NRML) trading is not allowed by your trading policy";
    QTest::newRow("option selling") << QJsonObject{{"optionSellingAllowed", false}} << kNiftyCall << "SELL"
                                    << "NRML"
                                    << "Option selling is not allowed by your trading policy";
    // The test sends 10 RELIANCE, worth about 10,000 rupees, which is double the limit of 5,000
    // set here.
    QTest::newRow("order value") << QJsonObject{{"maxOrderValue", 5000}} << kReliance << "BUY"
                                 << "NRML"
                                 << QString::fromUtf8(
                                        "Order value exceeds the limit of ₹5000.00 set by your trading policy");
}

void TestTradingOrders::policyRejections()
{
    QFETCH(QJsonObject, policyChange);
    QFETCH(qint64, token);
    QFETCH(QString, side);
    QFETCH(QString, product);
    QFETCH(QString, reason);
    QJsonObject policy = policyJson();
    // Insert replaces a key the policy already has and adds one it lacks, such as maxOrderValue.
    // This must be done before the World is built, as its constructor reads the policy.
    for (auto it = policyChange.constBegin(); it != policyChange.constEnd(); ++it)
        policy.insert(it.key(), it.value());
    World w(policy);
    OrderRequest r;
    r.clientId = kClient;
    r.instrumentToken = token;
    r.side = side;
    r.productType = product;
    // Part of a lot would be refused with BadRequest before any policy reason is given. So
    // RELIANCE uses 10 shares and the others one lot: 75 for the option, 100 for crude.
    r.quantity = token == kReliance ? 10 : w.market->catalog().byToken(token)->lotSize; // whole lots
    // A policy refusal is a successful result holding a REJECTED order, so value() can be read.
    // The engine is called directly because the fixture's order() has no argument for the product
    // type.
    const QJsonObject o = w.engine->placeOrder(r, World::client()).value();
    QCOMPARE(o.value("status").toString(), QString("REJECTED"));
    QCOMPARE(o.value("rejectionReason").toString(), reason);
}

void TestTradingOrders::cancelRules()
{
    World w;
    QSignalSpy activity(w.engine.get(), &TradingEngine::activity);
    // The limit of 900 is far below the ask of 1000.5, so the order is still open when it is
    // cancelled.
    const qint64 resting = w.order("BUY", 5, "LIMIT", 900).value("id").toInteger();
    const auto cancelled = w.engine->cancelOrder(resting, World::client());
    QVERIFY(cancelled.ok());
    QCOMPARE(cancelled.value().value("status").toString(), QString("CANCELLED"));
    QCOMPARE(activity.last().at(0).toJsonObject().value("type").toString(), QString("ORDER_CANCELLED"));

    // A second cancel is reported as a conflict instead of passing as done. The same goes for an
    // order that has been filled, while an unknown id is NotFound.
    const auto twice = w.engine->cancelOrder(resting, World::client());
    QVERIFY(!twice.ok());
    QCOMPARE(twice.error(), TradingError::Conflict);

    const qint64 filled = w.order("BUY", 5).value("id").toInteger();
    QCOMPARE(w.engine->cancelOrder(filled, World::client()).error(), TradingError::Conflict);
    QCOMPARE(w.engine->cancelOrder(999999, World::client()).error(), TradingError::NotFound);

    // a price move after the cancel fills nothing
    w.price(kReliance, 880, 879.5, 880.5);
    QCOMPARE(w.engine->order(resting).value().value("status").toString(), QString("CANCELLED"));
}

void TestTradingOrders::modifyRules()
{
    World w;
    const qint64 id = w.order("BUY", 5, "LIMIT", 900).value("id").toInteger();

    OrderChange more;
    // Fields left unset in a change mean "keep what the order has", which is why the price below
    // must still be 900.
    more.quantity = 8;
    const auto changed = w.engine->modifyOrder(id, more, World::client());
    QVERIFY(changed.ok());
    QCOMPARE(changed.value().value("quantity").toDouble(), 8.0);
    QCOMPARE(changed.value().value("price").toDouble(), 900.0); // no price sent: the order keeps its own

    // Turns a resting limit order into a stop order. The trigger of 1015 is above the last price
    // of 1000.25, so the order must go from OPEN to waiting for its trigger.
    OrderChange toStop;
    toStop.type = QStringLiteral("SL");
    toStop.price = 1020;
    toStop.triggerPrice = 1015;
    QCOMPARE(w.engine->modifyOrder(id, toStop, World::client()).value().value("status").toString(),
             QString("TRIGGER_PENDING"));

    // The change itself is valid. It is refused because the order has been cancelled by then.
    OrderChange bad;
    bad.quantity = 1;
    QVERIFY(w.engine->cancelOrder(id, World::client()).ok());
    QCOMPARE(w.engine->modifyOrder(id, bad, World::client()).error(), TradingError::Conflict);

    // A new order is needed because the first one is cancelled and can no longer be changed.
    const qint64 second = w.order("BUY", 5, "LIMIT", 900).value("id").toInteger();
    OrderChange tooBig;
    tooBig.quantity = 1000; // 1000 x 900 / 5 = 1,80,000 of margin
    const auto refused = w.engine->modifyOrder(second, tooBig, World::client());
    QVERIFY(!refused.ok());
    QCOMPARE(refused.message(), QString("Insufficient margin"));
    // A refused change must leave the order exactly as it was; the new quantity may not be stored
    // before the margin check has passed.
    QCOMPARE(w.engine->order(second).value().value("quantity").toDouble(), 5.0);
}

void TestTradingOrders::modifyIntoTheMarketFills()
{
    World w;
    const qint64 id = w.order("BUY", 5, "LIMIT", 900).value("id").toInteger();
    OrderChange closer;
    closer.price = 1005; // above the ask of 1000.5
    // The reply to the change already shows the fill, so the order is matched within the call. It
    // gets the ask of 1000.5 and not its new limit of 1005, like a marketable order that is newly
    // placed.
    const QJsonObject filled = w.engine->modifyOrder(id, closer, World::client()).value();
    QCOMPARE(filled.value("status").toString(), QString("FILLED"));
    QCOMPARE(filled.value("averagePrice").toDouble(), 1000.5);

    const qint64 other = w.order("SELL", 2, "LIMIT", 1100).value("id").toInteger();
    OrderChange market;
    // Once the type is MARKET, the old limit of 1100 no longer holds the order back and it sells
    // at the bid of 1000.
    market.type = QStringLiteral("MARKET");
    const QJsonObject sold = w.engine->modifyOrder(other, market, World::client()).value();
    QCOMPARE(sold.value("status").toString(), QString("FILLED"));
    QCOMPARE(sold.value("averagePrice").toDouble(), 1000.0);
    // 5 bought less 2 sold leaves one long position of 3.
    QCOMPARE(w.onlyPosition().value("netQuantity").toDouble(), 3.0);
}

void TestTradingOrders::acceptFillsAtTheOrderPrice()
{
    World w;
    // At 950 the order is far below the ask, so nothing but the accept can fill it in this test.
    const qint64 id = w.order("BUY", 5, "LIMIT", 950).value("id").toInteger();
    // A client may not accept even an order of their own. The refusal must leave it open, since
    // staff accept the same order next.
    QCOMPARE(w.engine->acceptOrder(id, World::client()).error(), TradingError::Forbidden);
    const auto accepted = w.engine->acceptOrder(id, World::staff());
    QVERIFY(accepted.ok());
    QCOMPARE(accepted.value().value("status").toString(), QString("FILLED"));
    // Accepting fills at the order's own price, whatever the market shows: 950 although the ask is
    // 1000.5. The position has to be opened at that price as well.
    QCOMPARE(accepted.value().value("averagePrice").toDouble(), 950.0);
    QCOMPARE(w.onlyPosition().value("averagePrice").toDouble(), 950.0);
    // The order is filled by now, so a second accept must not add another fill.
    QCOMPARE(w.engine->acceptOrder(id, World::staff()).error(), TradingError::Conflict);
}

void TestTradingOrders::clientCannotTouchAnotherAccount()
{
    World w;
    const qint64 theirs =
        w.order("BUY", 5, "LIMIT", 900, kReliance, {}, std::nullopt, kOtherClient).value("id").toInteger();
    // The answer is the same as for an id that does not exist, so a client learns nothing about
    // orders outside their account.
    QCOMPARE(w.engine->cancelOrder(theirs, World::client()).error(), TradingError::NotFound);
    // An empty change is enough, because the account is checked before the content of the change.
    QCOMPARE(w.engine->modifyOrder(theirs, OrderChange{}, World::client()).error(), TradingError::NotFound);
    OrderRequest r;
    r.clientId = kOtherClient;
    r.instrumentToken = kReliance;
    r.side = QStringLiteral("BUY");
    r.quantity = 1;
    // Here the client names the other account in the request, so there is nothing to conceal and
    // the answer is Forbidden.
    QCOMPARE(w.engine->placeOrder(r, World::client()).error(), TradingError::Forbidden);
    // staff may
    QVERIFY(w.engine->cancelOrder(theirs, World::staff()).ok());
}

void TestTradingOrders::quantityMustBeWholeLots_data()
{
    QTest::addColumn<qint64>("token");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::newRow("future, one lot") << kNiftyFut << 75.0 << "";
    QTest::newRow("future, two lots") << kNiftyFut << 150.0 << "";
    QTest::newRow("future, 10 units of a 75 lot")
        << kNiftyFut << 10.0 << "Quantity 10 is not a whole number of lots: NIFTY26DECFUT trades in lots of 75";
    QTest::newRow("future, a lot and a unit")
        << kNiftyFut << 76.0 << "Quantity 76 is not a whole number of lots: NIFTY26DECFUT trades in lots of 75";
    // Also fixes how the message prints quantities: a fraction gets two decimals, 112.50, while a
    // whole number has none, as in 10 and 76 above.
    QTest::newRow("option, one and a half lots")
        << kNiftyCall << 112.5
        << "Quantity 112.50 is not a whole number of lots: NIFTY26DEC26000CE trades in lots of 75";
    QTest::newRow("equity, whole shares") << kReliance << 7.0 << "";
    // With a lot size of 1 the message speaks of units and leaves out the lot size.
    QTest::newRow("equity, half a share")
        << kReliance << 0.5 << "Quantity 0.50 is not a whole number of units of RELIANCE";
}

void TestTradingOrders::quantityMustBeWholeLots()
{
    QFETCH(qint64, token);
    QFETCH(double, quantity);
    QFETCH(QString, error);
    World w;
    QSignalSpy pushed(w.engine.get(), &TradingEngine::ordersChanged);
    // The lot rule must hold for both types. For accepted quantities the second pass also leaves
    // the working order that the end of the test changes.
    for (const QString &type : {QStringLiteral("MARKET"), QStringLiteral("LIMIT")}) {
        OrderRequest r;
        r.clientId = kClient;
        r.instrumentToken = token;
        r.side = QStringLiteral("BUY");
        r.type = type;
        // A buy at 1 rupee is far below each market, so it stays open, and it needs little margin:
        // 150 x 1 / 10 = 15 for two lots of the future.
        r.price = type == QLatin1String("LIMIT") ? 1 : 0;
        r.quantity = quantity;
        const auto result = w.engine->placeOrder(r, World::staff());
        // Accepted means that the engine took the request, not that it traded. The MARKET buy of
        // one future lot lacks margin and is stored as REJECTED, yet its result is ok.
        if (error.isEmpty()) {
            QVERIFY2(result.ok(), qPrintable(result.message()));
            continue;
        }
        QVERIFY(!result.ok());
        QCOMPARE(result.error(), TradingError::BadRequest);
        QCOMPARE(result.message(), error);
    }
    if (!error.isEmpty()) { // refused before anything was stored or announced
        QCOMPARE(w.engine->orders(kClient).size(), 0);
        QCOMPARE(pushed.size(), 0);
        return;
    }
    // a working order keeps to whole lots when it is changed, too
    qint64 working = 0;
    // The MARKET order has been filled or rejected by now, so the one still OPEN is the LIMIT
    // order.
    for (const QJsonValue &o : w.engine->orders(kClient)) {
        if (o.toObject().value("status").toString() == QLatin1String("OPEN"))
            working = o.toObject().value("id").toInteger();
    }
    QVERIFY(working > 0);
    OrderChange change;
    // Half a unit more is off the lot for each row that gets here: 75.5, 150.5 and 7.5.
    change.quantity = quantity + 0.5;
    const auto refused = w.engine->modifyOrder(working, change, World::client());
    QCOMPARE(refused.error(), TradingError::BadRequest);
    // The refused change must not have touched the stored quantity.
    QCOMPARE(w.engine->order(working).value().value("quantity").toDouble(), quantity);
}

void TestTradingOrders::manualTradesAndClosesKeepToLots()
{
    World w;
    ManualTradeRequest m;
    m.clientId = kClient;
    m.symbol = QStringLiteral("NIFTY26DECFUT");
    m.side = QStringLiteral("BUY");
    // The amount counts units or lots, depending on isLot. Here 75 units make one lot.
    m.amount = 75;
    m.isLot = false;
    m.price = 26000;
    // At 10x this lot would need 1,95,000 of margin against a balance of 1,00,000. A placed order
    // of that size is rejected, but the manual trade by staff must go through.
    QVERIFY(w.engine->manualTrade(m, World::staff()).ok());
    m.amount = 10;
    QCOMPARE(w.engine->manualTrade(m, World::staff()).message(),
             QString("Quantity 10 is not a whole number of lots: NIFTY26DECFUT trades in lots of 75"));
    // One and a half lots would be 112.5 units, so counting in lots does not get round the rule.
    m.amount = 1.5;
    m.isLot = true;
    QCOMPARE(w.engine->manualTrade(m, World::staff()).error(), TradingError::BadRequest);

    const qint64 position = w.onlyPosition().value("id").toInteger();
    // Closing 30 of 75 would leave a broken lot behind, so a partial close has to be in whole lots
    // too.
    QCOMPARE(w.engine->closePosition(position, 30.0, World::client()).error(), TradingError::BadRequest);
    // Without a quantity the whole position is closed. It must still be there in full after the
    // refused partial close.
    QVERIFY(w.engine->closePosition(position, std::nullopt, World::client()).ok());
    QVERIFY(w.positions().isEmpty());
}

void TestTradingOrders::orderBodyIsRead_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::addColumn<QString>("type");
    // Explicit nulls for price and triggerPrice have to count as "not given", since a market order
    // has neither.
    QTest::newRow("client market, price null")
        << QByteArray(R"({"symbol":"RELIANCE","side":"BUY","type":"MARKET","quantity":10,"price":null,
                          "triggerPrice":null,"productType":"NRML","exchange":"NSE","instrumentToken":1001,
                          "clientRequestId":"a"})")
        << ""
        << "MARKET";
    // The other accepted form of a body: numbers arrive as text, the type is under orderType
    // instead of type, and the client is named in the body.
    QTest::newRow("staff limit, numbers as text")
        << QByteArray(R"({"clientId":"7","symbol":"RELIANCE","exchange":"NSE","side":"SELL","quantity":"5",
                          "price":"990.5","orderType":"LIMIT","productType":"MIS","clientRequestId":"b"})")
        << ""
        << "LIMIT";
    QTest::newRow("no side") << QByteArray(R"({"symbol":"RELIANCE","quantity":1})") << "side must be BUY or SELL"
                             << "";
    QTest::newRow("quantity 0") << QByteArray(R"({"symbol":"RELIANCE","side":"BUY","quantity":0})")
                                << "quantity must be greater than 0"
                                << "";
    // 1e308 is a valid double and passes a check for being above 0, but multiplied by a price of
    // 1000 it would overflow to infinity. The upper limit stops it while the body is read.
    QTest::newRow("quantity 1e308") << QByteArray(R"({"symbol":"RELIANCE","side":"BUY","quantity":1e308})")
                                    << "quantity is too large: at most 1,000,000,000"
                                    << "";
    // One above the limit, a value a double holds exactly, so rounding cannot blur the boundary.
    QTest::newRow("quantity just above the limit")
        << QByteArray(R"({"symbol":"RELIANCE","side":"BUY","quantity":1000000001})")
        << "quantity is too large: at most 1,000,000,000"
        << "";
    QTest::newRow("quantity negative") << QByteArray(R"({"symbol":"RELIANCE","side":"BUY","quantity":-5})")
                                       << "quantity must be greater than 0"
                                       << "";
    // Text is accepted where it holds a number, as in the staff row above; "ten" does not and is
    // reported by field name.
    QTest::newRow("quantity text") << QByteArray(R"({"symbol":"RELIANCE","side":"BUY","quantity":"ten"})")
                                   << "Invalid value for 'quantity'"
                                   << "";
    QTest::newRow("odd type") << QByteArray(R"({"symbol":"RELIANCE","side":"BUY","quantity":1,"type":"ICEBERG"})")
                              << "type must be MARKET, LIMIT, SL or SL_M"
                              << "";
    QTest::newRow("no symbol") << QByteArray(R"({"side":"BUY","quantity":1})") << "symbol is required"
                               << "";
    // Null means no price, but any other value that is not a number must be refused and not
    // quietly read as 0.
    QTest::newRow("price as object") << QByteArray(R"({"symbol":"RELIANCE","side":"BUY","quantity":1,"price":{}})")
                                     << "Invalid value for 'price'"
                                     << "";
}

void TestTradingOrders::orderBodyIsRead()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QFETCH(QString, type);
    const auto parsed = OrderRequest::fromJson(QJsonDocument::fromJson(body).object());
    // For a refused body the message is part of what is checked, along with the BadRequest kind;
    // there is no request to hand to the engine.
    if (!error.isEmpty()) {
        QVERIFY(!parsed.ok());
        QCOMPARE(parsed.message(), error);
        QCOMPARE(parsed.error(), TradingError::BadRequest);
        return;
    }
    QVERIFY2(parsed.ok(), qPrintable(parsed.message()));
    QCOMPARE(parsed.value().type, type);
    QCOMPARE(parsed.value().symbol, QString("RELIANCE"));
    // and the engine takes it
    World w;
    OrderRequest r = parsed.value();
    // A client's body names no account, which leaves clientId at 0, so the test fills it in before
    // placing. The staff body brings its own 7, which is kClient.
    if (r.clientId == 0)
        r.clientId = kClient;
    // Placed as staff, who may act for any account. The check asks that the engine takes the
    // parsed request as it stands, not that the order fills.
    QVERIFY(w.engine->placeOrder(r, World::staff()).ok());
}

// Gives the test a main() with an event loop but no GUI. The .moc include has to follow the
// Q_OBJECT class, which is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTradingOrders)
#include "tst_tradingorders.moc"

// Netting into positions, closing (whole, partial, by a staff order), realised P&L and money, risk figures,
// manual trades, liquidation, ledger postings and seed history.

#include "tst_trading_fixture.h"

#include <QtTest>

using namespace TradingFixture;

// Drives the trading engine through a World, which owns the engine and a clock and feeds it
// prices, and checks the JSON that comes back to the exact rupee. A test sets a policy and
// balances, trades through order, closePosition, placeOrder or manualTrade, moves the quote, then
// reads positions, risk, closed trades and ledger. The tests build their own World, so nothing
// carries over and they may run in any order. Within a test the order does matter: the expected
// money builds up step by step from earlier fills and the 20 of brokerage on each.
class TestTradingPositions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buysNetIntoOnePositionWithAveragePrice();
    void partialCloseRealisesPnl();
    void crossingZeroClosesAndOpensTheOtherSide();
    void closingByStaffOrderNeedsTheOppositeSide();
    void closingIsAllowedWhereOpeningIsNot();
    void productsAreSeparatePositions();
    void riskFollowsTheQuotes();
    void losingAndThinAccountsAreHighRisk();
    // QtTest pairs this slot with the test of the same name by its _data suffix and runs that test
    // once per row, so renaming one without the other breaks the link.
    void lossesComeFromWalletThenCredit_data();
    void lossesComeFromWalletThenCredit();
    void holdTimeDelaysClientCloses();
    void manualTradeBooksAtTheGivenPriceAndTime();
    void maintenanceMarginLiquidates();
    void ledgerPostings();
    void seedHistoryLoads();
    void generatedHistoryIsDeterministic();
};

// The second buy has to land in the same position, so the id is taken before it and compared
// after. Only the quantity and the weighted average may change.
void TestTradingPositions::buysNetIntoOnePositionWithAveragePrice()
{
    World w;
    w.order("BUY", 10); // at 1000.5
    const qint64 id = w.onlyPosition().value("id").toInteger();
    w.price(kReliance, 1100, 1099.5, 1100.5);
    w.order("BUY", 30); // at 1100.5
    const QJsonObject p = w.onlyPosition();
    QCOMPARE(p.value("id").toInteger(), id);
    QCOMPARE(p.value("netQuantity").toDouble(), 40.0);
    QCOMPARE(p.value("averagePrice").toDouble(), 1075.5); // (10 x 1000.5 + 30 x 1100.5) / 40
    QCOMPARE(p.value("ltp").toDouble(), 1100.0);
    QCOMPARE(p.value("pnl").toDouble(), 960.0); // long: valued at the bid, (1099.5 - 1075.5) x 40
}

void TestTradingPositions::partialCloseRealisesPnl()
{
    World w;
    w.order("BUY", 40); // at 1000.5, brokerage 20
    const qint64 id = w.onlyPosition().value("id").toInteger();
    // The opening wallet of 100,000 less 20 for the buy. Brokerage is taken when the order fills,
    // not when the position closes.
    QCOMPARE(w.risk().value("balance").toDouble(), 99980.0);
    w.price(kReliance, 1100.25, 1100, 1100.5);

    // Both spies are created after the opening buy, so they hold only what the closes emit.
    QSignalSpy positions(w.engine.get(), &TradingEngine::positionsChanged);
    QSignalSpy activity(w.engine.get(), &TradingEngine::activity);
    // An explicit quantity closes just that part. The result describes the closing order, so its
    // side is SELL while the position stays long.
    const auto part = w.engine->closePosition(id, 10.0, World::client());
    QVERIFY2(part.ok(), qPrintable(part.message()));
    QCOMPARE(part.value().value("side").toString(), QString("SELL"));
    QCOMPARE(part.value().value("positionId").toInteger(), id);
    QCOMPARE(w.onlyPosition().value("netQuantity").toDouble(), 30.0);
    // A partial close leaves the entry average alone; only adding to a position moves it. The
    // profit on the 10 sold goes to realizedPnl instead.
    QCOMPARE(w.onlyPosition().value("averagePrice").toDouble(), 1000.5);
    QCOMPARE(w.onlyPosition().value("realizedPnl").toDouble(), 995.0); // (1100 - 1000.5) x 10
    // The realised 995 reaches the wallet at once, less another 20 for the closing fill, which
    // gives 100,955.
    QCOMPARE(w.risk().value("balance").toDouble(), 99980.0 + 995.0 - 20.0);
    QCOMPARE(positions.last().at(1).toJsonObject().value("status").toString(), QString("OPEN"));

    const QJsonArray trades = w.engine->closedTrades(kClient);
    QCOMPARE(trades.size(), 1);
    const QJsonObject trade = trades.first().toObject();
    QCOMPARE(trade.value("quantity").toDouble(), 10.0);
    QCOMPARE(trade.value("entryPrice").toDouble(), 1000.5);
    QCOMPARE(trade.value("exitPrice").toDouble(), 1100.0);
    QCOMPARE(trade.value("realizedPnL").toDouble(), 995.0);
    // A closed trade carries the side of the position that was opened, not of the order that
    // closed it, hence BUY here although the close was a SELL.
    QCOMPARE(trade.value("side").toString(), QString("BUY"));

    // the rest: the position closes and is announced as closed
    QVERIFY(w.engine->closePosition(id, std::nullopt, World::client()).ok());
    QVERIFY(w.positions().isEmpty());
    const QJsonObject closed = positions.last().at(1).toJsonObject();
    QCOMPARE(closed.value("id").toInteger(), id);
    QCOMPARE(closed.value("status").toString(), QString("CLOSED"));
    QCOMPARE(closed.value("netQuantity").toDouble(), 0.0);
    QCOMPARE(activity.last().at(0).toJsonObject().value("type").toString(), QString("POSITION_CLOSED"));
    QCOMPARE(w.risk().value("usedMargin").toDouble(), 0.0);
    // A closed position is still known by its id, so closing it again is a Conflict. NotFound is
    // kept for an id that does not exist.
    QCOMPARE(w.engine->closePosition(id, std::nullopt, World::client()).error(), TradingError::Conflict);
    QCOMPARE(w.engine->closePosition(id + 1000, std::nullopt, World::client()).error(), TradingError::NotFound);
}

// One sell of 15 against a long of 10 is split: 10 close the long and the other 5 open a short at
// the fill price. The short is a new position with its own id, so the long's history stays
// separate.
void TestTradingPositions::crossingZeroClosesAndOpensTheOtherSide()
{
    World w;
    w.order("BUY", 10);
    const qint64 longId = w.onlyPosition().value("id").toInteger();
    w.order("SELL", 15); // at 1000
    const QJsonObject shortPos = w.onlyPosition();
    QVERIFY(shortPos.value("id").toInteger() != longId);
    QCOMPARE(shortPos.value("netQuantity").toDouble(), -5.0);
    QCOMPARE(shortPos.value("averagePrice").toDouble(), 1000.0);
    // The long was bought at 1000.5 and sold at 1000, so 10 x -0.5 is realised. The 5 that opened
    // the short add nothing to it.
    QCOMPARE(w.engine->closedTrades(kClient).first().toObject().value("realizedPnL").toDouble(), -5.0);
    // a short is valued at the ask
    w.price(kReliance, 990, 989.5, 990.5);
    // (1000 - 990.5) x 5. Valued at the bid of 989.5 it would be 52.5, so this figure tells the
    // two sides of the quote apart.
    QCOMPARE(w.onlyPosition().value("pnl").toDouble(), 47.5);
}

// An order that names a position may only reduce it. It must be on the opposite side and no larger
// than the open quantity, so unlike a plain order it can neither add to the position nor cross
// zero into a new one.
void TestTradingPositions::closingByStaffOrderNeedsTheOppositeSide()
{
    World w;
    w.order("BUY", 10);
    const qint64 id = w.onlyPosition().value("id").toInteger();
    OrderRequest r;
    r.clientId = kClient;
    r.symbol = QStringLiteral("RELIANCE");
    r.exchange = QStringLiteral("NSE");
    r.side = QStringLiteral("BUY");
    r.quantity = 10;
    r.positionId = id;
    QCOMPARE(w.engine->placeOrder(r, World::staff()).error(), TradingError::BadRequest);
    r.side = QStringLiteral("SELL");
    // One more than the 10 held. Without a position id the same sell would flip the account to
    // short 1, as in the crossing test.
    r.quantity = 11;
    QCOMPARE(w.engine->placeOrder(r, World::staff()).message(), QString("Quantity exceeds the open position"));
    r.quantity = 10;
    const auto closed = w.engine->placeOrder(r, World::staff());
    QCOMPARE(closed.value().value("status").toString(), QString("FILLED"));
    QVERIFY(w.positions().isEmpty());
    r.clientRequestId = QStringLiteral("x");
    // The position is closed by now, yet the answer is NotFound and not Conflict: ownership
    // decides first, so another client cannot learn that the id exists.
    r.clientId = kOtherClient; // the position is not theirs
    QCOMPARE(w.engine->placeOrder(r, World::staff()).error(), TradingError::NotFound);
}

// Policy limits on what may be traded apply to opening only. A client must still be able to leave
// a position after its segment has been withdrawn.
void TestTradingPositions::closingIsAllowedWhereOpeningIsNot()
{
    World w;
    w.order("BUY", 10);
    const qint64 id = w.onlyPosition().value("id").toInteger();
    QJsonObject strict = policyJson();
    strict.insert("allowedSegments", "NFO-FUT");
    // The policy is swapped after the first buy. Set any earlier, it would reject that buy as it
    // does the next one, and there would be nothing to close.
    w.engine->setPolicy(TradingPolicy::fromJson(strict));
    QCOMPARE(w.order("BUY", 1).value("status").toString(), QString("REJECTED"));
    QVERIFY(w.engine->closePosition(id, std::nullopt, World::client()).ok());
}

// Netting is per product as well as per instrument. If the product were ignored, selling 4 against
// the 10 held would leave one position of 6 instead of two.
void TestTradingPositions::productsAreSeparatePositions()
{
    World w;
    w.order("BUY", 10);
    OrderRequest r;
    r.clientId = kClient;
    r.instrumentToken = kReliance;
    r.side = QStringLiteral("SELL");
    r.productType = QStringLiteral("MIS");
    r.quantity = 4;
    QVERIFY(w.engine->placeOrder(r, World::client()).ok());
    QCOMPARE(w.positions().size(), 2);
}

void TestTradingPositions::riskFollowsTheQuotes()
{
    // The arguments after the policy are the wallet and the credit. Credit counts towards equity
    // but is reported apart from the balance.
    World w(policyJson(), 100000, 5000);
    w.order("BUY", 50); // 50 x 1000.5 = 50,025 of value, 10,005 of margin at 5x; brokerage 20
    w.price(kReliance, 1020.25, 1020, 1020.5);
    const QJsonObject r = w.risk();
    QCOMPARE(r.value("balance").toDouble(), 99980.0);
    QCOMPARE(r.value("walletBalance").toDouble(), 99980.0);
    QCOMPARE(r.value("creditBalance").toDouble(), 5000.0);
    // Still 50 x 1000.5 / 5 although the quote has moved to 1020: used margin follows the entry
    // price, while the unrealised profit follows the market.
    QCOMPARE(r.value("usedMargin").toDouble(), 10005.0);
    QCOMPARE(r.value("blockedMargin").toDouble(), 0.0);
    QCOMPARE(r.value("unrealizedPnL").toDouble(), 975.0); // (1020 - 1000.5) x 50
    QCOMPARE(r.value("equity").toDouble(), 99980.0 + 5000.0 + 975.0);
    QCOMPARE(r.value("freeMargin").toDouble(), 105955.0 - 10005.0);
    // Equity over used margin as a percentage, rounded to two decimals: 105,955 / 10,005 gives
    // 1059.02. The test rounds in the same way so that the doubles compare equal.
    QCOMPARE(r.value("marginLevel").toDouble(), std::round(105955.0 / 10005.0 * 10000.0) / 100.0);
    QCOMPARE(r.value("openPositions").toInt(), 1);
}

void TestTradingPositions::losingAndThinAccountsAreHighRisk()
{
    World w;
    w.order("BUY", 10);                                                          // client 7 loses the spread
    w.order("BUY", 75, "MARKET", 0, kNiftyCall, {}, std::nullopt, kOtherClient); // one lot
    w.price(kNiftyCall, 230, 229.5, 230.5);                                      // client 8 gains
    QCOMPARE(w.engine->tokensInUse(), QSet<qint64>({kReliance, kNiftyCall}));
    // Client 7 is listed for its loss alone. Its margin level is about 4,996 percent (equity
    // 99,975 over 2,001 of margin), far above the threshold of 100.
    const QJsonArray rows = w.engine->highRiskPositions(100.0);
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.first().toObject();
    QCOMPARE(row.value("clientId").toInteger(), kClient);
    QCOMPARE(row.value("clientName").toString(), QString("client1"));
    QCOMPARE(row.value("symbol").toString(), QString("RELIANCE"));
    QCOMPARE(row.value("pnl").toDouble(), -5.0);
    // Exposure is the quantity at the last price, 10 x 1000.25, and not at the bid that the loss
    // is measured from.
    QCOMPARE(row.value("exposure").toDouble(), 10002.5);
    // a margin level below the threshold flags a gaining position too
    QCOMPARE(w.engine->highRiskPositions(1e9).size(), 2);
}

// The balance and credit columns are the amounts expected after the position has been closed.
void TestTradingPositions::lossesComeFromWalletThenCredit_data()
{
    QTest::addColumn<QString>("deduction");
    QTest::addColumn<bool>("protection");
    QTest::addColumn<double>("balance");
    QTest::addColumn<double>("credit");
    // wallet 1,000 + credit 3,000; the trade loses 2,000 and costs 20 + 20 of brokerage
    QTest::newRow("equity based") << "EQUITY_BASED" << true << 0.0 << 1960.0;
    // Protection stops the wallet at zero and the remaining 1,040 is not charged to the credit. In
    // the equity based row the credit pays it: 3,000 - 1,040 = 1,960.
    QTest::newRow("balance based, protected") << "BALANCE_BASED" << true << 0.0 << 3000.0;
    QTest::newRow("balance based, unprotected") << "BALANCE_BASED" << false << -1040.0 << 3000.0;
}

void TestTradingPositions::lossesComeFromWalletThenCredit()
{
    QFETCH(QString, deduction);
    QFETCH(bool, protection);
    QFETCH(double, balance);
    QFETCH(double, credit);
    QJsonObject policy = policyJson();
    policy.insert("deductionType", deduction);
    policy.insert("enableNBP", protection);
    World w(policy, 1000, 3000);
    // Bid, ask and last are set equal so that no spread enters the sums. The buy is worth 10,000
    // and needs 2,000 of margin at 5x, more than the wallet of 1,000, so it can only fill because
    // credit counts as well.
    w.price(kReliance, 100, 100, 100);
    w.order("BUY", 100);
    w.price(kReliance, 80, 80, 80);
    QVERIFY(w.engine->closePosition(w.onlyPosition().value("id").toInteger(), std::nullopt, World::client()).ok());
    QCOMPARE(w.risk().value("balance").toDouble(), balance);
    QCOMPARE(w.risk().value("creditBalance").toDouble(), credit);
}

void TestTradingPositions::holdTimeDelaysClientCloses()
{
    QJsonObject policy = policyJson();
    policy.insert("minHoldTimeSeconds", 60);
    World w(policy);
    w.order("BUY", 10);
    const qint64 id = w.onlyPosition().value("id").toInteger();
    const auto early = w.engine->closePosition(id, std::nullopt, World::client());
    QVERIFY(!early.ok());
    QCOMPARE(early.message(), QString("Minimum hold time of 60 seconds not reached"));
    // Time here is the World's own clock, moved by hand, so the test does not wait. One second
    // past the limit of 60 keeps it off the exact boundary.
    w.clock = w.clock.addSecs(61);
    QVERIFY(w.engine->closePosition(id, std::nullopt, World::client()).ok());
}

// A manual trade records a deal that was made elsewhere. It takes its price and time from the
// request instead of the quote and the clock, and returns both the filled order and the resulting
// position.
void TestTradingPositions::manualTradeBooksAtTheGivenPriceAndTime()
{
    World w(policyJson(), 1000); // far too little margin: a manual booking is not checked
    ManualTradeRequest m;
    m.clientId = kClient;
    m.symbol = QStringLiteral("NIFTY26DECFUT");
    m.exchange = QStringLiteral("NFO");
    m.side = QStringLiteral("SELL");
    m.amount = 2;
    // The amount is counted in lots: 2 lots of 75 are booked as 150.
    m.isLot = true;
    m.price = 25950;
    m.comment = QStringLiteral("phone order");
    m.transactionDate = w.clock.addSecs(-3600);
    // The same request is sent first as a client and then as staff, so the actor alone makes the
    // difference.
    QCOMPARE(w.engine->manualTrade(m, World::client()).error(), TradingError::Forbidden);
    const auto booked = w.engine->manualTrade(m, World::staff());
    QVERIFY2(booked.ok(), qPrintable(booked.message()));
    const QJsonObject order = booked.value().value("order").toObject();
    const QJsonObject position = booked.value().value("position").toObject();
    QCOMPARE(order.value("status").toString(), QString("FILLED"));
    QCOMPARE(order.value("quantity").toDouble(), 150.0);
    // stamped in the broker's wall time: 04:00 UTC is 09:30 in India
    QCOMPARE(order.value("createdAt").toString(), QString("2026-12-16T09:30:00"));
    QCOMPARE(order.value("brokerage").toDouble(), 20.0);
    QCOMPARE(position.value("netQuantity").toDouble(), -150.0);
    QCOMPARE(position.value("averagePrice").toDouble(), 25950.0);
    QCOMPARE(position.value("openedAt").toString(), QString("2026-12-16T09:30:00"));

    m.transactionDate = w.clock.addDays(1);
    QCOMPARE(w.engine->manualTrade(m, World::staff()).message(), QString("Transaction time cannot be in the future"));
    // The date is cleared so that the future time left from the check above cannot be what fails;
    // only the unknown symbol is wrong now.
    m.transactionDate = {};
    m.symbol = QStringLiteral("NOPE");
    QCOMPARE(w.engine->manualTrade(m, World::staff()).error(), TradingError::NotFound);
}

// Liquidation starts when equity falls to the given share of used margin, here 50 percent of
// 8,000. The wallet holds 9,980 after brokerage, so the 400 shares may lose 5,980 before that
// point.
void TestTradingPositions::maintenanceMarginLiquidates()
{
    QJsonObject policy = policyJson();
    policy.insert("maintenanceMarginPercent", 50);
    World w(policy, 10000);
    w.price(kReliance, 100, 100, 100);
    w.order("BUY", 400); // 40,000 of value, 8,000 of margin
    QSignalSpy activity(w.engine.get(), &TradingEngine::activity);
    w.price(kReliance, 92, 92, 92); // equity 6,780 > 4,000: nothing happens
    QCOMPARE(w.positions().size(), 1);
    w.price(kReliance, 85, 85, 85); // equity 3,980 <= 4,000
    // The position is gone as soon as the price call returns: the check runs while the quote is
    // handled, with no event loop or timer between them.
    QVERIFY(w.positions().isEmpty());
    QCOMPARE(activity.last().at(0).toJsonObject().value("type").toString(), QString("LIQUIDATION"));
    // Liquidation is charged like an ordinary close: the loss of 15 x 400 and a second brokerage
    // of 20.
    QCOMPARE(w.risk().value("balance").toDouble(), 10000.0 - 20 - 6000 - 20);

    // an exempt account is left alone
    World exempt(policy, 10000);
    AccountProfile profile;
    profile.username = QStringLiteral("client1");
    profile.policyId = kPolicy;
    profile.ignoreLiquidation = true;
    // The flag has to be in place before the price falls. The trade and quotes below repeat the
    // liquidated case, so equity again ends at 3,980 and the flag is the only difference.
    QVERIFY(exempt.engine->updateProfile(kClient, profile).ok());
    exempt.price(kReliance, 100, 100, 100);
    exempt.order("BUY", 400);
    exempt.price(kReliance, 85, 85, 85);
    QCOMPARE(exempt.positions().size(), 1);
}

// Amounts go in positive and the type sets the sign, except for ADJUSTMENT, which takes a signed
// amount. Refused postings change neither the balances nor the ledger, which the totals further
// down rely on.
void TestTradingPositions::ledgerPostings()
{
    World w;
    QSignalSpy risk(w.engine.get(), &TradingEngine::riskChanged);
    const auto deposit = w.engine->postLedger(kClient, "DEPOSIT", 5000, "UPI", "admin");
    QVERIFY(deposit.ok());
    QCOMPARE(deposit.value().value("amount").toDouble(), 5000.0);
    QCOMPARE(risk.last().at(1).toJsonObject().value("balance").toDouble(), 105000.0);
    QCOMPARE(w.engine->postLedger(kClient, "WITHDRAWAL", 2000, {}, {}).value().value("amount").toDouble(), -2000.0);
    QVERIFY(w.engine->postLedger(kClient, "CREDIT_IN", 700, {}, {}).ok());
    // Only 700 of credit was granted, so 800 cannot be taken back.
    QCOMPARE(w.engine->postLedger(kClient, "CREDIT_OUT", 800, {}, {}).error(), TradingError::Conflict);
    QCOMPARE(w.engine->postLedger(kClient, "WITHDRAWAL", 1e6, {}, {}).error(), TradingError::Conflict);
    QVERIFY(w.engine->postLedger(kClient, "ADJUSTMENT", -300, {}, {}).ok());
    QVERIFY(!w.engine->postLedger(kClient, "DEPOSIT", -1, {}, {}).ok());
    QVERIFY(!w.engine->postLedger(kClient, "BONUS", 1, {}, {}).ok());
    QCOMPARE(w.engine->postLedger(99, "DEPOSIT", 1, {}, {}).error(), TradingError::NotFound);
    // 100,000 + 5,000 - 2,000 - 300. The refused postings have left no trace.
    QCOMPARE(w.risk().value("balance").toDouble(), 102700.0);
    QCOMPARE(w.risk().value("creditBalance").toDouble(), 700.0);
    // The deposit, the withdrawal, the credit and the adjustment. The World's opening wallet is
    // not a ledger entry.
    QCOMPARE(w.engine->ledger(kClient).size(), 4);

    // margin in use cannot be withdrawn
    w.order("BUY", 400); // 80,040 of margin
    // The wallet alone would cover 30,000. Equity is about 103,180 with credit, brokerage and
    // spread counted, and 80,040 of it is tied up, which leaves only some 23,140 free.
    QCOMPARE(w.engine->postLedger(kClient, "WITHDRAWAL", 30000, {}, {}).error(), TradingError::Conflict);
}

// Import goes entry by entry: a bad one is reported and skipped while its neighbours still load.
// The seed therefore mixes good entries with one for an unknown client and one for an unknown
// symbol.
void TestTradingPositions::seedHistoryLoads()
{
    World w;
    const QJsonObject seed{
        {"openPositions",
         QJsonArray{QJsonObject{{"clientId", kClient},
                                {"symbol", "RELIANCE"},
                                {"exchange", "NSE"},
                                {"side", "SELL"},
                                {"quantity", 20},
                                {"price", 1010},
                                {"openedAt", "2026-12-15T05:00:00"}},
                    QJsonObject{{"clientId", 99}, {"symbol", "RELIANCE"}, {"quantity", 1}}}},
        {"orders",
         QJsonArray{QJsonObject{{"clientId", kClient},
                                {"symbol", "RELIANCE"},
                                {"side", "BUY"},
                                {"type", "LIMIT"},
                                {"quantity", 5},
                                {"price", 950},
                                {"status", "OPEN"}},
                    QJsonObject{{"clientId", kClient}, {"symbol", "GHOST"}, {"side", "BUY"}}}},
        {"closedTrades",
         QJsonArray{QJsonObject{{"clientId", kClient},
                                {"symbol", "RELIANCE"},
                                {"side", "BUY"},
                                {"quantity", 10},
                                {"entryPrice", 990},
                                {"exitPrice", 1000},
                                {"closeTime", "2026-12-14T06:00:00"}}}},
        {"ledger",
         QJsonArray{QJsonObject{
             {"clientId", kClient}, {"type", "DEPOSIT"}, {"amount", 100000}, {"createdAt", "2026-12-01T04:00:00"}}}},
    };
    QSignalSpy anything(w.engine.get(), &TradingEngine::ordersChanged);
    const QStringList problems = w.engine->importHistory(seed);
    QCOMPARE(problems.size(), 2); // the unknown client and the unknown symbol
    // Loading is silent, so listeners are not flooded with old orders.
    QCOMPARE(anything.count(), 0);
    const QJsonObject p = w.onlyPosition();
    QCOMPARE(p.value("netQuantity").toDouble(), -20.0);
    QCOMPARE(p.value("pnl").toDouble(), 190.0); // short from 1010, valued at the ask of 1000.5
    QCOMPARE(w.engine->closedTrades(kClient).first().toObject().value("realizedPnL").toDouble(), 100.0);
    QCOMPARE(w.risk().value("balance").toDouble(), 100000.0); // history is records only
    // the deposit, the brokerage of the open position's fill, and the closed trade's P&L and brokerage
    QStringList types;
    for (const QJsonValue &entry : w.engine->ledger(kClient))
        types.append(entry.toObject().value("type").toString());
    // Sorted because the test is about which entries exist, not their order. Two of the three
    // brokerages belong to the closed trade, one for its entry and one for its exit.
    types.sort();
    QCOMPARE(types, QStringList({"BROKERAGE", "BROKERAGE", "BROKERAGE", "DEPOSIT", "TRADE_PNL"}));
    QCOMPARE(w.risk().value("blockedMargin").toDouble(), 0.0); // the working buy only reduces the short

    // the seeded working order fills like any other
    w.price(kReliance, 949, 948.5, 949.5);
    QCOMPARE(w.onlyPosition().value("netQuantity").toDouble(), -15.0);
    // The start time leaves out the seeded trade of 14 December, so the one trade counted is the
    // part of the short just bought back.
    QCOMPARE(w.engine->closedTrades(kClient, QDateTime(QDate(2026, 12, 16), QTime(0, 0), Qt::UTC)).size(), 1);
}

// Two separate engines given the same arguments must produce identical trades and orders, which
// rules out any dependence on real time or an unseeded random source.
void TestTradingPositions::generatedHistoryIsDeterministic()
{
    World a;
    World b;
    a.engine->generateHistory(kClient, 30, 5);
    b.engine->generateHistory(kClient, 30, 5);
    const QJsonArray trades = a.engine->closedTrades(kClient);
    QVERIFY(trades.size() > 5);
    QCOMPARE(trades, b.engine->closedTrades(kClient));
    QCOMPARE(a.engine->orders(kClient), b.engine->orders(kClient));
    QVERIFY(a.engine->ledger(kClient).size() >= trades.size());
    // As with imported history, the generated ledger entries do not move the wallet.
    QCOMPARE(a.risk().value("balance").toDouble(), 100000.0);
    QVERIFY(a.positions().isEmpty());
    for (const QJsonValue &v : trades) {
        const QJsonObject t = v.toObject();
        // The times are ISO text of one format, so comparing the strings compares the times. The
        // next check keeps the history before the World's current day, so it cannot mix with live
        // trades.
        QVERIFY(t.value("closeTime").toString() >= t.value("openTime").toString());
        QVERIFY(t.value("closeTime").toString() < QString("2026-12-16"));
    }
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestTradingPositions)
#include "tst_tradingpositions.moc"

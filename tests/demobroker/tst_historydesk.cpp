// Staff corrections and soft deletions of history records in the engine, and the invented seed history: money
// follows the record that owns it, so the ledger always explains the balance.

#include "common/brokertime.h"
#include "tst_trading_fixture.h"

#include <QtTest>

#include <limits>

// Checks that correcting, deleting or generating history keeps an account's balance and its ledger
// in step. Each test builds its own World, so no state passes from one test to the next. The
// correction and deletion tests create records through helpers such as roundTrip(), call
// correctHistory() or deleteHistory(), then read the balance from risk() and add the ledger up
// afresh with walletSum() or creditSum(). The generator tests call generateHistory() and inspect
// the trades, orders and entries it leaves. The metatype declarations let the data-driven tests
// carry these types as table columns.
Q_DECLARE_METATYPE(HistoryCorrection)
Q_DECLARE_METATYPE(TradingError)

using namespace TradingFixture;

namespace {

// The balance a default World starts from, set without a ledger entry. Tests on such a World
// therefore compare walletSum() with the balance minus kOpening, not with the balance itself.
constexpr double kOpening = 100000;

// Adds the signed amounts of all entries except the two credit types, so an entry of any new type
// counts as wallet money. After roundTrip() the sum is -20 + 95 - 20 = 55.
double walletSum(const World &w, qint64 clientId = kClient)
{
    double sum = 0;
    for (const QJsonValue &v : w.engine->ledger(clientId)) {
        const QString type = v.toObject().value("type").toString();
        if (type != "CREDIT_IN" && type != "CREDIT_OUT")
            sum += v.toObject().value("amount").toDouble();
    }
    return sum;
}

// The complement of walletSum(): between them the two count each entry exactly once, so money
// moved from wallet to credit leaves one sum and turns up in the other. A type added to one filter
// must be added to the other too.
double creditSum(const World &w, qint64 clientId = kClient)
{
    double sum = 0;
    for (const QJsonValue &v : w.engine->ledger(clientId)) {
        const QString type = v.toObject().value("type").toString();
        if (type == "CREDIT_IN" || type == "CREDIT_OUT")
            sum += v.toObject().value("amount").toDouble();
    }
    return sum;
}

// Returns the first match in ledger order, which is newest first. Without a match the object is
// empty, which the deletion test uses to prove that an entry is gone.
QJsonObject entryOfType(const World &w, const QString &type)
{
    for (const QJsonValue &v : w.engine->ledger(kClient)) {
        if (v.toObject().value("type").toString() == type)
            return v.toObject();
    }
    return {};
}

/// Buys 10 RELIANCE at 1000.5 and sells them at 1010: P&L 95, brokerage 20 on each fill.
qint64 roundTrip(World &w)
{
    w.order("BUY", 10);
    // The quote must move before the sell order, which fills from it at 1010: (1010 - 1000.5) * 10
    // = 95.
    w.price(kReliance, 1010, 1010, 1010.5);
    w.order("SELL", 10);
    return w.engine->closedTrades(kClient).first().toObject().value("id").toInteger();
}

// Sets just the two fields the rows below need. An argument left out stays nullopt, which means
// "leave as it is" and not zero.
HistoryCorrection correction(std::optional<double> exitPrice = std::nullopt, std::optional<QString> side = std::nullopt)
{
    HistoryCorrection c;
    c.exitPrice = exitPrice;
    c.side = side;
    return c;
}

// One character from U+0900 to U+097F is enough, so mixed text with Latin words or digits passes,
// while an empty string does not.
bool hasDevanagari(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x0900 && c.unicode() <= 0x097F; });
}

} // namespace

// A slot ending in _data fills the table for the slot it is named after, and Qt Test runs that
// slot once per row. Renaming one of a pair without the other breaks the link.
class TestHistoryDesk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tradeCorrectionRecomputesPnlAndMovesBalance_data();
    void tradeCorrectionRecomputesPnlAndMovesBalance();
    void brokerageIsSetOrRecomputed();
    void ledgerCorrectionMovesWalletOrCredit();
    void badCorrectionsChangeNothing_data();
    void badCorrectionsChangeNothing();
    void deletionReversesOwnedMoney();
    void deletionIsAllOrNothing();
    void entriesOfATradeGoThroughTheTrade();
    void deletedWorkingOrderNeverFills();
    void generatedHistorySumsToTheBalances();
    void generatedHistoryKeepsToTradingHours();
    void generatedTradesNameTheirOpeningOrder();
    void devanagariHistory();
};

// Each row changes the trade left by roundTrip() and gives the P&L expected afterwards. A new exit
// price gives (1020 - 1000.5) * 10 = 195; a flipped side keeps both prices and turns 95 into -95.
void TestHistoryDesk::tradeCorrectionRecomputesPnlAndMovesBalance_data()
{
    QTest::addColumn<HistoryCorrection>("change");
    QTest::addColumn<double>("pnl");
    QTest::newRow("exit price") << correction(1020.0) << 195.0;
    QTest::newRow("side flipped") << correction(std::nullopt, QStringLiteral("SELL")) << -95.0;
    HistoryCorrection quantity;
    // Two fields change in one correction while the exit stays at 1010, so the P&L must be worked
    // out from both: (1010 - 1005) * 20 = 100.
    quantity.quantity = 20;
    quantity.price = 1005;
    QTest::newRow("quantity and entry") << quantity << 100.0;
    // An empty correction is accepted and not refused; it must leave the P&L at 95 and report no
    // changes.
    QTest::newRow("nothing") << HistoryCorrection{} << 95.0;
}

// Only the difference in P&L may reach the balance. With the exit at 1020 it goes from 100055 to
// 100055 + 195 - 95 = 100155.
void TestHistoryDesk::tradeCorrectionRecomputesPnlAndMovesBalance()
{
    QFETCH(HistoryCorrection, change);
    QFETCH(double, pnl);
    World w;
    const qint64 trade = roundTrip(w);
    const double before = w.risk().value("balance").toDouble();
    QCOMPARE(before, kOpening - 20 + 95 - 20);
    // Created after roundTrip(), so that the signals of its two fills are not counted with the one
    // the correction sends.
    QSignalSpy risk(w.engine.get(), &TradingEngine::riskChanged);

    const auto corrected = w.engine->correctHistory(HistoryKind::Trade, trade, change);
    QVERIFY2(corrected.ok(), qPrintable(corrected.message()));
    QCOMPARE(corrected.value().record.value("realizedPnL").toDouble(), pnl);
    QCOMPARE(corrected.value().clientId, kClient);
    QCOMPARE(w.risk().value("balance").toDouble(), before + pnl - 95);
    QCOMPARE(walletSum(w), w.risk().value("balance").toDouble() - kOpening);
    // The trade's existing entry must carry the new amount. A second entry for the difference
    // would also satisfy the sum above, but not this check.
    QCOMPARE(entryOfType(w, "TRADE_PNL").value("amount").toDouble(), pnl);
    if (pnl != 95) {
        // the signed-in client hears of it the way it hears of a deposit
        QCOMPARE(risk.size(), 1);
        // The signal's second argument is the risk object, which must already hold the corrected
        // balance when it is sent.
        QCOMPARE(risk.last().at(1).toJsonObject().value("balance").toDouble(), before + pnl - 95);
        QVERIFY(corrected.value().changes.contains(QStringLiteral("realizedPnL: 95.00 → %1").arg(pnl, 0, 'f', 2)));
    } else {
        QVERIFY(corrected.value().changes.isEmpty());
    }
}

// A closed trade carries the brokerage of its closing fill only; the opening fill's brokerage
// belongs to the opening order. The test changes each through its own record and expects the
// wallet to follow by the difference.
void TestHistoryDesk::brokerageIsSetOrRecomputed()
{
    World w;
    const qint64 trade = roundTrip(w);
    const double before = w.risk().value("balance").toDouble();
    HistoryCorrection set;
    // 50 replaces the 20 already charged, so the balance falls by 30, from 100055 to 100025.
    set.brokerage = 50;
    QCOMPARE(w.engine->correctHistory(HistoryKind::Trade, trade, set).value().record.value("brokerage").toDouble(),
             50.0);
    QCOMPARE(w.risk().value("balance").toDouble(), before - 30);
    HistoryCorrection recompute;
    recompute.recomputeBrokerage = true; // the policy's 20 per fill
    QCOMPARE(
        w.engine->correctHistory(HistoryKind::Trade, trade, recompute).value().record.value("brokerage").toDouble(),
        20.0);
    QCOMPARE(w.risk().value("balance").toDouble(), before);
    QCOMPARE(walletSum(w), before - kOpening);

    // the opening order's own brokerage entry moves with the order
    const qint64 opening = w.engine->closedTrades(kClient).first().toObject().value("orderRef").toString().toLongLong();
    // Corrected as an order, not as a trade: 35 replaces the opening fill's 20, which takes the
    // balance from 100055 to 100040.
    HistoryCorrection fee;
    fee.brokerage = 35;
    QVERIFY(w.engine->correctHistory(HistoryKind::Order, opening, fee).ok());
    QCOMPARE(w.risk().value("balance").toDouble(), before - 15);
    QCOMPARE(walletSum(w), before - 15 - kOpening);
}

// Corrects one entry three times in a row, each step starting from the state the last one left, so
// the steps cannot be reordered without new expected values.
void TestHistoryDesk::ledgerCorrectionMovesWalletOrCredit()
{
    World w;
    const qint64 deposit = w.engine->postLedger(kClient, "DEPOSIT", 5000, "cheque").value().value("id").toInteger();
    HistoryCorrection amount;
    // For a transaction, quantity carries the amount. 7000 replaces the 5000 and is not added to
    // it, so the balance ends at 107000.
    amount.quantity = 7000;
    amount.description = QStringLiteral("cheque, corrected");
    const auto changed = w.engine->correctHistory(HistoryKind::Transaction, deposit, amount);
    QVERIFY(changed.ok());
    QCOMPARE(changed.value().record.value("amount").toDouble(), 7000.0);
    QCOMPARE(w.risk().value("balance").toDouble(), kOpening + 7000);

    // a new type moves the money from the wallet to the credit line, with the sign the type gives it
    HistoryCorrection type;
    // Given in lower case and with a negative amount on purpose: the type is still recognised, and
    // 7000 arrives on the credit line as a positive sum.
    type.side = QStringLiteral("credit_in");
    type.quantity = -7000;
    QVERIFY(w.engine->correctHistory(HistoryKind::Transaction, deposit, type).ok());
    QCOMPARE(w.risk().value("balance").toDouble(), kOpening);
    QCOMPARE(w.risk().value("creditBalance").toDouble(), 7000.0);
    // Reuses the same correction object with both fields overwritten. The credit line falls back
    // to 0 and the wallet drops to 93000, since a withdrawal turns the positive 7000 into -7000.
    type.side = QStringLiteral("WITHDRAWAL");
    type.quantity = 7000;
    QCOMPARE(
        w.engine->correctHistory(HistoryKind::Transaction, deposit, type).value().record.value("amount").toDouble(),
        -7000.0);
    QCOMPARE(w.risk().value("balance").toDouble(), kOpening - 7000);
    QCOMPARE(w.risk().value("creditBalance").toDouble(), 0.0);
    QCOMPARE(walletSum(w), -7000.0);
    QCOMPARE(creditSum(w), 0.0);
}

// Each row breaks one rule for one kind of record. The kind travels as an int because HistoryKind
// has no metatype declaration here, and c is reset between rows so that an earlier bad field
// cannot cause a later refusal.
void TestHistoryDesk::badCorrectionsChangeNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<HistoryCorrection>("change");
    QTest::addColumn<TradingError>("error");
    HistoryCorrection c;
    c.quantity = 0;
    QTest::newRow("trade: zero quantity") << int(HistoryKind::Trade) << c << TradingError::BadRequest;
    c.quantity = -3;
    QTest::newRow("trade: negative quantity") << int(HistoryKind::Trade) << c << TradingError::BadRequest;
    c = {};
    // Zero is a value that was given and must be refused, unlike an unset price, which leaves the
    // entry price alone.
    c.price = 0;
    QTest::newRow("trade: zero entry") << int(HistoryKind::Trade) << c << TradingError::BadRequest;
    c = {};
    c.side = QStringLiteral("HOLD");
    QTest::newRow("trade: unknown side") << int(HistoryKind::Trade) << c << TradingError::BadRequest;
    c = {};
    c.brokerage = -1;
    QTest::newRow("trade: negative brokerage") << int(HistoryKind::Trade) << c << TradingError::BadRequest;
    c = {};
    // NaN compares false with every number, so a plain test for "zero or less" would let it
    // through.
    c.quantity = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("trade: NaN quantity") << int(HistoryKind::Trade) << c << TradingError::BadRequest;
    c = {};
    // Has to lie after the fixture's clock; if that clock is ever moved past this date, the row no
    // longer tests a future time.
    c.createdAt = QDateTime(QDate(2027, 1, 1), QTime(10, 0), Qt::UTC);
    QTest::newRow("trade: in the future") << int(HistoryKind::Trade) << c << TradingError::BadRequest;
    c = {};
    c.price = -5;
    QTest::newRow("order: negative price") << int(HistoryKind::Order) << c << TradingError::BadRequest;
    c = {};
    // An exit price belongs to a closed trade, so an order refuses it even though 1000 is a valid
    // price.
    c.exitPrice = 1000;
    QTest::newRow("order: exit price") << int(HistoryKind::Order) << c << TradingError::BadRequest;
    c = {};
    // TRADE_PNL entries are owned by trades, so staff may not turn a plain transaction into one.
    c.side = QStringLiteral("TRADE_PNL");
    QTest::newRow("transaction: system type") << int(HistoryKind::Transaction) << c << TradingError::BadRequest;
    c = {};
    c.quantity = 0;
    QTest::newRow("transaction: zero amount") << int(HistoryKind::Transaction) << c << TradingError::BadRequest;
}

// Takes copies of the trades, orders, ledger and risk before the refused call and compares them
// afterwards, so a correction that is half applied before its refusal would show.
void TestHistoryDesk::badCorrectionsChangeNothing()
{
    QFETCH(int, kind);
    QFETCH(HistoryCorrection, change);
    QFETCH(TradingError, error);
    World w;
    const qint64 trade = roundTrip(w);
    const qint64 order = w.engine->closedTrades(kClient).first().toObject().value("orderId").toInteger();
    const qint64 deposit = w.engine->postLedger(kClient, "DEPOSIT", 5000, {}).value().value("id").toInteger();
    // All three records are created for each row, and the row's kind picks which id to correct.
    const qint64 id = kind == int(HistoryKind::Trade) ? trade : kind == int(HistoryKind::Order) ? order : deposit;
    const QJsonArray trades = w.engine->closedTrades(kClient);
    const QJsonArray orders = w.engine->orders(kClient);
    const QJsonArray ledger = w.engine->ledger(kClient);
    const QJsonObject risk = w.risk();

    const auto refused = w.engine->correctHistory(HistoryKind(kind), id, change);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error(), error);
    QVERIFY(!refused.message().isEmpty());
    QCOMPARE(w.engine->closedTrades(kClient), trades);
    QCOMPARE(w.engine->orders(kClient), orders);
    QCOMPARE(w.engine->ledger(kClient), ledger);
    QCOMPARE(w.risk().value("balance"), risk.value("balance"));
    // An unknown id gives NotFound even with an empty correction, which on an existing record
    // would be accepted.
    QCOMPARE(w.engine->correctHistory(HistoryKind(kind), 424242, {}).error(), TradingError::NotFound);
}

// Deletes the trade first and its opening order second, to show which money each one owns: the
// balance goes from 100055 to 99980, then to 100000.
void TestHistoryDesk::deletionReversesOwnedMoney()
{
    World w;
    const qint64 trade = roundTrip(w);
    const qint64 opening = w.engine->closedTrades(kClient).first().toObject().value("orderRef").toString().toLongLong();
    QSignalSpy risk(w.engine.get(), &TradingEngine::riskChanged);

    const auto removed = w.engine->deleteHistory(HistoryKind::Trade, {trade});
    QVERIFY(removed.ok());
    QCOMPARE(removed.value().size(), 1);
    QCOMPARE(risk.size(), 1);
    QVERIFY(w.engine->closedTrades(kClient).isEmpty());
    // the P&L and the closing brokerage go back; the opening fill's brokerage is its order's
    QCOMPARE(w.risk().value("balance").toDouble(), kOpening - 20);
    QVERIFY(entryOfType(w, "TRADE_PNL").isEmpty());
    // What remains is the opening fill's brokerage. It is gone once the order is deleted too, and
    // the ledger is then empty.
    QCOMPARE(walletSum(w), -20.0);

    QVERIFY(w.engine->deleteHistory(HistoryKind::Order, {opening}).ok());
    QCOMPARE(w.risk().value("balance").toDouble(), kOpening);
    QVERIFY(w.engine->ledger(kClient).isEmpty());
    for (const QJsonValue &o : w.engine->orders(kClient))
        QVERIFY(o.toObject().value("id").toInteger() != opening);

    // Deletion is soft, so the engine still knows the id: a second attempt is a Conflict and not
    // NotFound, and must not reverse the money again.
    const auto again = w.engine->deleteHistory(HistoryKind::Trade, {trade});
    QCOMPARE(again.error(), TradingError::Conflict);
    QCOMPARE(w.risk().value("balance").toDouble(), kOpening);
}

// One bad id must stop the whole batch before any record is touched. An empty list is refused as
// well, instead of passing as a deletion of nothing.
void TestHistoryDesk::deletionIsAllOrNothing()
{
    World w;
    const qint64 deposit = w.engine->postLedger(kClient, "DEPOSIT", 5000, {}).value().value("id").toInteger();
    const qint64 credit = w.engine->postLedger(kClient, "CREDIT_IN", 800, {}).value().value("id").toInteger();
    // The valid id comes first, so an engine that deleted as it went would already have removed
    // the deposit by the time it met the unknown one.
    QCOMPARE(w.engine->deleteHistory(HistoryKind::Transaction, {deposit, 999999}).error(), TradingError::NotFound);
    QCOMPARE(w.engine->ledger(kClient).size(), 2);
    QCOMPARE(w.risk().value("balance").toDouble(), kOpening + 5000);
    QCOMPARE(w.engine->deleteHistory(HistoryKind::Transaction, {}).error(), TradingError::BadRequest);

    // The deposit is listed twice but counts once: two records are removed and 5000 is taken back
    // a single time, leaving 100000 and not 95000.
    const auto removed = w.engine->deleteHistory(HistoryKind::Transaction, {deposit, credit, deposit});
    QVERIFY(removed.ok());
    QCOMPARE(removed.value().size(), 2);
    QCOMPARE(w.risk().value("balance").toDouble(), kOpening);
    QCOMPARE(w.risk().value("creditBalance").toDouble(), 0.0);
    QVERIFY(w.engine->ledger(kClient).isEmpty());
}

// An entry that belongs to a trade can be neither edited nor deleted by itself, since the ledger
// would then disagree with the trade's realizedPnL. Both attempts give Conflict and the amount
// stays at 95.
void TestHistoryDesk::entriesOfATradeGoThroughTheTrade()
{
    World w;
    roundTrip(w);
    const qint64 pnl = entryOfType(w, "TRADE_PNL").value("id").toInteger();
    HistoryCorrection c;
    c.quantity = 500;
    QCOMPARE(w.engine->correctHistory(HistoryKind::Transaction, pnl, c).error(), TradingError::Conflict);
    QCOMPARE(w.engine->deleteHistory(HistoryKind::Transaction, {pnl}).error(), TradingError::Conflict);
    QCOMPARE(entryOfType(w, "TRADE_PNL").value("amount").toDouble(), 95.0);
}

void TestHistoryDesk::deletedWorkingOrderNeverFills()
{
    World w;
    // A buy limit at 990 stays below the market, so the order is still working and holds margin
    // when it is deleted.
    const qint64 id = w.order("BUY", 5, "LIMIT", 990).value("id").toInteger();
    const auto removed = w.engine->deleteHistory(HistoryKind::Order, {id});
    QVERIFY(removed.ok());
    QCOMPARE(removed.value().first().record.value("status").toString(), QStringLiteral("CANCELLED"));
    QVERIFY(w.engine->orders(kClient).isEmpty());
    // All three prices are now under the 990 limit, so the order would fill here if deletion had
    // only hidden it from the list.
    w.price(kReliance, 980, 979.5, 980.5);
    QVERIFY(w.positions().isEmpty());
    QCOMPARE(w.risk().value("blockedMargin").toDouble(), 0.0);
}

// Generated entries must add up to the balances the account already has, so here the wallet sum
// equals the whole balance and kOpening is not subtracted.
void TestHistoryDesk::generatedHistorySumsToTheBalances()
{
    World w(policyJson(), 100000, 20000);
    w.engine->generateHistory(kClient, 45, 11);
    QCOMPARE(w.risk().value("balance").toDouble(), 100000.0);
    QCOMPARE(w.risk().value("creditBalance").toDouble(), 20000.0);
    // Adding many doubles leaves tiny errors, so the sum is rounded to two decimals before the
    // exact comparison.
    QCOMPARE(std::round(walletSum(w) * 100) / 100, 100000.0);
    QCOMPARE(creditSum(w), 20000.0);

    QSet<QString> types;
    QSet<QString> statuses;
    QSet<QString> orderTypes;
    for (const QJsonValue &v : w.engine->ledger(kClient))
        types.insert(v.toObject().value("type").toString());
    for (const QJsonValue &v : w.engine->orders(kClient)) {
        statuses.insert(v.toObject().value("status").toString());
        orderTypes.insert(v.toObject().value("type").toString());
    }
    // The generated history has to show every entry type, order status and order type at least
    // once. These lists need extending when the generator learns a new one.
    for (const char *type : {"DEPOSIT", "WITHDRAWAL", "CREDIT_IN", "CREDIT_OUT", "ADJUSTMENT",
                             "NEGATIVE_BALANCE_PROTECTION", "WEEKLY_SETTLEMENT", "TRADE_PNL", "BROKERAGE"})
        QVERIFY2(types.contains(QLatin1String(type)), type);
    for (const char *status : {"FILLED", "CANCELLED", "REJECTED", "OPEN"})
        QVERIFY2(statuses.contains(QLatin1String(status)), status);
    for (const char *type : {"MARKET", "LIMIT", "SL", "SL_M"})
        QVERIFY2(orderTypes.contains(QLatin1String(type)), type);

    // the last balanceAfter is the balance
    QCOMPARE(w.engine->ledger(kClient).first().toObject().value("balanceAfter").toDouble(), 100000.0);
}

void TestHistoryDesk::generatedHistoryKeepsToTradingHours()
{
    World w;
    w.engine->generateHistory(kClient, 45, 11);
    const QDate today = BrokerTime::dateOf(w.clock);
    // A failed QVERIFY2 returns from this lambda only, so the loops go on and the remaining
    // records are still checked.
    auto check = [&](const QString &text, bool settlement) {
        const QDateTime at = BrokerTime::fromText(text);
        const QDate day = BrokerTime::dateOf(at);
        // The time is converted to the broker's zone first, because the session limits below are
        // local clock times.
        const QTime time = at.toTimeZone(BrokerTime::zone()).time();
        QVERIFY2(day < today && day >= today.addDays(-45), qPrintable(text));
        // Weekly settlements are booked on a Saturday, when the market is closed, so for them the
        // weekday is checked and the hour is not.
        if (settlement) {
            QVERIFY2(day.dayOfWeek() == 6, qPrintable(text));
            return;
        }
        QVERIFY2(day.dayOfWeek() <= 5, qPrintable(text));
        QVERIFY2(time >= QTime(9, 15) && time <= QTime(15, 30), qPrintable(text)); // the fixture trades NSE and NFO
    };
    for (const QJsonValue &v : w.engine->closedTrades(kClient)) {
        check(v.toObject().value("openTime").toString(), false);
        check(v.toObject().value("closeTime").toString(), false);
    }
    for (const QJsonValue &v : w.engine->orders(kClient))
        check(v.toObject().value("createdAt").toString(), false);
    for (const QJsonValue &v : w.engine->ledger(kClient))
        check(v.toObject().value("createdAt").toString(), v.toObject().value("type") == "WEEKLY_SETTLEMENT");
}

// Follows each trade's orderRef to the order and compares side and price, so that a generated
// trade can be traced back like a real one.
void TestHistoryDesk::generatedTradesNameTheirOpeningOrder()
{
    World w;
    w.engine->generateHistory(kClient, 45, 11);
    const QJsonArray trades = w.engine->closedTrades(kClient);
    QVERIFY(trades.size() > 10);
    int withStops = 0;
    for (const QJsonValue &v : trades) {
        const QJsonObject t = v.toObject();
        const auto opening = w.engine->order(t.value("orderRef").toString().toLongLong());
        QVERIFY(opening.ok());
        QCOMPARE(opening.value().value("status").toString(), QStringLiteral("FILLED"));
        QCOMPARE(opening.value().value("side"), t.value("side"));
        QCOMPARE(opening.value().value("averagePrice"), t.value("entryPrice"));
        // A SELL trade gains when the price falls: entry 100, exit 98 and quantity 5 give -2 * 5 *
        // -1 = 10.
        const double sign = t.value("side") == "SELL" ? -1 : 1;
        QCOMPARE(t.value("realizedPnL").toDouble(),
                 std::round((t.value("exitPrice").toDouble() - t.value("entryPrice").toDouble()) *
                            t.value("quantity").toDouble() * sign * 100) /
                     100);
        QVERIFY(t.value("brokerage").toDouble() > 0);
        QVERIFY(std::abs(t.value("exitPrice").toDouble() / t.value("entryPrice").toDouble() - 1) < 0.1);
        // Adds one per trade, even when it has both a stop loss and a take profit; a null or
        // absent value does not count. The check after the loop wants a mix, so neither none nor
        // all may have them.
        withStops += t.value("sl").isDouble() || t.value("tp").isDouble();
    }
    QVERIFY(withStops > 0 && withStops < trades.size());
}

void TestHistoryDesk::devanagariHistory()
{
    World w;
    // The last argument asks for the Devanagari texts; the other generator tests leave it out.
    w.engine->generateHistory(kOtherClient, 45, 11, true);
    const QJsonArray ledger = w.engine->ledger(kOtherClient);
    QVERIFY(!ledger.isEmpty());
    for (const QJsonValue &v : ledger) {
        const QJsonObject e = v.toObject();
        const QString type = e.value("type").toString();
        // Trade and brokerage entries are exempt from the check; the wording of a trade is checked
        // on the closed trade itself below.
        if (type != "TRADE_PNL" && type != "BROKERAGE")
            QVERIFY2(hasDevanagari(e.value("description").toString()), qPrintable(type));
    }
    QVERIFY(hasDevanagari(w.engine->closedTrades(kOtherClient).first().toObject().value("description").toString()));
}

// Runs the tests with a QCoreApplication and no GUI. The moc file is included after it because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHistoryDesk)
#include "tst_historydesk.moc"

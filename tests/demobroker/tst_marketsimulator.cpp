// The market simulator and the script table: search, subscriptions, tick records, injected prices, the seed
// file and the firehose bodies.

#include "market/contractcalendar.h"
#include "market/marketsimulator.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The tests name these rows by literal token, and some count on there being exactly 7, so append
// rows with care and never renumber them. RELIANCE appears on NSE, on BSE and as the start of a
// future's symbol, which lets exchange choice and ranking be told apart.
QJsonArray smallTable()
{
    auto item = [](qint64 token, const char *symbol, const char *name, const char *exchange, const char *type,
                   double price) {
        return QJsonObject{{"instrumentToken", token}, {"tradingsymbol", symbol}, {"name", name},
                           {"exchange", exchange},     {"instrumentType", type},  {"lotSize", 1},
                           {"tickSize", 0.05},         {"basePrice", price}};
    };
    return {item(1, "RELIANCE", "Reliance Industries", "NSE", "EQ", 1545),
            item(2, "RELIANCE", "Reliance Industries", "BSE", "EQ", 1545.5),
            item(3, "RELIANCE26DECFUT", "Reliance Industries", "NFO", "FUT", 1560),
            item(4, "INFY", "Infosys", "NSE", "EQ", 1610),
            item(5, "NIFTY26DEC26000CE", "NIFTY 50", "NFO", "CE", 250),
            item(6, "NIFTY26DEC26000PE", "NIFTY 50", "NFO", "PE", 120),
            item(7, "TATAMOTORS", "Tata Motors", "NSE", "EQ", 712)};
}

// Each call loads a fresh catalog from the small table and returns it by value, so no test sees
// another's changes.
InstrumentCatalog catalog()
{
    InstrumentCatalog c;
    c.load(smallTable());
    return c;
}

// Fixes both the random seed and the clock, so a walk repeats from run to run whatever the real
// date. The day, 16 December 2026, is the one the contract symbols in the instrument file are
// written for.
MarketSimulator::Options seeded(quint64 seed = 7)
{
    MarketSimulator::Options o;
    o.seed = seed;
    o.now = [] { return QDateTime(QDate(2026, 12, 16), QTime(9, 30), Qt::UTC); };
    return o;
}

// DEMO_BROKER_SEED must be defined by the build as a string literal holding a file path;
// instruments.json is looked for in that file's directory.
QString instrumentsPath()
{
    return QFileInfo(QStringLiteral(DEMO_BROKER_SEED)).dir().filePath(QStringLiteral("instruments.json"));
}

} // namespace

// Qt Test runs the private slots in turn and pairs a slot ending in _data with the test of the
// same name. Every test builds its own catalog or simulator, so none depends on the order they run
// in.
class TestMarketSimulator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void searchFindsBySymbolOrName_data();
    void searchFindsBySymbolOrName();
    void searchPages();
    void symbolLookupPrefersTheExchangeAsked();
    void ticksFollowTheUnionOfSubscribers();
    void newSubscriberHearsTheQuoteAtOnce();
    void tickRatesFollowLiquidity();
    void tickRecordCarriesTheQuoteFields();
    void walkStaysOnTheTickGridWithBidBelowAsk();
    void sameSeedSameWalk();
    void injectedPriceReachesListeners();
    void frozenInstrumentSendsNoTick();
    void timerStreamsTicks();
    void firehoseBodiesAreReadyTicks();
    void seedTableLoads();
    void contractExpiries_data();
    void contractExpiries();
    void tableRollsToTheDayTheBrokerStarts();
    void searchLeavesExpiredContractsOut();
};

void TestMarketSimulator::searchFindsBySymbolOrName_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<QList<qint64>>("tokens"); // in the order expected
    // All three rows match. Tokens 1 and 2 equal the query apart from case, while 3 only starts
    // with it and so comes last.
    QTest::newRow("symbol, any case, exact first") << "reliance"
                                                   << "" << QList<qint64>{1, 2, 3};
    QTest::newRow("exchange filter") << "RELIANCE"
                                     << "BSE" << QList<qint64>{2};
    QTest::newRow("ALL is every exchange") << "reliance"
                                           << "ALL" << QList<qint64>{1, 2, 3};
    QTest::newRow("by name") << "infosys"
                             << "" << QList<qint64>{4};
    // Every word has to match: row 5 also has "nifty" but fails on "pe", which leaves row 6 alone.
    QTest::newRow("several words") << "nifty pe"
                                   << "" << QList<qint64>{6};
    QTest::newRow("part of a symbol") << "motors"
                                      << "" << QList<qint64>{7};
    QTest::newRow("nothing") << "zzz"
                             << "" << QList<qint64>{};
}

void TestMarketSimulator::searchFindsBySymbolOrName()
{
    QFETCH(QString, query);
    QFETCH(QString, exchange);
    QFETCH(QList<qint64>, tokens);
    const InstrumentPage page = catalog().search(query, exchange, 0, 20);
    QList<qint64> found;
    for (const Instrument &in : page.content)
        found.append(in.instrumentToken);
    QCOMPARE(found, tokens);
    // The total counts all matches, not just those on the page. The two agree here because a page
    // of 20 holds the whole table.
    QCOMPARE(page.totalElements, int(tokens.size()));
}

void TestMarketSimulator::searchPages()
{
    const InstrumentCatalog c = catalog();
    // An empty query matches every row: 7 rows in pages of 3 make 3 pages, holding 3, 3 and 1.
    const InstrumentPage first = c.search(QString(), {}, 0, 3);
    QCOMPARE(first.totalElements, 7);
    QCOMPARE(first.totalPages, 3);
    QCOMPARE(first.content.size(), 3);
    // Page numbers start at 0, so page 2 is the last one and holds only the seventh row.
    const InstrumentPage last = c.search(QString(), {}, 2, 3);
    QCOMPARE(last.content.size(), 1);
    // A page beyond the end gives an empty list, not an error or the last page again.
    QCOMPARE(c.search(QString(), {}, 9, 3).content.size(), 0);
    const QJsonObject json = first.toJson();
    QCOMPARE(json.value("totalPages").toInt(), 3);
    const QJsonObject symbol = json.value("content").toArray().first().toObject();
    // The small table gives neither segment nor expiry, so this also checks that the keys are
    // written for a row that never set them.
    for (const char *field : {"instrumentToken", "tradingsymbol", "name", "exchange", "segment", "expiry", "lotSize"})
        QVERIFY2(symbol.contains(QLatin1String(field)), field);
}

void TestMarketSimulator::symbolLookupPrefersTheExchangeAsked()
{
    const InstrumentCatalog c = catalog();
    // With no exchange given, the NSE row wins over the BSE one, and case does not matter.
    QCOMPARE(c.bySymbol("reliance")->instrumentToken, 1);
    QCOMPARE(c.bySymbol("RELIANCE", "BSE")->instrumentToken, 2);
    // An exchange that lacks the symbol gives no result; the lookup does not fall back to another
    // exchange.
    QVERIFY(!c.bySymbol("RELIANCE", "MCX"));
    // Each exchange is listed once although several rows share it, and the order is not
    // alphabetical.
    QCOMPARE(c.exchanges(), QStringList({"NSE", "BSE", "NFO"}));
}

void TestMarketSimulator::ticksFollowTheUnionOfSubscribers()
{
    MarketSimulator sim(catalog(), seeded());
    QSignalSpy ticks(&sim, &MarketSimulator::tick);
    QCOMPARE(sim.subscribe("a", {1, 2, 999}), QList<qint64>({1, 2})); // unknown tokens are ignored
    sim.subscribe("b", {2, 4});
    // Token 2 is held by both subscribers but counted once: {1, 2} and {2, 4} give {1, 2, 4}.
    QCOMPARE(sim.subscribedTokens(), QSet<qint64>({1, 2, 4}));

    // Runs the market for some steps and returns which instruments ticked in them. Clearing the
    // spy first drops the ticks of earlier phases. An instrument trades only on some steps, so
    // callers use a run long enough for the thin ones to show up.
    auto tokensOver = [&](int steps) {
        ticks.clear();
        for (int i = 0; i < steps; ++i)
            sim.step();
        QSet<qint64> tokens;
        for (const QList<QVariant> &args : ticks)
            tokens.insert(args.at(0).toLongLong());
        return tokens;
    };
    QCOMPARE(tokensOver(300), QSet<qint64>({1, 2, 4}));
    // Dropping a subscriber releases only its own claims: 1 had no other listener and goes quiet.
    sim.removeSubscriber("a");
    QCOMPARE(tokensOver(300), QSet<qint64>({2, 4})); // 2 is still b's
    sim.unsubscribe("b", {2, 4});
    QCOMPARE(tokensOver(300), QSet<qint64>());
}

void TestMarketSimulator::frozenInstrumentSendsNoTick()
{
    MarketSimulator sim(catalog(), seeded());
    QVERIFY(!sim.setFrozen(999, true)); // unknown
    QVERIFY(sim.setFrozen(3, true));
    QVERIFY(sim.isFrozen(3));
    sim.subscribe("a", {3, 4}); // frozen before it is subscribed: not even its first quote goes out
    // The price is copied before any step, so that the later comparison can show the walk left the
    // frozen instrument alone.
    const double price = sim.quote(3)->ltp;
    QSignalSpy ticks(&sim, &MarketSimulator::tick);
    auto tokensOver = [&](int steps) {
        ticks.clear();
        for (int i = 0; i < steps; ++i)
            sim.step();
        QSet<qint64> tokens;
        for (const QList<QVariant> &args : ticks)
            tokens.insert(args.at(0).toLongLong());
        return tokens;
    };
    // Token 3 is still subscribed; only the freeze keeps it out, while 4 goes on ticking beside
    // it.
    QCOMPARE(tokensOver(300), QSet<qint64>({4}));
    QCOMPARE(sim.quote(3)->ltp, price); // it stood still
    // A price set by hand moves it, silently.
    ticks.clear();
    // For an instrument that is not frozen, the same call with a subscriber sends a tick at once,
    // as injectedPriceReachesListeners checks. Here it succeeds and changes the price, but no tick
    // goes out.
    QVERIFY(sim.setQuote(3, 1600));
    QCOMPARE(ticks.count(), 0);
    QCOMPARE(sim.quote(3)->ltp, 1600.0);

    QVERIFY(sim.setFrozen(3, false));
    // The subscription outlived the freeze, so 3 ticks again without subscribing anew.
    QCOMPARE(tokensOver(300), QSet<qint64>({3, 4}));
    sim.setFrozen(4, true);
    sim.thawAll();
    QVERIFY(!sim.isFrozen(4));
}

void TestMarketSimulator::newSubscriberHearsTheQuoteAtOnce()
{
    MarketSimulator sim(catalog(), seeded());
    // Lets the market run before anyone listens, so the first quote heard is that of a market
    // already under way.
    for (int i = 0; i < 20; ++i)
        sim.step();
    QSignalSpy ticks(&sim, &MarketSimulator::tick);
    sim.subscribe("a", {2, 6}); // a BSE stock and an option: neither trades often
    sim.step();
    QSet<qint64> tokens;
    for (const QList<QVariant> &args : ticks)
        tokens.insert(args.at(0).toLongLong());
    // A single step has to be enough for both. Left to their usual trading pace, such thin
    // instruments could stay silent for many steps.
    QCOMPARE(tokens, QSet<qint64>({2, 6}));
    // The first tick belongs to token 2, and its body must carry the price the simulator holds
    // now, not an older one.
    QCOMPARE(QJsonDocument::fromJson(ticks.first().at(1).toByteArray()).object().value("ltp").toDouble(),
             sim.quote(2)->ltp);
}

void TestMarketSimulator::tickRatesFollowLiquidity()
{
    InstrumentCatalog table;
    QString error;
    QVERIFY2(table.loadFile(instrumentsPath(), &error), qPrintable(error));
    MarketSimulator sim(table, seeded(3));
    // The checks below address these by position: 0 is the near index future, 3 the February
    // future and 4 the BSE stock. Keep the order when adding symbols.
    QStringList symbols{"NIFTY26DECFUT", "RELIANCE", "RELIANCE26DECFUT", "NIFTY27FEBFUT", "YESBANK"};
    QList<qint64> tokens;
    for (const QString &symbol : symbols)
        tokens.append(sim.catalog().bySymbol(symbol, symbol == "YESBANK" ? "BSE" : QString())->instrumentToken);
    sim.subscribe("s", tokens);
    // Taken before the spies exist, so that the guaranteed first quotes do not count towards the
    // measured rates.
    sim.step(); // the first quotes of a new subscription
    QSignalSpy ticks(&sim, &MarketSimulator::tick);
    QSignalSpy moved(&sim, &MarketSimulator::quotesUpdated);
    constexpr int steps = 4000;
    QHash<qint64, QList<int>> at; // steps at which each instrument ticked
    for (int i = 0; i < steps; ++i) {
        // The spy is emptied before every step, so whatever it holds afterwards happened in step
        // i.
        ticks.clear();
        sim.step();
        for (const QList<QVariant> &args : std::as_const(ticks))
            at[args.at(0).toLongLong()].append(i);
    }
    // Ticks per step: 2000 ticks over the 4000 steps would be 0.5, or two a second at a 250 ms
    // step.
    auto rate = [&](int i) { return double(at.value(tokens[i]).size()) / steps; };
    // Longest silence in steps, counting the stretches before the first tick and after the last.
    // With ticks at 2 and 5 in a run of 10, the gaps are 3, 3 and 5, so the result is 5. An
    // instrument that never ticked gives steps + 1, which fails the upper limit below.
    auto longestGap = [&](int i) {
        int longest = 0, last = -1;
        // std::exchange hands back the previous tick's step and stores the current one, so the
        // subtraction gives the gap between the two.
        for (int step : at.value(tokens[i]))
            longest = std::max(longest, step - std::exchange(last, step));
        return std::max(longest, steps - last);
    };
    // the near index future trades most steps (several a second at the 250 ms step), thin ones every few seconds
    QVERIFY2(rate(0) > 0.5, qPrintable(QString::number(rate(0))));
    QVERIFY2(rate(3) < 0.2, qPrintable(QString::number(rate(3))));  // the contract two months out
    QVERIFY2(rate(4) < 0.15, qPrintable(QString::number(rate(4)))); // a BSE stock
    QVERIFY(rate(0) > 4 * rate(4));
    for (int i = 0; i < tokens.size(); ++i) {
        // The floor for even the thinnest instrument: more than 40 ticks in the 4000 steps.
        QVERIFY2(rate(i) > 0.01, qPrintable(symbols[i]));
        // quiet spells come, but every instrument trades again: within 100 steps (25 s at 250 ms) at the most
        QVERIFY2(longestGap(i) >= 6, qPrintable(symbols[i] + QString::number(longestGap(i))));
        QVERIFY2(longestGap(i) <= 100, qPrintable(symbols[i] + QString::number(longestGap(i))));
    }
    // across the whole table only a part of the market moves at each step, at many different paces
    qsizetype touched = 0;
    // This spy is never cleared, so it covers the whole run. Each signal carries the list of
    // tokens that moved, and the average list must stay under half the catalog.
    for (const QList<QVariant> &args : std::as_const(moved))
        touched += args.at(0).value<QList<qint64>>().size();
    QVERIFY(double(touched) / moved.size() < 0.5 * sim.catalog().size());
    // Chances are rounded to thousandths before being counted, so tiny floating-point differences
    // do not pass for different paces: 0.1234 and 0.1231 both become 123.
    QSet<double> paces;
    for (const Instrument &in : sim.catalog().all())
        paces.insert(std::round(sim.tickChance(in.instrumentToken) * 1000));
    QVERIFY2(paces.size() > 50, qPrintable(QString::number(paces.size())));
}

void TestMarketSimulator::tickRecordCarriesTheQuoteFields()
{
    MarketSimulator sim(catalog(), seeded());
    // Bid and ask are given explicitly here, so the record must repeat them as they are and not
    // make a spread of its own.
    QVERIFY(sim.setQuote(1, 1560, 1559.9, 1560.1));
    const QJsonObject tick = QJsonDocument::fromJson(sim.quote(1)->toTickBody()).object();
    QCOMPARE(tick.value("token").toInteger(), 1);
    QCOMPARE(tick.value("symbol").toString(), QString("RELIANCE"));
    QCOMPARE(tick.value("ltp").toDouble(), 1560.0);
    QCOMPARE(tick.value("bid").toDouble(), 1559.9);
    QCOMPARE(tick.value("ask").toDouble(), 1560.1);
    QCOMPARE(tick.value("close").toDouble(), 1545.0); // the previous close is the base price
    // 15 / 1545 is 0.9709 per cent, so the record holds the change rounded to two decimals.
    QCOMPARE(tick.value("change").toDouble(), 0.97);  // per cent: 15 / 1545
    QCOMPARE(tick.value("netChange").toDouble(), 15.0);
    // A price set by hand must widen the day's range as a traded one would.
    QVERIFY(tick.value("high").toDouble() >= 1560.0);
    QVERIFY(tick.value("low").toDouble() <= tick.value("open").toDouble());
    QVERIFY(tick.value("volume").toInteger() > 0);
    QVERIFY(QDateTime::fromString(tick.value("timestamp").toString(), Qt::ISODateWithMs).isValid());
    // The key is present even for a stock, which has no expiry.
    QVERIFY(tick.contains("expiry"));
}

void TestMarketSimulator::walkStaysOnTheTickGridWithBidBelowAsk()
{
    MarketSimulator sim(catalog(), seeded());
    for (int i = 0; i < 200; ++i)
        sim.step();
    // Tokens 1 to 7 are the whole small table. None is subscribed: the walk does not wait for
    // listeners.
    for (qint64 token = 1; token <= 7; ++token) {
        const Quote q = *sim.quote(token);
        QVERIFY(q.ltp > 0);
        QVERIFY2(q.bid < q.ask, qPrintable(QString::number(token)));
        QVERIFY(q.low <= q.ltp && q.ltp <= q.high);
        // Every row of the small table has a tick size of 0.05, so the price divided by it must be
        // whole: 1545.05 gives 30901. The tolerance absorbs binary rounding, since 0.05 has no
        // exact double.
        const double ticks = q.ltp / 0.05;
        QVERIFY2(std::abs(ticks - std::round(ticks)) < 1e-6, qPrintable(QString::number(q.ltp)));
    }
}

void TestMarketSimulator::sameSeedSameWalk()
{
    MarketSimulator a(catalog(), seeded(11));
    MarketSimulator b(catalog(), seeded(11));
    // A third market with another seed shows that the seed really steers the walk; without it, a
    // market that ignored its seed would pass too.
    MarketSimulator c(catalog(), seeded(12));
    for (int i = 0; i < 50; ++i) {
        a.step();
        b.step();
        c.step();
    }
    QCOMPARE(a.ticksJson(), b.ticksJson());
    QVERIFY(a.ticksJson() != c.ticksJson());
}

void TestMarketSimulator::injectedPriceReachesListeners()
{
    MarketSimulator sim(catalog(), seeded());
    QSignalSpy moved(&sim, &MarketSimulator::quotesUpdated);
    QSignalSpy ticks(&sim, &MarketSimulator::tick);
    QVERIFY(sim.setQuote(4, 1700));
    // quotesUpdated fires with or without subscribers, while tick needs one.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().at(0).value<QList<qint64>>(), QList<qint64>({4}));
    QCOMPARE(ticks.count(), 0); // nobody subscribed
    sim.subscribe("s", {4});
    QVERIFY(sim.setQuote(4, 1701));
    // No step is taken between subscribing and this count, so the injected price goes out at once
    // and not with the next step.
    QCOMPARE(ticks.count(), 1);
    const Quote q = *sim.quote(4);
    QVERIFY(q.bid < 1701 && q.ask > 1701); // a spread is made around the price
    // Refused input gives false: first an unknown token, then a price of zero.
    QVERIFY(!sim.setQuote(999, 10));
    QVERIFY(!sim.setQuote(4, 0));
    QVERIFY(!sim.quote(999));
}

void TestMarketSimulator::timerStreamsTicks()
{
    MarketSimulator::Options options = seeded();
    // A short interval keeps the test quick; the wait below allows 2 seconds but returns at the
    // first tick.
    options.tickIntervalMs = 5;
    MarketSimulator sim(catalog(), options);
    sim.subscribe("s", {5});
    QSignalSpy ticks(&sim, &MarketSimulator::tick);
    sim.start();
    // The timer fires only while an event loop runs, and wait() runs one. A plain loop or sleep
    // here would see no ticks.
    QVERIFY(ticks.wait(2000));
    QCOMPARE(ticks.first().at(0).toLongLong(), 5);
    sim.stop();
    QVERIFY(!sim.isRunning());
}

void TestMarketSimulator::firehoseBodiesAreReadyTicks()
{
    MarketSimulator sim(catalog(), seeded());
    // Snapshot taken first, to be compared after the bodies are made.
    const QJsonArray before = sim.ticksJson();
    const QList<QByteArray> bodies = sim.firehoseBodies(1000);
    QCOMPARE(bodies.size(), 1000);
    QSet<QByteArray> distinct(bodies.cbegin(), bodies.cend());
    // A few repeated bodies are tolerated, but the batch must not be a handful of records sent
    // over and over.
    QVERIFY(distinct.size() > 900);
    for (const QByteArray &body : bodies) {
        const QJsonObject tick = QJsonDocument::fromJson(body).object();
        // A body that is not valid JSON, or lacks the key, reads as 0, so this check catches those
        // cases as well.
        QVERIFY(tick.value("token").toInteger() > 0);
        QVERIFY(tick.value("ltp").toDouble() > 0);
    }
    QCOMPARE(sim.ticksJson(), before); // the live market did not move
}

void TestMarketSimulator::seedTableLoads()
{
    InstrumentCatalog c;
    QString error;
    QVERIFY2(c.loadFile(instrumentsPath(), &error), qPrintable(error));
    QVERIFY(c.size() >= 250);
    QCOMPARE(c.exchanges(), QStringList({"NSE", "BSE", "NFO", "MCX", "CDS"}));
    // the trading-symbol forms the terminal shows, as written for the table's reference day
    for (const char *symbol : {"RELIANCE", "NIFTY26DECFUT", "NIFTY27JANFUT", "CRUDEOIL26DECFUT", "NIFTY26DEC26000CE",
                               "NIFTY26122226000CE", "USDINR26DECFUT"})
        QVERIFY2(c.bySymbol(QLatin1String(symbol)), symbol);
    // The fixed-width year-month-day form matters beyond looks: tableRollsToTheDayTheBrokerStarts
    // compares expiries as strings, which follows date order only in this form.
    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    QSet<qint64> tokens;
    for (const Instrument &in : c.all()) {
        tokens.insert(in.instrumentToken);
        QVERIFY2(in.basePrice > 0 && in.lotSize >= 1 && in.tickSize > 0, qPrintable(in.tradingSymbol));
        QCOMPARE(in.segment, in.segmentCode());
        if (in.instrumentType == QLatin1String("EQ")) {
            QVERIFY(in.expiry.isEmpty());
            QVERIFY(in.expiryRule.isEmpty());
        } else {
            QVERIFY2(date.match(in.expiry).hasMatch(), qPrintable(in.tradingSymbol));
            QVERIFY2(!in.expiryRule.isEmpty() && !in.symbolPattern.isEmpty(), qPrintable(in.tradingSymbol));
        }
        if (in.isOption())
            QVERIFY(in.strike > 0);
    }
    // A token used twice would make the set smaller than the table.
    QCOMPARE(tokens.size(), c.size());

    // Rolled to the day the table was written for, every contract keeps its written expiry and symbol: the
    // broker's expiry rules and the table's agree.
    InstrumentCatalog rolled = c;
    // Only the copy is rolled, so c still holds the written values. Rows are compared by index,
    // which means rolling must also keep their order.
    rolled.rollTo(QDate(2026, 12, 16));
    for (int i = 0; i < c.size(); ++i) {
        QCOMPARE(rolled.all()[i].tradingSymbol, c.all()[i].tradingSymbol);
        QCOMPARE(rolled.all()[i].expiry, c.all()[i].expiry);
    }
    MarketSimulator sim(c, seeded());
    QCOMPARE(sim.ticksJson().size(), c.size());
    // The first 10 characters cover the name, year and month, leaving strike and type open.
    QCOMPARE(sim.search("nifty 26dec ce").content.first().tradingSymbol.left(10), QString("NIFTY26DEC"));
}

void TestMarketSimulator::contractExpiries_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("series");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("expiry");
    // Series 0 is the nearest contract that has not expired, here the last Tuesday of December.
    QTest::newRow("NFO month, before expiry") << "NFO-MONTHLY" << 0 << QDate(2026, 12, 16) << QDate(2026, 12, 29);
    // A contract is still current on its expiry day and gives way only the day after.
    QTest::newRow("NFO month, on expiry day") << "NFO-MONTHLY" << 0 << QDate(2026, 12, 29) << QDate(2026, 12, 29);
    QTest::newRow("NFO month, the day after")
        << "NFO-MONTHLY" << 0 << QDate(2026, 12, 30) << QDate(2027, 1, 25); // the 26th is Republic Day
    // Series 2 counts on from the nearest: December is 0, January 1 and February 2, whose last
    // Tuesday is the 23rd.
    QTest::newRow("NFO month, third contract") << "NFO-MONTHLY" << 2 << QDate(2026, 12, 16) << QDate(2027, 2, 23);
    QTest::newRow("NFO month, in a year") << "NFO-MONTHLY" << 0 << QDate(2027, 12, 16) << QDate(2027, 12, 28);
    // 22 December is series 0. The 29th is the monthly expiry and is passed over, so series 1
    // falls on 5 January.
    QTest::newRow("NFO week, skips the monthly Tuesday")
        << "NFO-WEEKLY" << 1 << QDate(2026, 12, 16) << QDate(2027, 1, 5);
    QTest::newRow("NFO week, nearest") << "NFO-WEEKLY" << 0 << QDate(2026, 12, 16) << QDate(2026, 12, 22);
    QTest::newRow("NFO week, on a Tuesday") << "NFO-WEEKLY" << 0 << QDate(2027, 1, 5) << QDate(2027, 1, 5);
    // An expiry on a closed day moves back to the trading day before it, here Friday the 18th.
    QTest::newRow("MCX, the 19th falls on a Saturday")
        << "MCX-MONTHLY" << 0 << QDate(2026, 12, 16) << QDate(2026, 12, 18);
    QTest::newRow("MCX, after this month's expiry") << "MCX-MONTHLY" << 0 << QDate(2026, 12, 21) << QDate(2027, 1, 19);
    QTest::newRow("CDS") << "CDS-MONTHLY" << 0 << QDate(2026, 12, 16) << QDate(2026, 12, 29);
    // An unknown rule gives an invalid date, which the test compares like any other result.
    QTest::newRow("unknown rule") << "BSE-MONTHLY" << 0 << QDate(2026, 12, 16) << QDate();
}

void TestMarketSimulator::contractExpiries()
{
    QFETCH(QString, rule);
    QFETCH(int, series);
    QFETCH(QDate, today);
    QFETCH(QDate, expiry);
    QCOMPARE(ContractCalendar::expiry(rule, series, today), expiry);
    // The invalid date of the unknown rule has no trading day to check.
    if (expiry.isValid())
        QVERIFY(ContractCalendar::isTradingDay(expiry));
}

void TestMarketSimulator::tableRollsToTheDayTheBrokerStarts()
{
    InstrumentCatalog c;
    QString error;
    QVERIFY2(c.loadFile(instrumentsPath(), &error), qPrintable(error));
    // Tokens are noted before rolling because they stay with their rows, while the symbols are
    // about to change.
    const qint64 nearFuture = c.bySymbol("NIFTY26DECFUT")->instrumentToken;
    const qint64 weekly = c.bySymbol("NIFTY26122226000CE")->instrumentToken;
    const qint64 crude = c.bySymbol("CRUDEOIL26DECFUT")->instrumentToken;

    // A year and a half later the same rows are the contracts current then; nothing in the table has expired.
    const QDate today(2028, 6, 14);
    c.rollTo(today);
    // Rolling rewrites the contracts, and setToday sets the day by which search judges them
    // expired. Both get the same date.
    c.setToday(today);
    QCOMPARE(c.byToken(nearFuture)->tradingSymbol, QString("NIFTY28JUNFUT"));
    QCOMPARE(c.byToken(nearFuture)->expiry, QString("2028-06-27"));
    // A weekly symbol spells out year, month and day before the strike: 28 06 20 and 26000 for 20
    // June 2028, where the written one had 26 12 22.
    QCOMPARE(c.byToken(weekly)->tradingSymbol, QString("NIFTY28062026000CE"));
    QCOMPARE(c.byToken(crude)->tradingSymbol, QString("CRUDEOIL28JUNFUT"));
    for (const Instrument &in : c.all())
        QVERIFY2(in.expiry.isEmpty() || in.expiry >= today.toString(Qt::ISODate), qPrintable(in.tradingSymbol));
    // seed data keeps naming the contracts as written
    QCOMPARE(c.bySeedSymbol("NIFTY26DECFUT")->instrumentToken, nearFuture);
    // After rolling, the written name is known only to bySeedSymbol; the ordinary lookup goes by
    // current symbols.
    QVERIFY(!c.bySymbol("NIFTY26DECFUT"));
    QVERIFY(!c.bySeedSymbol("NIFTY26DECFUT", "MCX"));

    // the nearest contract first
    QStringList futures;
    for (const Instrument &in : c.search("NIFTY", "NFO", 0, 3).content)
        futures.append(in.tradingSymbol);
    // By name, August would come before July and June, so this order can only come from the expiry
    // dates. The futures also come ahead of the weekly option, although that expires sooner, on 20
    // June.
    QCOMPARE(futures, QStringList({"NIFTY28JUNFUT", "NIFTY28JULFUT", "NIFTY28AUGFUT"}));
}

void TestMarketSimulator::searchLeavesExpiredContractsOut()
{
    auto contract = [](qint64 token, const char *symbol, const char *expiry) {
        return QJsonObject{{"instrumentToken", token}, {"tradingsymbol", symbol}, {"name", "NIFTY 50"},
                           {"exchange", "NFO"},        {"instrumentType", "FUT"}, {"expiry", expiry},
                           {"basePrice", 26000}};
    };
    InstrumentCatalog c;
    // The rows are out of date order on purpose, with one long expired, so neither the filter nor
    // the sorting can pass by accident.
    c.load({contract(1, "NIFTY25DECFUT", "2025-12-30"), contract(2, "NIFTY27JANFUT", "2027-01-25"),
            contract(3, "NIFTY26DECFUT", "2026-12-29")});
    c.setToday(QDate(2026, 12, 29)); // the December contract's last day
    QList<qint64> found;
    for (const Instrument &in : c.search("nifty").content)
        found.append(in.instrumentToken);
    // December comes before January although it was loaded last, and the 2025 contract is gone.
    QCOMPARE(found, QList<qint64>({3, 2}));
    c.setToday(QDate(2026, 12, 30));
    // The total leaves expired contracts out too, so page counts fit what is shown.
    QCOMPARE(c.search("nifty").totalElements, 1);
    QVERIFY(c.bySymbol("NIFTY25DECFUT")); // still known, for the records that name it
}

// Supplies a main() with a QCoreApplication, which the timer test needs for its event loop, and no
// GUI. The moc include after it is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestMarketSimulator)
#include "tst_marketsimulator.moc"

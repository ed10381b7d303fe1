// The market simulator and the script table: search, subscriptions, tick records, injected prices, the seed
// file and the firehose bodies.

#include "market/marketsimulator.h"

#include <QFileInfo>
#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

QJsonArray smallTable()
{
    auto item = [](qint64 token, const char *symbol, const char *name, const char *exchange, const char *type,
                   double price) {
        return QJsonObject{{"instrumentToken", token}, {"tradingsymbol", symbol}, {"name", name},
                           {"exchange", exchange},      {"instrumentType", type},  {"lotSize", 1},
                           {"tickSize", 0.05},          {"basePrice", price}};
    };
    return {item(1, "RELIANCE", "Reliance Industries", "NSE", "EQ", 1545),
            item(2, "RELIANCE", "Reliance Industries", "BSE", "EQ", 1545.5),
            item(3, "RELIANCE26DECFUT", "Reliance Industries", "NFO", "FUT", 1560),
            item(4, "INFY", "Infosys", "NSE", "EQ", 1610),
            item(5, "NIFTY26DEC26000CE", "NIFTY 50", "NFO", "CE", 250),
            item(6, "NIFTY26DEC26000PE", "NIFTY 50", "NFO", "PE", 120),
            item(7, "TATAMOTORS", "Tata Motors", "NSE", "EQ", 712)};
}

InstrumentCatalog catalog()
{
    InstrumentCatalog c;
    c.load(smallTable());
    return c;
}

MarketSimulator::Options seeded(quint64 seed = 7)
{
    MarketSimulator::Options o;
    o.seed = seed;
    o.now = [] { return QDateTime(QDate(2026, 12, 16), QTime(9, 30), Qt::UTC); };
    return o;
}

QString instrumentsPath()
{
    return QFileInfo(QStringLiteral(DEMO_BROKER_SEED)).dir().filePath(QStringLiteral("instruments.json"));
}

} // namespace

class TestMarketSimulator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void searchFindsBySymbolOrName_data();
    void searchFindsBySymbolOrName();
    void searchPages();
    void symbolLookupPrefersTheExchangeAsked();
    void ticksFollowTheUnionOfSubscribers();
    void tickRecordCarriesTheQuoteFields();
    void walkStaysOnTheTickGridWithBidBelowAsk();
    void sameSeedSameWalk();
    void injectedPriceReachesListeners();
    void timerStreamsTicks();
    void firehoseBodiesAreReadyTicks();
    void seedTableLoads();
};

void TestMarketSimulator::searchFindsBySymbolOrName_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("exchange");
    QTest::addColumn<QList<qint64>>("tokens"); // in the order expected
    QTest::newRow("symbol, any case, exact first") << "reliance" << "" << QList<qint64>{1, 2, 3};
    QTest::newRow("exchange filter") << "RELIANCE" << "BSE" << QList<qint64>{2};
    QTest::newRow("ALL is every exchange") << "reliance" << "ALL" << QList<qint64>{1, 2, 3};
    QTest::newRow("by name") << "infosys" << "" << QList<qint64>{4};
    QTest::newRow("several words") << "nifty pe" << "" << QList<qint64>{6};
    QTest::newRow("part of a symbol") << "motors" << "" << QList<qint64>{7};
    QTest::newRow("nothing") << "zzz" << "" << QList<qint64>{};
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
    QCOMPARE(page.totalElements, int(tokens.size()));
}

void TestMarketSimulator::searchPages()
{
    const InstrumentCatalog c = catalog();
    const InstrumentPage first = c.search(QString(), {}, 0, 3);
    QCOMPARE(first.totalElements, 7);
    QCOMPARE(first.totalPages, 3);
    QCOMPARE(first.content.size(), 3);
    const InstrumentPage last = c.search(QString(), {}, 2, 3);
    QCOMPARE(last.content.size(), 1);
    QCOMPARE(c.search(QString(), {}, 9, 3).content.size(), 0);
    const QJsonObject json = first.toJson();
    QCOMPARE(json.value("totalPages").toInt(), 3);
    const QJsonObject symbol = json.value("content").toArray().first().toObject();
    for (const char *field : {"instrumentToken", "tradingsymbol", "name", "exchange", "segment", "expiry", "lotSize"})
        QVERIFY2(symbol.contains(QLatin1String(field)), field);
}

void TestMarketSimulator::symbolLookupPrefersTheExchangeAsked()
{
    const InstrumentCatalog c = catalog();
    QCOMPARE(c.bySymbol("reliance")->instrumentToken, 1);
    QCOMPARE(c.bySymbol("RELIANCE", "BSE")->instrumentToken, 2);
    QVERIFY(!c.bySymbol("RELIANCE", "MCX"));
    QCOMPARE(c.exchanges(), QStringList({"NSE", "BSE", "NFO"}));
}

void TestMarketSimulator::ticksFollowTheUnionOfSubscribers()
{
    MarketSimulator sim(catalog(), seeded());
    QSignalSpy ticks(&sim, &MarketSimulator::tick);
    QCOMPARE(sim.subscribe("a", {1, 2, 999}), QList<qint64>({1, 2})); // unknown tokens are ignored
    sim.subscribe("b", {2, 4});
    QCOMPARE(sim.subscribedTokens(), QSet<qint64>({1, 2, 4}));

    auto tokensOfOneStep = [&] {
        ticks.clear();
        sim.step();
        QList<qint64> tokens;
        for (const QList<QVariant> &args : ticks)
            tokens.append(args.at(0).toLongLong());
        std::sort(tokens.begin(), tokens.end());
        return tokens;
    };
    QCOMPARE(tokensOfOneStep(), QList<qint64>({1, 2, 4}));
    sim.removeSubscriber("a");
    QCOMPARE(tokensOfOneStep(), QList<qint64>({2, 4})); // 2 is still b's
    sim.unsubscribe("b", {2, 4});
    QCOMPARE(tokensOfOneStep(), QList<qint64>());
}

void TestMarketSimulator::tickRecordCarriesTheQuoteFields()
{
    MarketSimulator sim(catalog(), seeded());
    QVERIFY(sim.setQuote(1, 1560, 1559.9, 1560.1));
    const QJsonObject tick = QJsonDocument::fromJson(sim.quote(1)->toTickBody()).object();
    QCOMPARE(tick.value("token").toInteger(), 1);
    QCOMPARE(tick.value("symbol").toString(), QString("RELIANCE"));
    QCOMPARE(tick.value("ltp").toDouble(), 1560.0);
    QCOMPARE(tick.value("bid").toDouble(), 1559.9);
    QCOMPARE(tick.value("ask").toDouble(), 1560.1);
    QCOMPARE(tick.value("close").toDouble(), 1545.0); // the previous close is the base price
    QCOMPARE(tick.value("change").toDouble(), 0.97);  // per cent: 15 / 1545
    QCOMPARE(tick.value("netChange").toDouble(), 15.0);
    QVERIFY(tick.value("high").toDouble() >= 1560.0);
    QVERIFY(tick.value("low").toDouble() <= tick.value("open").toDouble());
    QVERIFY(tick.value("volume").toInteger() > 0);
    QVERIFY(QDateTime::fromString(tick.value("timestamp").toString(), Qt::ISODateWithMs).isValid());
    QVERIFY(tick.contains("expiry"));
}

void TestMarketSimulator::walkStaysOnTheTickGridWithBidBelowAsk()
{
    MarketSimulator sim(catalog(), seeded());
    for (int i = 0; i < 200; ++i)
        sim.step();
    for (qint64 token = 1; token <= 7; ++token) {
        const Quote q = *sim.quote(token);
        QVERIFY(q.ltp > 0);
        QVERIFY2(q.bid < q.ask, qPrintable(QString::number(token)));
        QVERIFY(q.low <= q.ltp && q.ltp <= q.high);
        const double ticks = q.ltp / 0.05;
        QVERIFY2(std::abs(ticks - std::round(ticks)) < 1e-6, qPrintable(QString::number(q.ltp)));
    }
}

void TestMarketSimulator::sameSeedSameWalk()
{
    MarketSimulator a(catalog(), seeded(11));
    MarketSimulator b(catalog(), seeded(11));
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
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().at(0).value<QList<qint64>>(), QList<qint64>({4}));
    QCOMPARE(ticks.count(), 0); // nobody subscribed
    sim.subscribe("s", {4});
    QVERIFY(sim.setQuote(4, 1701));
    QCOMPARE(ticks.count(), 1);
    const Quote q = *sim.quote(4);
    QVERIFY(q.bid < 1701 && q.ask > 1701); // a spread is made around the price
    QVERIFY(!sim.setQuote(999, 10));
    QVERIFY(!sim.setQuote(4, 0));
    QVERIFY(!sim.quote(999));
}

void TestMarketSimulator::timerStreamsTicks()
{
    MarketSimulator::Options options = seeded();
    options.tickIntervalMs = 5;
    MarketSimulator sim(catalog(), options);
    sim.subscribe("s", {5});
    QSignalSpy ticks(&sim, &MarketSimulator::tick);
    sim.start();
    QVERIFY(ticks.wait(2000));
    QCOMPARE(ticks.first().at(0).toLongLong(), 5);
    sim.stop();
    QVERIFY(!sim.isRunning());
}

void TestMarketSimulator::firehoseBodiesAreReadyTicks()
{
    MarketSimulator sim(catalog(), seeded());
    const QJsonArray before = sim.ticksJson();
    const QList<QByteArray> bodies = sim.firehoseBodies(1000);
    QCOMPARE(bodies.size(), 1000);
    QSet<QByteArray> distinct(bodies.cbegin(), bodies.cend());
    QVERIFY(distinct.size() > 900);
    for (const QByteArray &body : bodies) {
        const QJsonObject tick = QJsonDocument::fromJson(body).object();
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
    // the trading-symbol forms the terminal shows
    for (const char *symbol : {"RELIANCE", "NIFTY25DECFUT", "CRUDEOIL25DECFUT", "NIFTY25DEC24000CE",
                               "NIFTY25120424000CE", "NIFTY26DECFUT", "NIFTY27JANFUT", "USDINR26DECFUT"})
        QVERIFY2(c.bySymbol(QLatin1String(symbol)), symbol);
    const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    QSet<qint64> tokens;
    for (const Instrument &in : c.all()) {
        tokens.insert(in.instrumentToken);
        QVERIFY2(in.basePrice > 0 && in.lotSize >= 1 && in.tickSize > 0, qPrintable(in.tradingSymbol));
        QCOMPARE(in.segment, in.segmentCode());
        if (in.instrumentType == QLatin1String("EQ"))
            QVERIFY(in.expiry.isEmpty());
        else
            QVERIFY2(date.match(in.expiry).hasMatch(), qPrintable(in.tradingSymbol));
        if (in.isOption())
            QVERIFY(in.strike > 0);
    }
    QCOMPARE(tokens.size(), c.size());
    MarketSimulator sim(c, seeded());
    QCOMPARE(sim.ticksJson().size(), c.size());
    QCOMPARE(sim.search("nifty 26dec ce").content.first().tradingSymbol.left(10), QString("NIFTY26DEC"));
}

QTEST_GUILESS_MAIN(TestMarketSimulator)
#include "tst_marketsimulator.moc"

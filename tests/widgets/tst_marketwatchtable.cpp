// The quote board's rows: row values and their texts, live quotes with flashes and the bid/ask rule, cell-exact
// change notifications, the column width rule and the local storage texts.

#include "app/marketwatch/marketwatchcolumns.h"
#include "app/marketwatch/marketwatchrowvalues.h"
#include "app/marketwatch/marketwatchstorage.h"
#include "app/marketwatch/marketwatchtablemodel.h"
#include "core/preferencesstorage.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace Col = MarketWatchColumns;

namespace {

// The exchange is fixed to NSE, which the exact text in storageTexts() expects. The expiry stays
// empty unless given, so a test can have the row take it from a quote.
WatchlistItem item(const QString &token, const QString &symbol, const QString &expiry = {})
{
    WatchlistItem i;
    i.instrumentToken = token;
    i.symbol = symbol;
    i.exchange = QStringLiteral("NSE");
    i.expiry = expiry;
    return i;
}

// Open, high and low are fixed and close defaults to 100, so two quotes in a row differ only in
// what the test passes. onlyChangedCellsAreReported() needs this: a further changed field would
// add columns.
QJsonObject quote(qint64 token, double ltp, double bid, double ask, double close = 100)
{
    return QJsonObject{{QStringLiteral("token"), double(token)},
                       {QStringLiteral("ltp"), ltp},
                       {QStringLiteral("bid"), bid},
                       {QStringLiteral("ask"), ask},
                       {QStringLiteral("close"), close},
                       {QStringLiteral("open"), 99.5},
                       {QStringLiteral("high"), 110.0},
                       {QStringLiteral("low"), 95.0}};
}

/// A model with rows for tokens 1 and 2 under an item model tester.
struct Board
{
    explicit Board(int flashMs = 600)
        : model(flashMs)
    {
        // Runs with the tester already attached, so the first filling of the model is checked as
        // well. The second item is a future with an expiry and the first has none, which gives
        // expiryAndTime() both cases.
        model.setWatchlist({item(QStringLiteral("1"), QStringLiteral("RELIANCE")),
                            item(QStringLiteral("2"), QStringLiteral("NIFTY25DECFUT"), QStringLiteral("2025-12-30"))});
    }
    QString text(int row, int column) const { return model.cellText(row, column); }
    MarketWatchTableModel model;
    // Must stay below model: members are built in the order of declaration and destroyed in
    // reverse, so the tester never holds the address of a model that does not exist.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

// Most tests build their own Board, feed it initial or live quotes and read back texts, tones and
// flashes by row and column. Column widths, change texts and storage are checked without a model.
// There are no shared members, so the order of the tests does not matter.
class TestMarketWatchTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives one quote and the texts expected from it. An empty object means that no quote
    // is set at all.
    void rowValues_data()
    {
        QTest::addColumn<QJsonObject>("tick");
        QTest::addColumn<QString>("bid");
        QTest::addColumn<QString>("ltp");
        QTest::addColumn<QString>("chg");
        QTest::addColumn<int>("chgTone");
        QTest::addColumn<QString>("spread");
        const int up = int(KitTone::Profit);
        const int down = int(KitTone::Loss);
        QTest::newRow("no quote") << QJsonObject() << QStringLiteral("—") << QStringLiteral("—")
                                  << QStringLiteral("0.00 (0.00%)") << up << QStringLiteral("—");
        // The quote carries no change percentage, so it is worked out: 1394.20 - 1381.75 = 12.45,
        // and 12.45 / 1381.75 is 0.90 %. The spread is 1394.30 - 1394.10 = 0.20.
        QTest::newRow("rise, percentage computed") << QJsonObject{{QStringLiteral("ltp"), 1394.2},
                                                                  {QStringLiteral("close"), 1381.75},
                                                                  {QStringLiteral("bid"), 1394.1},
                                                                  {QStringLiteral("ask"), 1394.3}}
                                                   << QStringLiteral("1,394.10") << QStringLiteral("1,394.20")
                                                   << QStringLiteral("+12.45 (0.90%)") << up << QStringLiteral("0.20");
        // The amount is still computed as 964.90 - 968.05 = -3.15, but the percentage is taken
        // from the quote's change field. Computing it would give -0.33 %, so the expected -0.50 %
        // shows which one wins.
        QTest::newRow("fall, the feed's percentage")
            << QJsonObject{{QStringLiteral("ltp"), 964.9},
                           {QStringLiteral("close"), 968.05},
                           {QStringLiteral("change"), -0.5},
                           {QStringLiteral("bid"), 964.85},
                           {QStringLiteral("ask"), 965.0}}
            << QStringLiteral("964.85") << QStringLiteral("964.90") << QStringLiteral("-3.15 (-0.50%)") << down
            << QStringLiteral("0.15");
        // A zero change has no sign and takes the profit tone, not a neutral one.
        QTest::newRow("change of exactly 0") << QJsonObject{{QStringLiteral("ltp"), 1512.75},
                                                            {QStringLiteral("close"), 1512.75},
                                                            {QStringLiteral("bid"), 1512.6},
                                                            {QStringLiteral("ask"), 1512.9}}
                                             << QStringLiteral("1,512.60") << QStringLiteral("1,512.75")
                                             << QStringLiteral("0.00 (0.00%)") << up << QStringLiteral("0.30");
        // Without a close the change must be 0. Treating the missing value as 0 would show a rise
        // of 250.
        QTest::newRow("no previous close: no change") << QJsonObject{{QStringLiteral("ltp"), 250.0},
                                                                     {QStringLiteral("bid"), 249.9},
                                                                     {QStringLiteral("ask"), 250.1}}
                                                      << QStringLiteral("249.90") << QStringLiteral("250.00")
                                                      << QStringLiteral("0.00 (0.00%)") << up << QStringLiteral("0.20");
        // A bid of 0 counts as no bid, and without both sides there is no spread. Grouping puts
        // three digits last and two before them, so 109850 becomes 1,09,850.
        QTest::newRow("lakh grouping, one side missing")
            << QJsonObject{{QStringLiteral("ltp"), 109850.0},
                           {QStringLiteral("close"), 109238.0},
                           {QStringLiteral("bid"), 0.0},
                           {QStringLiteral("ask"), 109861.0}}
            << QStringLiteral("—") << QStringLiteral("1,09,850.00") << QStringLiteral("+612.00 (0.56%)") << up
            << QStringLiteral("—");
    }
    void rowValues()
    {
        QFETCH(QJsonObject, tick);
        QFETCH(QString, bid);
        QFETCH(QString, ltp);
        QFETCH(QString, chg);
        QFETCH(int, chgTone);
        QFETCH(QString, spread);
        Board b;
        // The "no quote" row skips this, so its cells are read from a row that has never had a
        // quote. The token 1 sends the others to the first row of the Board.
        if (!tick.isEmpty()) {
            tick.insert(QStringLiteral("token"), 1);
            b.model.setInitialQuotes(QJsonArray{tick});
        }
        QCOMPARE(b.text(0, Col::Bid), bid);
        QCOMPARE(b.text(0, Col::Ltp), ltp);
        QCOMPARE(b.text(0, Col::Chg), chg);
        QCOMPARE(int(b.model.cellTone(0, Col::Chg)), chgTone);
        QCOMPARE(b.text(0, Col::Spread), spread);
    }

    // Only a rise in the amount gets a plus; the percentage shows a sign only when negative, as in
    // "+12.50 (0.91%)" against "-142.60 (-0.26%)".
    void changeText_data()
    {
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << 0.0 << QStringLiteral("0.00 (0.00%)");
        // A change of 0 decides alone: the 1.5 % passed with it is not shown.
        QTest::newRow("zero change, stray percentage") << 0.0 << 1.5 << QStringLiteral("0.00 (0.00%)");
        QTest::newRow("rise") << 12.5 << 0.91 << QStringLiteral("+12.50 (0.91%)");
        QTest::newRow("fall") << -142.6 << -0.26 << QStringLiteral("-142.60 (-0.26%)");
        QTest::newRow("grouped") << 1234.5 << 1.2 << QStringLiteral("+1,234.50 (1.20%)");
        QTest::newRow("percentage rounds to zero") << 0.05 << 0.0 << QStringLiteral("+0.05 (0.00%)");
    }
    void changeText()
    {
        QFETCH(double, change);
        QFETCH(double, percent);
        QFETCH(QString, text);
        QCOMPARE(MarketWatchRowValues::changeText(change, percent), text);
    }

    // Covers cells whose text is not simply a number: the expiry, which may come from the item or
    // the quote, the time, and the two-part name.
    void expiryAndTime()
    {
        Board b;
        QCOMPARE(b.text(0, Col::Expiry), QStringLiteral("—"));
        QCOMPARE(b.text(1, Col::Expiry), QStringLiteral("2025-12-30"));
        QCOMPARE(b.text(0, Col::Time), QStringLiteral("—"));
        // Built as local time and sent as UTC, so the expected 09:05:07 holds in whatever time
        // zone the test runs. The 250 ms are there to show that fractions are dropped.
        const QDateTime at(QDate(2025, 12, 16), QTime(9, 5, 7, 250));
        QJsonObject q = quote(1, 101, 100.9, 101.1);
        q.insert(QStringLiteral("expiry"), QStringLiteral("2026-01-29"));
        q.insert(QStringLiteral("timestamp"), at.toUTC().toString(Qt::ISODateWithMs));
        b.model.applyLiveQuote(q);
        QCOMPARE(b.text(0, Col::Expiry), QStringLiteral("2026-01-29")); // the item has none: the quote's
        QCOMPARE(b.text(0, Col::Time), QStringLiteral("09:05:07"));     // local 24-hour time
        QCOMPARE(b.text(0, Col::Script), QStringLiteral("RELIANCE"));
        // The normal cell data gives the short name, while SubTextRole gives the full symbol. Both
        // are read from the same index.
        QCOMPARE(b.model.data(b.model.index(1, Col::Script)).toString(), QStringLiteral("NIFTY DEC"));
        QCOMPARE(b.model.data(b.model.index(1, Col::Script), MarketWatchTableModel::SubTextRole).toString(),
                 QStringLiteral("NIFTY25DECFUT"));
    }

    // Each step: a live quote (ltp, bid, ask); then the flash, bid and spread the row shows.
    void liveQuotes_data()
    {
        QTest::addColumn<bool>("initial");
        QTest::addColumn<QList<QList<double>>>("quotes");
        QTest::addColumn<int>("flash");
        QTest::addColumn<QString>("bid");
        QTest::addColumn<QString>("spread");
        using Q = QList<QList<double>>;
        // The initial quote has an ltp of 100 and the live one 105. Even so there is no flash,
        // because only an earlier live quote counts for comparison.
        QTest::newRow("first live quote never flashes")
            << true << Q{{105, 104.9, 105.1}} << 0 << QStringLiteral("104.90") << QStringLiteral("0.20");
        QTest::newRow("rise") << false << Q{{100, 99.9, 100.1}, {101, 100.9, 101.1}} << 1 << QStringLiteral("100.90")
                              << QStringLiteral("0.20");
        QTest::newRow("fall") << false << Q{{100, 99.9, 100.1}, {99, 98.9, 99.1}} << -1 << QStringLiteral("98.90")
                              << QStringLiteral("0.20");
        QTest::newRow("equal ltp: no flash") << false << Q{{100, 99.9, 100.1}, {100, 99.8, 100.2}} << 0
                                             << QStringLiteral("99.80") << QStringLiteral("0.40");
        // A 0 in a live quote does not erase the side already known. The spread then mixes both
        // quotes: new ask 100.25 minus old bid 99.50 is 0.75.
        QTest::newRow("bid 0 keeps the earlier bid") << false << Q{{100, 99.5, 100.5}, {100, 0, 100.25}} << 0
                                                     << QStringLiteral("99.50") << QStringLiteral("0.75");
        // The same rule on the other side: old ask 100.50 minus new bid 99.75 is 0.75.
        QTest::newRow("ask 0 keeps the earlier ask") << false << Q{{100, 99.5, 100.5}, {100, 99.75, 0}} << 0
                                                     << QStringLiteral("99.75") << QStringLiteral("0.75");
        // There is no earlier bid to keep here, so the cell stays empty and the spread with it.
        QTest::newRow("zero before any bid stays empty")
            << false << Q{{100, 0, 100.5}} << 0 << QStringLiteral("—") << QStringLiteral("—");
    }
    // Applies the quotes in order and looks at the row straight afterwards, while a flash from the
    // last quote is still running. The flash is 1 for a rise, -1 for a fall and 0 for none.
    void liveQuotes()
    {
        QFETCH(bool, initial);
        QFETCH(QList<QList<double>>, quotes);
        QFETCH(int, flash);
        QFETCH(QString, bid);
        QFETCH(QString, spread);
        Board b;
        if (initial)
            b.model.setInitialQuotes(QJsonArray{quote(1, 100, 99.9, 100.1)});
        for (const QList<double> &q : quotes)
            QVERIFY(b.model.applyLiveQuote(quote(1, q[0], q[1], q[2])));
        QCOMPARE(b.model.flash(0), flash);
        QCOMPARE(b.model.data(b.model.index(0, 0), MarketWatchTableModel::FlashRole).toInt(), flash);
        QCOMPARE(b.text(0, Col::Bid), bid);
        QCOMPARE(b.text(0, Col::Spread), spread);
        QCOMPARE(b.model.flash(1), 0); // the other row is untouched
    }

    void quotesWithoutTokenAreIgnored()
    {
        Board b;
        // Without a token the quote cannot be assigned to an instrument: the call returns false
        // and nothing is stored.
        QVERIFY(!b.model.applyLiveQuote(QJsonObject{{QStringLiteral("ltp"), 5.0}}));
        QVERIFY(b.model.quotes().isEmpty());
        // A quote of an instrument that is not listed is kept for when it is added.
        QVERIFY(b.model.applyLiveQuote(quote(77, 50, 49.9, 50.1)));
        b.model.setWatchlist({item(QStringLiteral("77"), QStringLiteral("SBIN"))});
        // Only the watchlist was set after the quote, so the 50.00 must come from the quote stored
        // under token 77.
        QCOMPARE(b.text(0, Col::Ltp), QStringLiteral("50.00"));
    }

    // The same ltp is sent twice, so no flash adds further cells. The bid goes from 99.9 to 99.8
    // and the spread from 0.20 to 0.30; nothing else may be reported.
    void onlyChangedCellsAreReported()
    {
        Board b;
        b.model.applyLiveQuote(quote(2, 100, 99.9, 100.1));
        QSignalSpy spy(&b.model, &QAbstractItemModel::dataChanged);
        b.model.applyLiveQuote(quote(2, 100, 99.8, 100.1)); // only the bid moves (and with it the spread)
        // Collects the columns over all signals, so the model is free to report them in one range
        // or in several.
        QSet<int> columns;
        for (const QList<QVariant> &args : spy) {
            const QModelIndex tl = args[0].toModelIndex();
            const QModelIndex br = args[1].toModelIndex();
            QCOMPARE(tl.row(), 1);
            QCOMPARE(br.row(), 1);
            for (int c = tl.column(); c <= br.column(); ++c)
                columns.insert(c);
        }
        QCOMPARE(columns, (QSet<int>{Col::Bid, Col::Spread}));
    }

    void flashEndsAfterItsTime()
    {
        Board b(30);
        b.model.applyLiveQuote(quote(1, 100, 99.9, 100.1));
        QSignalSpy spy(&b.model, &QAbstractItemModel::dataChanged);
        // The first live quote does not flash, so a second one with a higher ltp is needed to
        // start the flash.
        b.model.applyLiveQuote(quote(1, 100.5, 100.4, 100.6));
        QCOMPARE(b.model.flash(0), 1);
        QCOMPARE(b.model.cellTone(0, Col::Ltp), KitTone::Profit);
        QTRY_COMPARE(b.model.flash(0), 0);
        QCOMPARE(b.model.cellTone(0, Col::Ltp), KitTone::Default);
        // The end of the flash repaints the whole row.
        const QList<QVariant> last = spy.last();
        // The tone of a cell depends on the flash, so its end has to reach the view from the first
        // column to the last.
        QCOMPARE(last[0].toModelIndex().column(), 0);
        QCOMPARE(last[1].toModelIndex().column(), Col::Count - 1);
    }

    // Quotes belong to the token and not to the row: the price of token 1 must survive a new list
    // and follow the item as it moves.
    void reorderAndReload()
    {
        Board b;
        b.model.applyLiveQuote(quote(1, 100, 99.9, 100.1));
        b.model.setWatchlist({item(QStringLiteral("1"), QStringLiteral("RELIANCE")),
                              item(QStringLiteral("2"), QStringLiteral("NIFTY25DECFUT"), QStringLiteral("2025-12-30")),
                              item(QStringLiteral("3"), QStringLiteral("TCS"))});
        // The second argument is the row where the item ends up, so 0 to 2 in a list of three puts
        // it last. This differs from the destination that QAbstractItemModel::beginMoveRows()
        // takes.
        QVERIFY(b.model.moveItem(0, 2));
        QCOMPARE(b.model.watchlist().at(2).instrumentToken, QStringLiteral("1"));
        QCOMPARE(b.model.rowOfToken(1), 2);
        QCOMPARE(b.text(2, Col::Ltp), QStringLiteral("100.00"));
        QVERIFY(b.model.moveItem(2, 0));
        QCOMPARE(b.model.rowOfToken(1), 0);
        // Moving an item onto itself is refused, as is a target equal to the row count, here 3.
        QVERIFY(!b.model.moveItem(0, 0));
        QVERIFY(!b.model.moveItem(0, 3));
        b.model.setWatchlist({});
        QCOMPARE(b.model.rowCount(), 0);
    }

    // The rows cover what the width depends on: the heading, whether the list has items, and for
    // Script the longest symbol. Short symbols do not take Script below its 140.
    void columnWidths_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<int>("width");
        QTest::newRow("script, empty list: default") << int(Col::Script) << QStringList() << 140;
        QTest::newRow("script, long symbol")
            << int(Col::Script) << QStringList{QStringLiteral("BANKNIFTY25DEC54500PE")} << 192;
        QTest::newRow("script, short symbols") << int(Col::Script) << QStringList{QStringLiteral("TCS")} << 140;
        QTest::newRow("chg with items") << int(Col::Chg) << QStringList{QStringLiteral("TCS")} << 147;
        QTest::newRow("chg empty") << int(Col::Chg) << QStringList() << 120;
        QTest::newRow("bid with items") << int(Col::Bid) << QStringList{QStringLiteral("TCS")} << 94;
        QTest::newRow("prev close heading") << int(Col::PrevClose) << QStringList{QStringLiteral("TCS")} << 109;
        QTest::newRow("spread empty: the heading is longer") << int(Col::Spread) << QStringList() << 79;
    }
    void columnWidths()
    {
        QFETCH(int, column);
        QFETCH(QStringList, symbols);
        QFETCH(int, width);
        QList<WatchlistItem> items;
        for (const QString &s : symbols)
            items.append(item(QStringLiteral("1"), s));
        QCOMPARE(Col::automaticWidth(column, items), width);
        // A stored width wins over the computed one and is not raised to it: 55 is smaller than
        // each automatic width in the table.
        QCOMPARE(Col::width(column, {{Col::key(column), 55}}, items), 55);
    }

    // Pins the stored texts exactly, because lists and widths already saved must stay readable.
    // Broken text must give a defined result and not a crash.
    void storageTexts()
    {
        PreferencesStorage prefs(nullptr);
        MarketWatchStorage storage(prefs);
        // Nothing stored is a valid empty list, not an error, so the optional has a value here.
        QCOMPARE(storage.localWatchlist()->size(), 0);
        storage.setLocalWatchlist({item(QStringLiteral("5"), QStringLiteral("INFY"))});
        QCOMPARE(prefs.value(QStringLiteral("mw_local_watchlist")),
                 QStringLiteral(R"([{"exchange":"NSE","expiry":"","instrumentToken":"5","symbol":"INFY"}])"));
        prefs.setValue(QStringLiteral("mw_local_watchlist"), QStringLiteral("{not json"));
        QString error;
        // Text that cannot be parsed gives no value and fills the error, so a caller can tell it
        // from an empty list. localWatchlistOrEmpty() gives up this difference and returns an
        // empty list.
        QVERIFY(!storage.localWatchlist(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY(storage.localWatchlistOrEmpty().isEmpty());
        prefs.setValue(QStringLiteral("mw_admin_col_widths"), QStringLiteral("garbage"));
        // Column widths have no error channel: unreadable text just gives an empty map, and the
        // columns can fall back on their automatic widths.
        QVERIFY(storage.columnWidths().isEmpty());
        storage.setColumnWidths({{QStringLiteral("ltp"), 120}});
        QCOMPARE(prefs.value(QStringLiteral("mw_admin_col_widths")), QStringLiteral(R"({"ltp":120})"));
        QCOMPARE(storage.columnWidths().value(QStringLiteral("ltp")), 120);
    }
};

// Runs each private slot as a test. The .moc include below is needed because the Q_OBJECT class is
// defined in this .cpp and not in a header.
QTEST_MAIN(TestMarketWatchTable)
#include "tst_marketwatchtable.moc"

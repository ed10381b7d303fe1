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

using namespace Qt::Literals::StringLiterals;
namespace Col = MarketWatchColumns;

namespace {

WatchlistItem item(const QString &token, const QString &symbol, const QString &expiry = {})
{
    WatchlistItem i;
    i.instrumentToken = token;
    i.symbol = symbol;
    i.exchange = u"NSE"_s;
    i.expiry = expiry;
    return i;
}

QJsonObject quote(qint64 token, double ltp, double bid, double ask, double close = 100)
{
    return QJsonObject{{u"token"_s, double(token)}, {u"ltp"_s, ltp},   {u"bid"_s, bid},    {u"ask"_s, ask},
                       {u"close"_s, close},         {u"open"_s, 99.5}, {u"high"_s, 110.0}, {u"low"_s, 95.0}};
}

/// A model with rows for tokens 1 and 2 under an item model tester.
struct Board
{
    explicit Board(int flashMs = 600)
        : model(flashMs)
    {
        model.setWatchlist({item(u"1"_s, u"RELIANCE"_s), item(u"2"_s, u"NIFTY25DECFUT"_s, u"2025-12-30"_s)});
    }
    QString text(int row, int column) const { return model.cellText(row, column); }
    MarketWatchTableModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

class TestMarketWatchTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
        QTest::newRow("no quote") << QJsonObject() << u"—"_s << u"—"_s << u"0.00 (0.00%)"_s << up << u"—"_s;
        QTest::newRow("rise, percentage computed")
            << QJsonObject{{u"ltp"_s, 1394.2}, {u"close"_s, 1381.75}, {u"bid"_s, 1394.1}, {u"ask"_s, 1394.3}}
            << u"1,394.10"_s << u"1,394.20"_s << u"+12.45 (0.90%)"_s << up << u"0.20"_s;
        QTest::newRow("fall, the feed's percentage")
            << QJsonObject{{u"ltp"_s, 964.9},
                           {u"close"_s, 968.05},
                           {u"change"_s, -0.5},
                           {u"bid"_s, 964.85},
                           {u"ask"_s, 965.0}}
            << u"964.85"_s << u"964.90"_s << u"-3.15 (-0.50%)"_s << down << u"0.15"_s;
        QTest::newRow("change of exactly 0")
            << QJsonObject{{u"ltp"_s, 1512.75}, {u"close"_s, 1512.75}, {u"bid"_s, 1512.6}, {u"ask"_s, 1512.9}}
            << u"1,512.60"_s << u"1,512.75"_s << u"0.00 (0.00%)"_s << up << u"0.30"_s;
        QTest::newRow("no previous close: no change")
            << QJsonObject{{u"ltp"_s, 250.0}, {u"bid"_s, 249.9}, {u"ask"_s, 250.1}} << u"249.90"_s << u"250.00"_s
            << u"0.00 (0.00%)"_s << up << u"0.20"_s;
        QTest::newRow("lakh grouping, one side missing")
            << QJsonObject{{u"ltp"_s, 109850.0}, {u"close"_s, 109238.0}, {u"bid"_s, 0.0}, {u"ask"_s, 109861.0}}
            << u"—"_s << u"1,09,850.00"_s << u"+612.00 (0.56%)"_s << up << u"—"_s;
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
        if (!tick.isEmpty()) {
            tick.insert(u"token"_s, 1);
            b.model.setInitialQuotes(QJsonArray{tick});
        }
        QCOMPARE(b.text(0, Col::Bid), bid);
        QCOMPARE(b.text(0, Col::Ltp), ltp);
        QCOMPARE(b.text(0, Col::Chg), chg);
        QCOMPARE(int(b.model.cellTone(0, Col::Chg)), chgTone);
        QCOMPARE(b.text(0, Col::Spread), spread);
    }

    void changeText_data()
    {
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << 0.0 << u"0.00 (0.00%)"_s;
        QTest::newRow("zero change, stray percentage") << 0.0 << 1.5 << u"0.00 (0.00%)"_s;
        QTest::newRow("rise") << 12.5 << 0.91 << u"+12.50 (0.91%)"_s;
        QTest::newRow("fall") << -142.6 << -0.26 << u"-142.60 (-0.26%)"_s;
        QTest::newRow("grouped") << 1234.5 << 1.2 << u"+1,234.50 (1.20%)"_s;
        QTest::newRow("percentage rounds to zero") << 0.05 << 0.0 << u"+0.05 (0.00%)"_s;
    }
    void changeText()
    {
        QFETCH(double, change);
        QFETCH(double, percent);
        QFETCH(QString, text);
        QCOMPARE(MarketWatchRowValues::changeText(change, percent), text);
    }

    void expiryAndTime()
    {
        Board b;
        QCOMPARE(b.text(0, Col::Expiry), u"—"_s);
        QCOMPARE(b.text(1, Col::Expiry), u"2025-12-30"_s);
        QCOMPARE(b.text(0, Col::Time), u"—"_s);
        const QDateTime at(QDate(2025, 12, 16), QTime(9, 5, 7, 250));
        QJsonObject q = quote(1, 101, 100.9, 101.1);
        q.insert(u"expiry"_s, u"2026-01-29"_s);
        q.insert(u"timestamp"_s, at.toUTC().toString(Qt::ISODateWithMs));
        b.model.applyLiveQuote(q);
        QCOMPARE(b.text(0, Col::Expiry), u"2026-01-29"_s); // the item has none: the quote's
        QCOMPARE(b.text(0, Col::Time), u"09:05:07"_s);     // local 24-hour time
        QCOMPARE(b.text(0, Col::Script), u"RELIANCE"_s);
        QCOMPARE(b.model.data(b.model.index(1, Col::Script)).toString(), u"NIFTY DEC"_s);
        QCOMPARE(b.model.data(b.model.index(1, Col::Script), MarketWatchTableModel::SubTextRole).toString(),
                 u"NIFTY25DECFUT"_s);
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
        QTest::newRow("first live quote never flashes")
            << true << Q{{105, 104.9, 105.1}} << 0 << u"104.90"_s << u"0.20"_s;
        QTest::newRow("rise") << false << Q{{100, 99.9, 100.1}, {101, 100.9, 101.1}} << 1 << u"100.90"_s << u"0.20"_s;
        QTest::newRow("fall") << false << Q{{100, 99.9, 100.1}, {99, 98.9, 99.1}} << -1 << u"98.90"_s << u"0.20"_s;
        QTest::newRow("equal ltp: no flash")
            << false << Q{{100, 99.9, 100.1}, {100, 99.8, 100.2}} << 0 << u"99.80"_s << u"0.40"_s;
        QTest::newRow("bid 0 keeps the earlier bid")
            << false << Q{{100, 99.5, 100.5}, {100, 0, 100.25}} << 0 << u"99.50"_s << u"0.75"_s;
        QTest::newRow("ask 0 keeps the earlier ask")
            << false << Q{{100, 99.5, 100.5}, {100, 99.75, 0}} << 0 << u"99.75"_s << u"0.75"_s;
        QTest::newRow("zero before any bid stays empty") << false << Q{{100, 0, 100.5}} << 0 << u"—"_s << u"—"_s;
    }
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
        QVERIFY(!b.model.applyLiveQuote(QJsonObject{{u"ltp"_s, 5.0}}));
        QVERIFY(b.model.quotes().isEmpty());
        // A quote of an instrument that is not listed is kept for when it is added.
        QVERIFY(b.model.applyLiveQuote(quote(77, 50, 49.9, 50.1)));
        b.model.setWatchlist({item(u"77"_s, u"SBIN"_s)});
        QCOMPARE(b.text(0, Col::Ltp), u"50.00"_s);
    }

    void onlyChangedCellsAreReported()
    {
        Board b;
        b.model.applyLiveQuote(quote(2, 100, 99.9, 100.1));
        QSignalSpy spy(&b.model, &QAbstractItemModel::dataChanged);
        b.model.applyLiveQuote(quote(2, 100, 99.8, 100.1)); // only the bid moves (and with it the spread)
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
        b.model.applyLiveQuote(quote(1, 100.5, 100.4, 100.6));
        QCOMPARE(b.model.flash(0), 1);
        QCOMPARE(b.model.cellTone(0, Col::Ltp), KitTone::Profit);
        QTRY_COMPARE(b.model.flash(0), 0);
        QCOMPARE(b.model.cellTone(0, Col::Ltp), KitTone::Default);
        // The end of the flash repaints the whole row.
        const QList<QVariant> last = spy.last();
        QCOMPARE(last[0].toModelIndex().column(), 0);
        QCOMPARE(last[1].toModelIndex().column(), Col::Count - 1);
    }

    void reorderAndReload()
    {
        Board b;
        b.model.applyLiveQuote(quote(1, 100, 99.9, 100.1));
        b.model.setWatchlist(
            {item(u"1"_s, u"RELIANCE"_s), item(u"2"_s, u"NIFTY25DECFUT"_s, u"2025-12-30"_s), item(u"3"_s, u"TCS"_s)});
        QVERIFY(b.model.moveItem(0, 2));
        QCOMPARE(b.model.watchlist().at(2).instrumentToken, u"1"_s);
        QCOMPARE(b.model.rowOfToken(1), 2);
        QCOMPARE(b.text(2, Col::Ltp), u"100.00"_s);
        QVERIFY(b.model.moveItem(2, 0));
        QCOMPARE(b.model.rowOfToken(1), 0);
        QVERIFY(!b.model.moveItem(0, 0));
        QVERIFY(!b.model.moveItem(0, 3));
        b.model.setWatchlist({});
        QCOMPARE(b.model.rowCount(), 0);
    }

    void columnWidths_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<int>("width");
        QTest::newRow("script, empty list: default") << int(Col::Script) << QStringList() << 140;
        QTest::newRow("script, long symbol") << int(Col::Script) << QStringList{u"BANKNIFTY25DEC54500PE"_s} << 192;
        QTest::newRow("script, short symbols") << int(Col::Script) << QStringList{u"TCS"_s} << 140;
        QTest::newRow("chg with items") << int(Col::Chg) << QStringList{u"TCS"_s} << 147;
        QTest::newRow("chg empty") << int(Col::Chg) << QStringList() << 120;
        QTest::newRow("bid with items") << int(Col::Bid) << QStringList{u"TCS"_s} << 94;
        QTest::newRow("prev close heading") << int(Col::PrevClose) << QStringList{u"TCS"_s} << 109;
        QTest::newRow("spread empty: the heading is longer") << int(Col::Spread) << QStringList() << 79;
    }
    void columnWidths()
    {
        QFETCH(int, column);
        QFETCH(QStringList, symbols);
        QFETCH(int, width);
        QList<WatchlistItem> items;
        for (const QString &s : symbols)
            items.append(item(u"1"_s, s));
        QCOMPARE(Col::automaticWidth(column, items), width);
        QCOMPARE(Col::width(column, {{Col::key(column), 55}}, items), 55);
    }

    void storageTexts()
    {
        PreferencesStorage prefs(nullptr);
        MarketWatchStorage storage(prefs);
        QCOMPARE(storage.localWatchlist()->size(), 0);
        storage.setLocalWatchlist({item(u"5"_s, u"INFY"_s)});
        QCOMPARE(prefs.value(u"mw_local_watchlist"_s),
                 uR"([{"exchange":"NSE","expiry":"","instrumentToken":"5","symbol":"INFY"}])"_s);
        prefs.setValue(u"mw_local_watchlist"_s, u"{not json"_s);
        QString error;
        QVERIFY(!storage.localWatchlist(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY(storage.localWatchlistOrEmpty().isEmpty());
        prefs.setValue(u"mw_admin_col_widths"_s, u"garbage"_s);
        QVERIFY(storage.columnWidths().isEmpty());
        storage.setColumnWidths({{u"ltp"_s, 120}});
        QCOMPARE(prefs.value(u"mw_admin_col_widths"_s), uR"({"ltp":120})"_s);
        QCOMPARE(storage.columnWidths().value(u"ltp"_s), 120);
    }
};

QTEST_MAIN(TestMarketWatchTable)
#include "tst_marketwatchtable.moc"

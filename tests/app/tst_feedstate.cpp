// How fresh the quotes are, against a fixed clock: each instrument's age against the staleness threshold (and the
// quote board's stale marks and tooltips), DELAYED when nothing arrives although instruments are streamed, the
// median quote delay, and OFFLINE while the live channel is down.

#include "app/marketwatch/marketwatchtablemodel.h"
#include "app/trading/feedstate.h"
#include "app/trading/quotebook.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include "envelope.h"
#include "fixedclock.h"
#include "loopbackserver.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Two distinct instruments, so that a test can quote one and leave the other silent. Both numbers
// are small enough to pass through a JSON double without rounding.
constexpr qint64 kToken = 256001;
constexpr qint64 kOther = 257285;

// The timestamp key is left out when no time is given, which makes a quote without a time of its
// own rather than one with an empty time.
QByteArray quoteBody(qint64 token, double ltp, const QString &timestamp = QString())
{
    QJsonObject o{{QStringLiteral("token"), double(token)}, {QStringLiteral("ltp"), ltp}};
    if (!timestamp.isEmpty())
        o.insert(QStringLiteral("timestamp"), timestamp);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

WatchlistItem item(qint64 token)
{
    WatchlistItem i;
    i.instrumentToken = QString::number(token);
    i.symbol = QStringLiteral("SYM%1").arg(token);
    i.exchange = QStringLiteral("NSE");
    return i;
}

} // namespace

// Qt Test calls init before and cleanup after each test function and each data row, so the clock,
// the book and its feed state start afresh every time. The tests move m_clock.at by hand and never
// wait for real time.
class TestFeedState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Builds from the bottom up: the client needs the server's URL, and the book needs the client,
    // the channel and the clock.
    void init()
    {
        // Resets what the previous test added to the clock. The wall time matters too: the offline
        // test expects 10:15:02, which is this moment plus two seconds.
        m_clock.at = QDateTime(QDate(2026, 1, 5), QTime(10, 15, 0));
        m_server = std::make_unique<LoopbackServer>();
        m_server->answer(envelope(QJsonValue()));
        const QString base = m_server->url(QStringLiteral("/api")).toString();
        m_rest = std::make_unique<RestClient>(
            m_network, [base] { return base; }, [] { return QStringLiteral("token"); }, [] {});
        // Never connected: the tests announce the channel's state themselves.
        m_live = std::make_unique<LiveChannel>([base] { return base; }, [] { return QStringLiteral("Demo"); },
                                               [] { return QStringLiteral("token"); });
        // The book must read this very clock object, because the tests set m_clock.at after
        // construction and expect the ages to follow.
        m_book = std::make_unique<QuoteBook>(*m_rest, *m_live, m_clock);
    }

    // Takes the objects down in the reverse order of init, so the book goes before the client and
    // channel it was given.
    void cleanup()
    {
        m_book.reset();
        m_live.reset();
        m_rest.reset();
        m_server.reset();
    }

    // The limit is exclusive: 10000 ms is still fresh, 10100 ms is stale. The tooltip drops the
    // fraction of a second, so 42700 ms reads as 42 s, and a fresh quote has no tooltip.
    void quoteGoesStaleAfterTheThreshold_data()
    {
        QTest::addColumn<int>("thresholdMs");
        QTest::addColumn<int>("ageMs");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("9.9 s: fresh") << FeedState::kStaleAfterMs << 9900 << false << QString();
        QTest::newRow("exactly 10 s: still fresh") << FeedState::kStaleAfterMs << 10000 << false << QString();
        QTest::newRow("10.1 s: stale") << FeedState::kStaleAfterMs << 10100 << true
                                       << QStringLiteral("last quote 10 s ago");
        QTest::newRow("42 s") << FeedState::kStaleAfterMs << 42700 << true << QStringLiteral("last quote 42 s ago");
        QTest::newRow("a longer threshold keeps 30 s fresh") << 60000 << 30000 << false << QString();
    }
    // Takes one quote through the book into both the feed state and the table, ages it with the
    // clock, and checks that the two report the same age and mark.
    void quoteGoesStaleAfterTheThreshold()
    {
        QFETCH(int, thresholdMs);
        QFETCH(int, ageMs);
        QFETCH(bool, stale);
        QFETCH(QString, tooltip);
        FeedState &feed = m_book->feedState();
        feed.setStaleAfterMs(thresholdMs);
        MarketWatchTableModel table(600);
        // The tester follows the model's signals while the test runs and reports a breach of the
        // item model rules as a failure of this test.
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.setWatchlist({item(kToken), item(kOther)});
        // This listener is the path from ingest to the table; without it the row would have no
        // quote to mark.
        m_book->addListener([&table](const QuoteBook::Quote &q) { table.applyLiveQuote(q); }, this);

        QVERIFY(m_book->ingest(quoteBody(kToken, 2501.5)));
        // The clock moves after the quote is in, so the quote's age is exactly ageMs when the feed
        // is evaluated.
        m_clock.at = m_clock.at.addMSecs(ageMs);
        feed.evaluate();
        table.updateFreshness(feed);

        // The age is optional. Falling back to -1, which is no age in the table of cases, turns a
        // missing age into a plain failed comparison.
        QCOMPARE(feed.quoteAgeMs(kToken).value_or(-1), qint64(ageMs));
        QCOMPARE(feed.isStale(kToken), stale);
        const QModelIndex ltp = table.index(0, MarketWatchColumns::Ltp);
        QCOMPARE(ltp.data(MarketWatchTableModel::StaleRole).toBool(), stale);
        QCOMPARE(ltp.data(MarketWatchTableModel::QuoteAgeRole).toLongLong(), qint64(ageMs));
        QCOMPARE(ltp.data(Qt::ToolTipRole).toString(), tooltip);
        // A row without any quote has nothing to mark, however long it waits.
        const QModelIndex other = table.index(1, MarketWatchColumns::Ltp);
        QCOMPARE(other.data(MarketWatchTableModel::StaleRole).toBool(), false);
        QVERIFY(!other.data(MarketWatchTableModel::QuoteAgeRole).isValid());
    }

    void newQuoteUndimsAtOnce()
    {
        FeedState &feed = m_book->feedState();
        MarketWatchTableModel table(600);
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.setWatchlist({item(kToken)});
        m_book->addListener([&table](const QuoteBook::Quote &q) { table.applyLiveQuote(q); }, this);
        QVERIFY(m_book->ingest(quoteBody(kToken, 100)));
        m_clock.at = m_clock.at.addMSecs(10100);
        // The spy starts after the first quote, so it counts the freshness change alone.
        QSignalSpy changes(&table, &QAbstractItemModel::dataChanged);
        feed.evaluate(); // the quote board follows the feed's tick only through its model: update by hand here
        table.updateFreshness(feed);
        QVERIFY(table.isStale(0));
        QCOMPARE(changes.size(), 1);
        // One signal spans the row's cells from Bid to Spread, rather than one signal for each
        // cell.
        QCOMPARE(changes.first().at(0).toModelIndex().column(), int(MarketWatchColumns::Bid));
        QCOMPARE(changes.first().at(1).toModelIndex().column(), int(MarketWatchColumns::Spread));

        // The same price again: nothing else changes, yet the row is live again before the next second.
        changes.clear();
        // Neither evaluate nor updateFreshness follows this quote, so applyLiveQuote itself has to
        // clear the mark and announce it.
        QVERIFY(m_book->ingest(quoteBody(kToken, 100)));
        QVERIFY(!table.isStale(0));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(feed.quoteAgeMs(kToken).value_or(-1), qint64(0));
        QVERIFY(!table.index(0, MarketWatchColumns::Ltp).data(Qt::ToolTipRole).isValid());
    }

    void awaitedInstrumentAgesFromItsSubscription()
    {
        // An instrument streamed but never quoted (frozen from the start) goes stale as well.
        FeedState &feed = m_book->feedState();
        QVERIFY(!feed.quoteAgeMs(kToken));
        // Acquiring starts the age at the clock's present time although no quote has come;
        // releasing takes it away again, so an instrument that nobody holds has no age and is not
        // stale.
        m_book->acquire({kToken});
        m_clock.at = m_clock.at.addMSecs(10100);
        QCOMPARE(feed.quoteAgeMs(kToken).value_or(-1), qint64(10100));
        QVERIFY(feed.isStale(kToken));
        m_book->release({kToken});
        QVERIFY(!feed.quoteAgeMs(kToken));
    }

    // Here the limit is inclusive, unlike the staleness limit: 4900 ms is LIVE and 5000 ms is
    // DELAYED. The silence counts from the last quote once there is one, so 7000 - 2000 = 5000 ms
    // is delayed and 7000 - 3000 = 4000 ms is not.
    void delayedWhileNothingArrives_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("quoteAtMs"); // -1: none
        QTest::addColumn<int>("nowMs");
        QTest::addColumn<QString>("badge");
        QTest::newRow("held, nothing for 4.9 s") << true << -1 << 4900 << QStringLiteral("LIVE");
        QTest::newRow("held, nothing for 5 s") << true << -1 << 5000 << QStringLiteral("DELAYED");
        QTest::newRow("held, last quote 5 s ago") << true << 2000 << 7000 << QStringLiteral("DELAYED");
        QTest::newRow("held, last quote 4 s ago") << true << 3000 << 7000 << QStringLiteral("LIVE");
        QTest::newRow("nothing held: no quote is expected") << false << -1 << 60000 << QStringLiteral("LIVE");
    }
    void delayedWhileNothingArrives()
    {
        QFETCH(bool, held);
        QFETCH(int, quoteAtMs);
        QFETCH(int, nowMs);
        QFETCH(QString, badge);
        const QDateTime start = m_clock.at;
        FeedState &feed = m_book->feedState();
        QSignalSpy changed(&feed, &FeedState::changed);
        if (held)
            m_book->acquire({kToken, kOther});
        if (quoteAtMs >= 0) {
            m_clock.at = start.addMSecs(quoteAtMs);
            // The quote is for one of the two held instruments, yet it restarts the wait for the
            // feed as a whole.
            QVERIFY(m_book->ingest(quoteBody(kOther, 10)));
        }
        m_clock.at = start.addMSecs(nowMs);
        feed.evaluate();
        QCOMPARE(feed.badgeText(), badge);
        QCOMPARE(feed.status() == FeedState::Status::Delayed, badge == QLatin1String("DELAYED"));
        // The signal marks a change of state: one for LIVE to DELAYED, none for acquiring, for
        // quotes or for an evaluation that leaves the badge as it was.
        QCOMPARE(changed.size(), badge == QLatin1String("DELAYED") ? 1 : 0);
        if (badge == QLatin1String("DELAYED")) {
            // Any quote ends it at the next evaluation.
            QVERIFY(m_book->ingest(quoteBody(kToken, 10)));
            feed.evaluate();
            QCOMPARE(feed.badgeText(), QStringLiteral("LIVE"));
        }
    }

    void medianQuoteDelayOverTheLastMinute()
    {
        FeedState &feed = m_book->feedState();
        QCOMPARE(feed.delayText(), QString());
        const QDateTime start = m_clock.at;
        // One quote a second, delayed by these milliseconds (the quote's own time before its arrival).
        const QList<int> delays{900, 120, 80, 150, 20000, 110, 130};
        for (int i = 0; i < delays.size(); ++i) {
            m_clock.at = start.addSecs(i);
            const QString time = m_clock.at.addMSecs(-delays[i]).toUTC().toString(Qt::ISODateWithMs);
            QVERIFY(m_book->ingest(quoteBody(kToken, 100 + i, time)));
            // A second quote within the sampling interval is not sampled.
            QVERIFY(m_book->ingest(quoteBody(kToken, 100 + i, m_clock.at.addSecs(-50).toUTC().toString(Qt::ISODate))));
        }
        feed.evaluate();
        QCOMPARE(feed.medianDelayMs().value_or(-1), qint64(130));
        QCOMPARE(feed.delayText(), QStringLiteral("Quote delay: 130 ms (median over the last minute)"));

        // A minute later the first three samples have left the window: 150, 20000, 110, 130 -> (130 + 150) / 2.
        m_clock.at = start.addMSecs(62500);
        feed.evaluate();
        QCOMPARE(feed.medianDelayMs().value_or(-1), qint64(140));
        // Quotes without a time leave the delay as it was measured.
        QVERIFY(m_book->ingest(quoteBody(kOther, 5)));
        // The last sample was taken at 6 s and is now 61 s old. The window is empty, so there is
        // no median and no text, and the untimed quote above has not added a sample.
        m_clock.at = start.addSecs(67);
        feed.evaluate();
        QVERIFY(!feed.medianDelayMs());
        QCOMPARE(feed.delayText(), QString());
    }

    void offlineSinceWhileTheChannelIsDown()
    {
        FeedState &feed = m_book->feedState();
        QVERIFY(m_book->ingest(quoteBody(kToken, 100)));
        m_clock.at = m_clock.at.addSecs(2);
        QSignalSpy changed(&feed, &FeedState::changed);
        // Emitting the channel's signal stands for a lost connection. The feed answers at once:
        // the badge is checked with no evaluate in between.
        Q_EMIT m_live->wsDisconnected();
        QCOMPARE(feed.status(), FeedState::Status::Offline);
        QCOMPARE(feed.badgeText(), QStringLiteral("OFFLINE since 10:15:02"));
        QCOMPARE(changed.size(), 1);
        // Every figure counts as stale while down, however young its quote.
        QVERIFY(feed.isStale(kToken));
        QCOMPARE(feed.ageText(kToken), QStringLiteral("last quote 2 s ago"));
        // Further seconds (and further close notices) keep the time it went down.
        m_clock.at = m_clock.at.addSecs(30);
        Q_EMIT m_live->wsDisconnected();
        feed.evaluate();
        QCOMPARE(feed.badgeText(), QStringLiteral("OFFLINE since 10:15:02"));

        // Reconnecting ends the offline state without an evaluation and sets the time back to 0,
        // but it does not make old quotes young again.
        Q_EMIT m_live->wsConnected();
        QCOMPARE(feed.badgeText(), QStringLiteral("LIVE"));
        QCOMPARE(feed.offlineSinceMs(), qint64(0));
        QVERIFY(feed.isStale(kToken)); // 32 s old: stale by age now
        QVERIFY(m_book->ingest(quoteBody(kToken, 101)));
        QVERIFY(!feed.isStale(kToken));
    }

private:
    // The clock and the network manager are plain members, so they outlive the objects that
    // cleanup destroys.
    FixedClock m_clock;
    QNetworkAccessManager m_network;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<QuoteBook> m_book;
};

// Runs the tests under a QCoreApplication, which gives the sockets an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestFeedState)
#include "tst_feedstate.moc"

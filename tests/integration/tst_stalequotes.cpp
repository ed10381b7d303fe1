// Stale quotes against the demo broker: with one instrument's ticks frozen by the broker's test control, its row
// of the quote board goes stale (dimmed, with its age as the tooltip) while a busy instrument beside it stays live,
// and it comes back to life when the instrument is thawed. With QUORVEX_SCREENSHOTS naming a folder it saves the
// board with the frozen row.

#include "app/marketwatch/marketwatchmodel.h"
#include "app/marketwatch/marketwatchtablemodel.h"
#include "app/trading/feedstate.h"
#include "app/trading/quotebook.h"
#include "app/workspace/workspacewindows.h"
#include "core/preferencesstorage.h"
#include "trading/marketwatch/feedbadge.h"
#include "trading/marketwatch/marketwatchview.h"
#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace {
constexpr int kWaitMs = 20000;
constexpr qint64 kReliance = 256001;

int rowOf(const MarketWatchModel &model, const std::function<bool(const WatchlistItem &)> &match)
{
    const QList<WatchlistItem> &items = model.watchlist();
    for (int i = 0; i < items.size(); ++i) {
        if (match(items[i]))
            return i;
    }
    return -1;
}
} // namespace

class TestStaleQuotes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        m_broker = std::make_unique<DemoBrokerProcess>(
            QStringList{QStringLiteral("--tick-interval-ms"), QStringLiteral("50")});
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }
    void cleanupTestCase() { m_broker.reset(); }

    void frozenInstrumentGoesStaleBesideALiveOne()
    {
        // Frozen before the terminal asks for it: not even its first tick comes.
        m_broker->control(QStringLiteral("freeze"), {{"token", kReliance}});
        TestSettings settings;
        PreferencesStorage prefs(nullptr);
        prefs.setValue(QStringLiteral("mw_stale_after_seconds"), QStringLiteral("3"));
        SignedInRun run(*m_broker, &settings);
        QVERIFY(run.signIn(QStringLiteral("client1"), QStringLiteral("Client@123")));
        MarketWatchView view(*run.rest, *run.live, *run.quotes, prefs, run.windows);
        view.resize(1280, 420);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        MarketWatchModel &model = *view.model();
        QTRY_VERIFY_WITH_TIMEOUT(!model.watchlist().isEmpty(), kWaitMs);
        const int reliance = rowOf(model, [](const WatchlistItem &i) { return i.tokenValue() == kReliance; });
        const int nifty = rowOf(model, [](const WatchlistItem &i) {
            return i.symbol.startsWith(QLatin1String("NIFTY")) && i.symbol.endsWith(QLatin1String("FUT"));
        });
        QVERIFY(reliance >= 0);
        QVERIFY(nifty >= 0);
        MarketWatchTableModel *table = model.table();
        QCOMPARE(run.quotes->feedState().staleAfterMs(), 3000);

        // The busy future keeps ticking; the frozen stock's last price (from the snapshot) ages past 3 s.
        QTRY_VERIFY_WITH_TIMEOUT(table->isStale(reliance), kWaitMs);
        QVERIFY(!table->isStale(nifty));
        QVERIFY(table->quoteAge(nifty) >= 0 && table->quoteAge(nifty) < 3000);
        QVERIFY(table->cellText(reliance, MarketWatchColumns::Ltp) != QStringLiteral("—"));
        const QString tooltip = table->index(reliance, MarketWatchColumns::Ltp).data(Qt::ToolTipRole).toString();
        QVERIFY2(tooltip.startsWith(QStringLiteral("last quote ")) && tooltip.endsWith(QStringLiteral(" s ago")),
                 qPrintable(tooltip));
        QCOMPARE(view.feedBadge()->text(), QStringLiteral("LIVE")); // other quotes still arrive
        saveShot(&view);

        // Thawed: its next tick makes it live again.
        m_broker->control(QStringLiteral("freeze"), {{"token", kReliance}, {"frozen", false}});
        QTRY_VERIFY_WITH_TIMEOUT(!table->isStale(reliance), kWaitMs);
        QVERIFY(run.quotes->quote(kReliance));
    }

private:
    void saveShot(QWidget *w)
    {
        const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QVERIFY(w->grab().save(QDir(dir).filePath(QStringLiteral("marketwatch-stale.png"))));
    }

    std::unique_ptr<DemoBrokerProcess> m_broker;
};

QTEST_MAIN(TestStaleQuotes)
#include "tst_stalequotes.moc"

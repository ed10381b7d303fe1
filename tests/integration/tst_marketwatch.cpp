// The quote board against the demo broker as client1: the default watchlist loads, a search finds and adds an
// instrument, a refused add falls back to the local list and survives a restart, live quotes arrive and flash.
// With QUORVEX_SCREENSHOTS naming a folder it saves the board, the open search list and the row menu.

#include "app/marketwatch/marketwatchmodel.h"
#include "app/marketwatch/marketwatchtablemodel.h"
#include "app/trading/quotebook.h"
#include "app/trading/symbolsearch.h"
#include "app/workspace/workspacewindows.h"
#include "core/preferencesstorage.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "trading/marketwatch/marketwatchtable.h"
#include "trading/marketwatch/marketwatchview.h"
#include "trading/marketwatch/symbolresultlist.h"
#include "trading/marketwatch/symbolsearchpopup.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

namespace {
// Upper limit for waits on the broker; a wait returns as soon as its condition holds.
constexpr int kWaitMs = 20000;

/// A signed-in run of client1 with the board in a window of the given size.
struct Run : SignedInRun
{
    // Signs in first and then builds the view on the services of the base class. The settings and
    // preferences belong to the caller, so a second run given the same objects sees what the first
    // one stored.
    Run(DemoBrokerProcess &broker, TestSettings &settings, PreferencesStorage &prefs)
        : SignedInRun(broker, &settings)
    {
        signedIn = login(QStringLiteral("client1"), QStringLiteral("Client@123"));
        view = std::make_unique<MarketWatchView>(*rest, *live, *quotes, prefs, windows);
        view->resize(1100, 520);
        // Connected right after the view is built and before the event loop runs again, so the
        // answer to the first load is counted. The view as context ends the connection together
        // with it.
        QObject::connect(view->model(), &MarketWatchModel::watchlistLoaded, view.get(), [this] { ++loads; });
    }
    MarketWatchModel &model() { return *view->model(); }
    /// Waits until the watchlist has been loaded `count` times since the start.
    bool loaded(int count = 1)
    {
        // The count is a total since the start, not since this call. To wait for the effect of an
        // action, note loads before it and ask for one more, as the tests below do.
        return QTest::qWaitFor([&] { return loads >= count; }, kWaitMs);
    }
    // Keeps the order of the watchlist, so the last entry is the one added most recently.
    QStringList symbols() const
    {
        QStringList list;
        for (const WatchlistItem &i : view->model()->watchlist())
            list.append(i.symbol);
        return list;
    }

    // A member of the derived struct is destroyed before the base, so the view is gone before the
    // REST client, live channel and quotes it refers to.
    std::unique_ptr<MarketWatchView> view;
    bool signedIn = false;
    int loads = 0;
};

void saveShot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Inside this helper a failed check marks the test as failed but returns only from the helper,
    // so the calling test runs on.
    QVERIFY(w->grab().save(QDir(dir).filePath(name)));
}
} // namespace

// The broker is shared by both tests and keeps client1's watchlist between them, which is why the
// first test removes what it added.
class TestMarketWatchBroker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        m_broker = std::make_unique<DemoBrokerProcess>(
            QStringList{QStringLiteral("--tick-interval-ms"), QStringLiteral("100")});
        QVERIFY(m_broker->port() > 0);
    }

    void loadSearchAddAndLiveQuotes()
    {
        TestSettings settings;
        PreferencesStorage prefs(nullptr);
        Run run(*m_broker, settings, prefs);
        QVERIFY(run.signedIn);
        run.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.view.get()));
        QVERIFY(run.loaded());
        QVERIFY(run.symbols().contains(QStringLiteral("RELIANCE")));
        // Taken before the add, as the reference for the size after adding and again after
        // removing.
        const int before = run.symbols().size();

        // Live quotes arrive for the listed instruments, and moving prices flash.
        MarketWatchTableModel *table = run.model().table();
        // The sync text stays empty until quotes have come in, so it serves as the signal that the
        // live feed works.
        QTRY_VERIFY_WITH_TIMEOUT(!run.model().lastSyncText().isEmpty(), kWaitMs);
        // True when at least one row has a non-zero flash. A flash passes quickly, so this is
        // polled and not checked once.
        auto flashing = [&] {
            for (int r = 0; r < table->rowCount(); ++r) {
                if (table->flash(r) != 0)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(flashing(), kWaitMs);
        QTRY_VERIFY(run.view->findChild<QLabel *>(QStringLiteral("marketWatchLastSync"))
                        ->text()
                        .startsWith(QStringLiteral("Last Sync: ")));
        QCOMPARE(table->cellText(0, MarketWatchColumns::Bid).isEmpty(), false);
        QVERIFY(table->cellText(0, MarketWatchColumns::Ltp) != QStringLiteral("—"));
        // The earlier flash may have faded during the checks in between. Waiting for a new one
        // lets the picture show a flashing row.
        QTRY_VERIFY_WITH_TIMEOUT(flashing(), kWaitMs);
        saveShot(run.view.get(), QStringLiteral("marketwatch-board.png"));

        // Search by the field, then add a result.
        auto *field = run.view->findChild<SearchField *>(QStringLiteral("marketWatchSearch"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("reli"));
        QTRY_VERIFY_WITH_TIMEOUT(run.view->searchPopup() && run.view->searchPopup()->isVisible(), kWaitMs);
        SymbolResultList *list = run.view->searchPopup()->list();
        QVERIFY(!list->results().isEmpty());
        int added = -1;
        int fresh = -1;
        // Looks for one result that is already on the board and the first one that is not. Both
        // must exist for the "ADDED" mark and the add itself to be tested.
        for (int i = 0; i < list->results().size(); ++i) {
            if (list->isAdded(i))
                added = i;
            else if (fresh < 0)
                fresh = i;
        }
        QVERIFY(added >= 0); // RELIANCE is on the default list: "ADDED"
        QVERIFY(fresh >= 0);
        saveShot(run.view.get(), QStringLiteral("marketwatch-search.png"));
        // Copied before the click, because adding the result may change the list it comes from.
        const QString symbol = list->results().at(fresh).tradingsymbol;
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(fresh).center());
        QTRY_COMPARE_WITH_TIMEOUT(run.symbols().size(), before + 1, kWaitMs);
        QCOMPARE(run.symbols().last(), symbol);
        // The server accepted this add, so nothing may have been written to the local fallback
        // list.
        QVERIFY(prefs.value(QStringLiteral("mw_local_watchlist")).isEmpty());

        // The row menu.
        MarketWatchTable *t = run.view->table();
        const QRect cell = t->visualRect(table->index(2, 4));
        // visualRect gives viewport coordinates while the menu is opened at a point of the view,
        // so the centre of the cell is mapped first.
        run.view->openContextMenu(2, t->viewport()->mapTo(run.view.get(), cell.center()));
        QVERIFY(run.view->contextMenu()->isOpen());
        saveShot(run.view.get(), QStringLiteral("marketwatch-menu.png"));
        run.view->contextMenu()->closeMenu();

        // Clean up the server list for the next test.
        const int loads = run.loads;
        // The last entry is the instrument added above, as checked after the click. The reload
        // that follows the removal is awaited before the size is compared.
        run.model().removeInstrument(run.model().watchlist().last().instrumentToken);
        QVERIFY(run.loaded(loads + 1));
        QCOMPARE(run.symbols().size(), before);
    }

    // The two Run objects stand for two starts of the application: the first is destroyed at the
    // end of its block, and only the settings and preferences pass to the second.
    void refusedAddIsKeptLocallyAcrossRestarts()
    {
        TestSettings settings;
        PreferencesStorage prefs(nullptr);
        // Declared outside the block because the second run looks for the same instrument. Its
        // token stays 0 if every result is already on the board.
        Symbol chosen;
        {
            Run run(*m_broker, settings, prefs);
            QVERIFY(run.signedIn);
            QVERIFY(run.loaded());
            SymbolSearch *search = run.model().search();
            search->setText(QStringLiteral("GOLD"));
            QTRY_VERIFY_WITH_TIMEOUT(search->isOpen(), kWaitMs);
            for (const Symbol &s : search->results()) {
                if (!run.model().contains(QString::number(s.instrumentToken))) {
                    chosen = s;
                    break;
                }
            }
            QVERIFY(chosen.instrumentToken != 0);
            // Tells the broker to answer one request on this path with status 500. It comes
            // directly before the add so that no other request uses up the single failure, and a
            // later load is served normally.
            m_broker->control(QStringLiteral("fail"),
                              QJsonObject{{QStringLiteral("path"), QStringLiteral("/demo1/api/trader/watchlist/db")},
                                          {QStringLiteral("status"), 500},
                                          {QStringLiteral("count"), 1}});
            const int loads = run.loads;
            run.model().addInstrument(chosen);
            // A refused add also ends in a finished load, after which the board shows the
            // instrument from the local list.
            QVERIFY(run.loaded(loads + 1));
            QCOMPARE(run.symbols().last(), chosen.tradingsymbol);
            QVERIFY(prefs.value(QStringLiteral("mw_local_watchlist")).contains(chosen.tradingsymbol));
        }
        Run next(*m_broker, settings, prefs);
        // The new run counts from 0, so this waits for its own first load.
        QVERIFY(next.loaded());
        QCOMPARE(next.symbols().last(), chosen.tradingsymbol); // after the server's items
        // The local entry is added to the server's list and does not replace it.
        QVERIFY(next.symbols().contains(QStringLiteral("RELIANCE")));
    }

private:
    std::unique_ptr<DemoBrokerProcess> m_broker;
};

QTEST_MAIN(TestMarketWatchBroker)
#include "tst_marketwatch.moc"

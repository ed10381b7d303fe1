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

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int kWaitMs = 20000;

/// A signed-in run of client1 with the board in a window of the given size.
struct Run : SignedInRun
{
    Run(DemoBrokerProcess &broker, TestSettings &settings, PreferencesStorage &prefs)
        : SignedInRun(broker, &settings)
    {
        signedIn = login(u"client1"_s, u"Client@123"_s);
        view = std::make_unique<MarketWatchView>(*rest, *live, *quotes, prefs, windows);
        view->resize(1100, 520);
        QObject::connect(view->model(), &MarketWatchModel::watchlistLoaded, view.get(), [this] { ++loads; });
    }
    MarketWatchModel &model() { return *view->model(); }
    /// Waits until the watchlist has been loaded `count` times since the start.
    bool loaded(int count = 1)
    {
        return QTest::qWaitFor([&] { return loads >= count; }, kWaitMs);
    }
    QStringList symbols() const
    {
        QStringList list;
        for (const WatchlistItem &i : view->model()->watchlist())
            list.append(i.symbol);
        return list;
    }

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
    QVERIFY(w->grab().save(QDir(dir).filePath(name)));
}
} // namespace

class TestMarketWatchBroker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        m_broker = std::make_unique<DemoBrokerProcess>(QStringList{u"--tick-interval-ms"_s, u"100"_s});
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
        QVERIFY(run.symbols().contains(u"RELIANCE"_s));
        const int before = run.symbols().size();

        // Live quotes arrive for the listed instruments, and moving prices flash.
        MarketWatchTableModel *table = run.model().table();
        QTRY_VERIFY_WITH_TIMEOUT(!run.model().lastSyncText().isEmpty(), kWaitMs);
        auto flashing = [&] {
            for (int r = 0; r < table->rowCount(); ++r) {
                if (table->flash(r) != 0)
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(flashing(), kWaitMs);
        QTRY_VERIFY(run.view->findChild<QLabel *>(u"marketWatchLastSync"_s)->text().startsWith(u"Last Sync: "_s));
        QCOMPARE(table->cellText(0, MarketWatchColumns::Bid).isEmpty(), false);
        QVERIFY(table->cellText(0, MarketWatchColumns::Ltp) != u"—"_s);
        QTRY_VERIFY_WITH_TIMEOUT(flashing(), kWaitMs);
        saveShot(run.view.get(), u"marketwatch-board.png"_s);

        // Search by the field, then add a result.
        auto *field = run.view->findChild<SearchField *>(u"marketWatchSearch"_s);
        field->setFocus();
        QTest::keyClicks(field, u"reli"_s);
        QTRY_VERIFY_WITH_TIMEOUT(run.view->searchPopup() && run.view->searchPopup()->isVisible(), kWaitMs);
        SymbolResultList *list = run.view->searchPopup()->list();
        QVERIFY(!list->results().isEmpty());
        int added = -1;
        int fresh = -1;
        for (int i = 0; i < list->results().size(); ++i) {
            if (list->isAdded(i))
                added = i;
            else if (fresh < 0)
                fresh = i;
        }
        QVERIFY(added >= 0); // RELIANCE is on the default list: "ADDED"
        QVERIFY(fresh >= 0);
        saveShot(run.view.get(), u"marketwatch-search.png"_s);
        const QString symbol = list->results().at(fresh).tradingsymbol;
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(fresh).center());
        QTRY_COMPARE_WITH_TIMEOUT(run.symbols().size(), before + 1, kWaitMs);
        QCOMPARE(run.symbols().last(), symbol);
        QVERIFY(prefs.value(u"mw_local_watchlist"_s).isEmpty());

        // The row menu.
        MarketWatchTable *t = run.view->table();
        const QRect cell = t->visualRect(table->index(2, 4));
        run.view->openContextMenu(2, t->viewport()->mapTo(run.view.get(), cell.center()));
        QVERIFY(run.view->contextMenu()->isOpen());
        saveShot(run.view.get(), u"marketwatch-menu.png"_s);
        run.view->contextMenu()->closeMenu();

        // Clean up the server list for the next test.
        const int loads = run.loads;
        run.model().removeInstrument(run.model().watchlist().last().instrumentToken);
        QVERIFY(run.loaded(loads + 1));
        QCOMPARE(run.symbols().size(), before);
    }

    void refusedAddIsKeptLocallyAcrossRestarts()
    {
        TestSettings settings;
        PreferencesStorage prefs(nullptr);
        Symbol chosen;
        {
            Run run(*m_broker, settings, prefs);
            QVERIFY(run.signedIn);
            QVERIFY(run.loaded());
            SymbolSearch *search = run.model().search();
            search->setText(u"GOLD"_s);
            QTRY_VERIFY_WITH_TIMEOUT(search->isOpen(), kWaitMs);
            for (const Symbol &s : search->results()) {
                if (!run.model().contains(QString::number(s.instrumentToken))) {
                    chosen = s;
                    break;
                }
            }
            QVERIFY(chosen.instrumentToken != 0);
            m_broker->control(
                u"fail"_s,
                QJsonObject{{u"path"_s, u"/demo1/api/trader/watchlist/db"_s}, {u"status"_s, 500}, {u"count"_s, 1}});
            const int loads = run.loads;
            run.model().addInstrument(chosen);
            QVERIFY(run.loaded(loads + 1));
            QCOMPARE(run.symbols().last(), chosen.tradingsymbol);
            QVERIFY(prefs.value(u"mw_local_watchlist"_s).contains(chosen.tradingsymbol));
        }
        Run next(*m_broker, settings, prefs);
        QVERIFY(next.loaded());
        QCOMPARE(next.symbols().last(), chosen.tradingsymbol); // after the server's items
        QVERIFY(next.symbols().contains(u"RELIANCE"_s));
    }

private:
    std::unique_ptr<DemoBrokerProcess> m_broker;
};

QTEST_MAIN(TestMarketWatchBroker)
#include "tst_marketwatch.moc"

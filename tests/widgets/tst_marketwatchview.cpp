// The quote board against a scripted backend on loopback: loading server then local items, the local fallback
// when the server refuses, search (debounce, filter, "ADDED", empty texts) and adding by objectName, removing
// and reordering, column widths, the feed badge, clicks and the row menu.

#include "app/marketwatch/marketwatchmodel.h"
#include "app/marketwatch/marketwatchtablemodel.h"
#include "app/trading/feedstate.h"
#include "app/trading/quotebook.h"
#include "app/trading/symbolsearch.h"
#include "app/workspace/workspacewindows.h"
#include "core/preferencesstorage.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "trading/marketwatch/feedbadge.h"
#include "trading/marketwatch/marketwatchtable.h"
#include "trading/marketwatch/marketwatchview.h"
#include "trading/marketwatch/symbolresultlist.h"
#include "trading/marketwatch/symbolsearchpopup.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/theme.h"

#include "envelope.h"
#include "fixedclock.h"
#include "loopbackserver.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QUrlQuery>

namespace {

// Search results carry the token as a JSON number, which is why the 64-bit value is turned into a
// double; watchlist rows from entry() carry it as a string. Callers that give no expiry get an
// empty one.
QJsonObject symbol(qint64 token, const QString &tradingsymbol, const QString &exchange, const QString &expiry = {})
{
    return QJsonObject{{QStringLiteral("instrumentToken"), double(token)},
                       {QStringLiteral("tradingsymbol"), tradingsymbol},
                       {QStringLiteral("name"), QString()},
                       {QStringLiteral("exchange"), exchange},
                       {QStringLiteral("expiry"), expiry}};
}

// Watchlist rows have one fixed shape: the token is a string, the exchange is NSE and the expiry
// is empty, whatever the instrument. Checks on server rows rely on this, so even NIFTY25DECFUT is
// expected with NSE.
QJsonObject entry(const QString &token, const QString &symbol)
{
    return QJsonObject{{QStringLiteral("instrumentToken"), token},
                       {QStringLiteral("symbol"), symbol},
                       {QStringLiteral("exchange"), QStringLiteral("NSE")},
                       {QStringLiteral("expiry"), QString()}};
}

/// A scripted backend: a server watchlist that POST and DELETE change, a search over a few symbols, ticks.
struct Backend
{
    // The handler captures `this` and reads the fields anew for each request, so a test can change
    // a flag or the delay in mid-run and the next request follows it. It also ties the handler to
    // this object's address, so a Backend must stay where it was built.
    Backend()
    {
        server.setHandler([this](const LoopbackRequest &r) -> LoopbackResponse {
            const QByteArray path = r.path();
            if (path == "/api/trader/watchlist/db") {
                // The refusal comes before the method is looked at, so GET, POST and DELETE on the
                // watchlist fail together while search, ticks and subscribe go on answering.
                if (refuseWatchlist)
                    return {500, envelope(QJsonValue(), false, QStringLiteral("x"))};
                // Only the GET is delayed; changes to the list are answered at once.
                if (r.method == "GET")
                    return {200, envelope(watchlist), watchlistDelayMs};
                if (r.method == "POST") {
                    // Just the token and the symbol of the posted body are kept. An instrument
                    // added with another exchange or an expiry comes back from the next GET as NSE
                    // with no expiry.
                    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
                    watchlist.append(entry(body.value(QStringLiteral("instrumentToken")).toString(),
                                           body.value(QStringLiteral("symbol")).toString()));
                    return {200, envelope(body)};
                }
                if (r.method == "DELETE") {
                    // The token to delete is taken from the query string, not from a body.
                    const QString token =
                        QUrlQuery(QString::fromUtf8(r.query())).queryItemValue(QStringLiteral("instrumentToken"));
                    for (qsizetype i = 0; i < watchlist.size(); ++i) {
                        if (watchlist[i].toObject().value(QStringLiteral("instrumentToken")).toString() == token) {
                            // Returning right after the removal matters, since the later indexes
                            // have shifted. Only the first match goes, and a token that is not
                            // listed falls through to the 404 below.
                            watchlist.removeAt(i);
                            return {200, envelope(QJsonValue())};
                        }
                    }
                    return {404, envelope(QJsonValue(), false, QStringLiteral("x"))};
                }
            }
            // The query is ignored: every search gets the same `results`. What was asked for can
            // be checked only on the recorded request.
            if (path == "/api/market/search")
                return {200, envelope(QJsonObject{{QStringLiteral("content"), results}})};
            // Only token 11 has an initial quote, 1545.5 against a close of 1540. Token 12 stays
            // without one until a test supplies it.
            if (path == "/api/market/ticks")
                return {200,
                        envelope(QJsonArray{QJsonObject{{QStringLiteral("token"), 11},
                                                        {QStringLiteral("ltp"), 1545.5},
                                                        {QStringLiteral("close"), 1540}}})};
            if (path == "/api/market/subscribe")
                return {200, envelope(QJsonValue())};
            return {404, envelope(QJsonValue(), false, QStringLiteral("x"))};
        });
    }

    // Matches method and path exactly. The path is compared without its query, so a DELETE is
    // found by the bare watchlist path and its parameters are read through query().
    QList<LoopbackRequest> requests(const QByteArray &method, const QByteArray &path) const
    {
        QList<LoopbackRequest> list;
        for (const LoopbackRequest &r : server.requests()) {
            if (r.method == method && r.path() == path)
                list.append(r);
        }
        return list;
    }

    LoopbackServer server;
    // The starting list of nearly every test: token 11 in row 0 and token 12 in row 1. Row numbers
    // and expected token lists below depend on this order.
    QJsonArray watchlist{entry(QStringLiteral("11"), QStringLiteral("RELIANCE")),
                         entry(QStringLiteral("12"), QStringLiteral("NIFTY25DECFUT"))};
    // Chosen to cover the cases of the result list: 11 is already on the watchlist, 13 is a new
    // NSE symbol, and 14 is the only NFO one and the only one with an expiry. None is on MCX.
    QJsonArray results{
        symbol(11, QStringLiteral("RELIANCE"), QStringLiteral("NSE")),
        symbol(13, QStringLiteral("RELINFRA"), QStringLiteral("NSE")),
        symbol(14, QStringLiteral("RELIANCE26JANFUT"), QStringLiteral("NFO"), QStringLiteral("2026-01-29"))};
    bool refuseWatchlist = false;
    int watchlistDelayMs = 0;
};

/// One run of the terminal against the backend: REST client, an idle live channel, local storage, the view.
struct Run
{
    // The callbacks hold references to the backend and to this object, and read the port and the
    // token when they are called. The backend must therefore outlive the run, and clearing `token`
    // affects requests made afterwards. Members are built in the order they are declared, so
    // `rest`, `live` and `clock` must stay above `quotes`, and all of these with `windows` above
    // `view`.
    explicit Run(Backend &backend, PreferencesStorage &prefs)
        : rest(
              network, [&backend] { return QStringLiteral("http://127.0.0.1:%1/api").arg(backend.server.port()); },
              [this] { return token; }, [] {})
        , live([] { return QString(); }, [] { return QString(); }, [] { return QString(); })
        , quotes(rest, live, clock)
        , view(rest, live, quotes, prefs, windows, nullptr, 40, 60)
    {
        view.resize(1100, 420);
        // Building the view already starts the first load. Connecting only now still counts it,
        // because the server's answer can arrive only once the event loop runs.
        QObject::connect(view.model(), &MarketWatchModel::watchlistLoaded, &view, [this] { ++loads; });
    }
    MarketWatchModel &model() { return *view.model(); }
    // Tokens in row order, so that comparing the list checks the order as well as the content.
    QStringList tokens() const
    {
        QStringList list;
        for (const WatchlistItem &i : view.model()->watchlist())
            list.append(i.instrumentToken);
        return list;
    }
    /// Waits until the watchlist has been loaded `count` times since the start.
    bool loaded(int count = 1)
    {
        // The count runs from the start of the run, not from the call: after a change that reloads
        // the list, loaded(2) means the first load plus that reload. False is returned after five
        // seconds.
        return QTest::qWaitFor([&] { return loads >= count; }, 5000);
    }

    QString token = QStringLiteral("t"); // the session token; emptied by a sign-out
    QNetworkAccessManager network;
    RestClient rest;
    LiveChannel live;
    // Time stands still at 10:15:00 unless a test moves `at`, so quote ages and the "since" time
    // of the badge come out exact.
    FixedClock clock{QDateTime(QDate(2026, 1, 5), QTime(10, 15, 0))};
    QuoteBook quotes;
    WorkspaceWindows windows;
    MarketWatchView view;
    int loads = 0;
    // Declared last, since it needs the view's table model and has to go before it. It checks the
    // model's consistency on every change and reports a breach as a failure of the running test.
    QAbstractItemModelTester tester{view.model()->table(), QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

// Each test builds its own Backend, then the storage, then the Run, so nothing carries over
// between tests. The order matters: the run refers to the other two and must be destroyed first.
// Stored preferences that should affect the first load have to be set before the Run is built.
class TestMarketWatchView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Applied once before any widget exists, so all tests measure and paint under the same theme.
    void initTestCase() { Theme::apply(*qApp); }

    void loadsServerItemsThenLocalOnes_data()
    {
        QTest::addColumn<bool>("serverFails");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QStringList>("tokens");
        // Token 12 is in both lists and must appear once, at its server position; only 15 is new
        // and goes to the end.
        QTest::newRow("server, then local ones not on it")
            << false
            << QStringLiteral(
                   R"([{"instrumentToken":"12","symbol":"NIFTY25DECFUT"},{"instrumentToken":"15","symbol":"TCS"}])")
            << QStringList{QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("15")};
        QTest::newRow("server refuses: local only")
            << true << QStringLiteral(R"([{"instrumentToken":"15","symbol":"TCS"}])")
            << QStringList{QStringLiteral("15")};
        // A local list that does not parse counts as empty and must not spoil the server's rows.
        QTest::newRow("unreadable local list: server only")
            << false << QStringLiteral("[{broken") << QStringList{QStringLiteral("11"), QStringLiteral("12")};
    }
    void loadsServerItemsThenLocalOnes()
    {
        QFETCH(bool, serverFails);
        QFETCH(QString, local);
        QFETCH(QStringList, tokens);
        Backend backend;
        backend.refuseWatchlist = serverFails;
        PreferencesStorage prefs(nullptr);
        // Set before the Run is built, because the view's constructor starts the load that merges
        // this list.
        prefs.setValue(QStringLiteral("mw_local_watchlist"), local);
        Run run(backend, prefs);
        QVERIFY(run.loaded());
        QCOMPARE(run.tokens(), tokens);
        QCOMPARE(run.view.findChild<QLabel *>(QStringLiteral("marketWatchSymbols"))->text(),
                 QStringLiteral("Symbols: %1").arg(tokens.size()));
        // All listed instruments are asked for, as numbers.
        QTRY_VERIFY(!backend.requests("POST", "/api/market/subscribe").isEmpty());
        // The watchlist holds tokens as strings, the subscription must send them as numbers:
        // toInteger() gives 0 for a JSON string, so a token sent as text would fail the comparison
        // below.
        const QJsonArray sent = QJsonDocument::fromJson(backend.requests("POST", "/api/market/subscribe").first().body)
                                    .object()
                                    .value(QStringLiteral("tokens"))
                                    .toArray();
        QCOMPARE(sent.size(), tokens.size());
        QCOMPARE(sent.first().toInteger(), tokens.first().toLongLong());
    }

    void lateAnswerAfterSignOutSendsNothingFurther()
    {
        // The watchlist answer that would ask for its quotes arrives after the user signed out: the request would
        // go without a token, and its 401 would end whatever session is current by then.
        Backend backend;
        backend.watchlistDelayMs = 200;
        PreferencesStorage prefs(nullptr);
        Run run(backend, prefs);
        // Waits until the request has reached the server, so the GET itself still went out with
        // the token. The 200 ms delay leaves time to clear the token before the answer.
        QTRY_COMPARE(backend.requests("GET", "/api/trader/watchlist/db").size(), 1);
        run.token.clear();
        // The replies are children of the REST client. Once none is left the late answer has been
        // dealt with, so the zero below means nothing was sent, not that it was checked too early.
        QTRY_VERIFY(run.rest.findChildren<QNetworkReply *>().isEmpty());
        QCOMPARE(backend.requests("POST", "/api/market/subscribe").size(), 0);

        // Signed in, the same answer asks for the quotes as always.
        run.token = QStringLiteral("t2");
        run.model().loadWatchlist();
        // One request in total, which also shows that the earlier answer added none later on.
        QTRY_COMPARE(backend.requests("POST", "/api/market/subscribe").size(), 1);
    }

    void searchWaitsForTheLastKeystroke()
    {
        Backend backend;
        PreferencesStorage prefs(nullptr);
        Run run(backend, prefs);
        SymbolSearch *search = run.model().search();
        QSignalSpy started(search, &SymbolSearch::searchStarted);
        // Both texts are set without returning to the event loop, so no timer can fire in between
        // and only "rel" may start a search.
        search->setText(QStringLiteral("re"));
        search->setText(QStringLiteral("rel")); // within the debounce time
        QTRY_COMPARE(started.size(), 1);
        QCOMPARE(started.first().first().toString(), QStringLiteral("rel"));
        QVERIFY(!search->isPending());
        // The start of the search and its answer are separate events, so the open list has to be
        // waited for.
        QTRY_VERIFY(search->isOpen());
        QCOMPARE(search->results().size(), 3);

        // Back to one letter: no request, the results go and the list closes.
        search->setText(QStringLiteral("r"));
        QTRY_VERIFY(!search->isOpen());
        QVERIFY(search->results().isEmpty());
        // Both the signal and the server's record stay at one: neither "re" nor "r" caused a
        // search.
        QCOMPARE(started.size(), 1);
        QCOMPARE(backend.requests("GET", "/api/market/search").size(), 1);
        QCOMPARE(backend.requests("GET", "/api/market/search").first().query(), QByteArray("query=rel"));
    }

    void searchAndAddByObjectName()
    {
        Backend backend;
        PreferencesStorage prefs(nullptr);
        Run run(backend, prefs);
        run.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.view));
        QVERIFY(run.loaded());

        auto *field = run.view.findChild<SearchField *>(QStringLiteral("marketWatchSearch"));
        QVERIFY(field);
        QCOMPARE(field->placeholderText(), QStringLiteral("Search Symbol..."));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("rel"));
        // The popup is looked up under the window, not among the view's own parts. The first wait
        // covers its creation, the second the debounce time and the answer.
        QTRY_VERIFY(run.view.window()->findChild<SymbolSearchPopup *>(QStringLiteral("marketWatchSearchResults")));
        auto *popup = run.view.window()->findChild<SymbolSearchPopup *>(QStringLiteral("marketWatchSearchResults"));
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->width(), 320);
        auto *list = popup->findChild<SymbolResultList *>(QStringLiteral("marketWatchSearchResultList"));
        QCOMPARE(list->results().size(), 3);
        QVERIFY(list->isAdded(0)); // RELIANCE is listed already
        QVERIFY(!list->isAdded(1));

        // Filter buttons: NFO shows the future only; MCX shows the empty texts.
        QTest::mouseClick(popup->exchangeButton(QStringLiteral("NFO")), Qt::LeftButton);
        QCOMPARE(list->results().size(), 1);
        QCOMPARE(list->results().first().tradingsymbol, QStringLiteral("RELIANCE26JANFUT"));
        // No scripted result is on MCX, so the list is empty and the second text repeats what was
        // typed.
        QTest::mouseClick(popup->exchangeButton(QStringLiteral("MCX")), Qt::LeftButton);
        QCOMPARE(popup->emptyTexts(),
                 (QStringList{QStringLiteral("No MCX symbols found"), QStringLiteral("for \"rel\"")}));
        QTest::mouseClick(popup->exchangeButton(QStringLiteral("ALL")), Qt::LeftButton);
        QCOMPARE(list->results().size(), 3);

        // Choosing an "ADDED" result does nothing.
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
        QVERIFY(backend.requests("POST", "/api/trader/watchlist/db").isEmpty());

        // Row 1 is RELINFRA, token 13. The backend appends it, so the list becomes 11, 12, 13;
        // that takes a round trip, hence the wait.
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(1).center());
        QTRY_COMPARE(run.tokens(), (QStringList{QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("13")}));
        QCOMPARE(field->text(), QString());
        QVERIFY(!popup->isVisible());
        // The search gave token 13 as a number, but the watchlist request must send it as a
        // string.
        const QJsonObject body =
            QJsonDocument::fromJson(backend.requests("POST", "/api/trader/watchlist/db").first().body).object();
        QCOMPARE(body.value(QStringLiteral("instrumentToken")).toString(), QStringLiteral("13"));
        QCOMPARE(body.value(QStringLiteral("symbol")).toString(), QStringLiteral("RELINFRA"));
        QCOMPARE(body.value(QStringLiteral("watchlistName")).toString(), QStringLiteral("Default"));
        QVERIFY(prefs.value(QStringLiteral("mw_local_watchlist")).isEmpty()); // the server took it

        // The list opens again for new text; a press outside it and the field closes it.
        QTest::keyClicks(field, QStringLiteral("re"));
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(list->isAdded(1)); // now listed
        QTest::mouseClick(run.view.table()->viewport(), Qt::LeftButton, {}, QPoint(5, 300));
        QVERIFY(!popup->isVisible());
    }

    void refusedAddStaysAcrossRestarts()
    {
        Backend backend;
        // The storage is declared outside the inner block and outlives the first run; destroying
        // that run and building another on the same storage plays the restart.
        PreferencesStorage prefs(nullptr);
        {
            Run run(backend, prefs);
            QVERIFY(run.loaded());
            // Switched on only after the first load, so the run starts with 11 and 12 and then
            // both the POST and the reload that follows it are refused.
            backend.refuseWatchlist = true;
            Symbol s = Symbol::fromJson(
                symbol(14, QStringLiteral("RELIANCE26JANFUT"), QStringLiteral("NFO"), QStringLiteral("2026-01-29")));
            run.model().addInstrument(s);
            QVERIFY(run.loaded(2));
            // With the server list refused, 11 and 12 disappear and only the locally kept 14
            // remains.
            QCOMPARE(run.tokens(), QStringList{QStringLiteral("14")}); // the server list failed too
        }
        backend.refuseWatchlist = false;
        Run next(backend, prefs);
        QVERIFY(next.loaded());
        // The server answers again, so its 11 and 12 come first and the stored 14 follows.
        QCOMPARE(next.tokens(), (QStringList{QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("14")}));
        // The expiry can only come from local storage, since the scripted server's rows have an
        // empty one.
        QCOMPARE(next.model().watchlist().last().expiry, QStringLiteral("2026-01-29"));
    }

    void removeFromMenuAndReorder()
    {
        Backend backend;
        PreferencesStorage prefs(nullptr);
        prefs.setValue(QStringLiteral("mw_local_watchlist"),
                       QStringLiteral(R"([{"instrumentToken":"15","symbol":"TCS"}])"));
        Run run(backend, prefs);
        run.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.view));
        QVERIFY(run.loaded());

        // Drag-to-reorder writes the whole list locally.
        QVERIFY(run.model().moveItem(2, 0));
        QCOMPARE(run.tokens(), (QStringList{QStringLiteral("15"), QStringLiteral("11"), QStringLiteral("12")}));
        const QJsonArray local =
            QJsonDocument::fromJson(prefs.value(QStringLiteral("mw_local_watchlist")).toUtf8()).array();
        // All three rows are stored, including 11 and 12, which the local list did not hold before
        // the move.
        QCOMPARE(local.size(), 3);
        QCOMPARE(local.at(0).toObject().value(QStringLiteral("instrumentToken")).toString(), QStringLiteral("15"));

        // After the move, row 1 is token 11, the one whose removal is checked below.
        run.view.openContextMenu(1, QPoint(200, 150));
        ContextMenu *menu = run.view.contextMenu();
        QVERIFY(menu && menu->isOpen());
        QStringList labels;
        for (const ContextMenuEntry &e : menu->shownEntries())
            labels.append(e.separator ? QStringLiteral("-") : e.label);
        QCOMPARE(labels,
                 (QStringList{QStringLiteral("-"), QStringLiteral("New Order"), QStringLiteral("Remove Script")}));
        QVERIFY(menu->shownEntries().last().danger);
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->entryRect(menu->indexOfLabel(QStringLiteral("Remove Script"))).center());
        // Checked without waiting: the row leaves the model before the server has answered the
        // DELETE.
        QVERIFY(!run.tokens().contains(QStringLiteral("11"))); // gone at once
        QVERIFY(run.loaded(2));
        QCOMPARE(backend.requests("DELETE", "/api/trader/watchlist/db").size(), 1);
        // The server now holds only 12, and the local list adds 15. The merge puts server rows
        // first, so the order made by the move does not outlast the reload.
        QCOMPARE(run.tokens(),
                 (QStringList{QStringLiteral("12"), QStringLiteral("15")})); // the server's first after a reload
        // The quotes are part of the search text, so it matches the whole token "11" and not
        // digits inside another value.
        QVERIFY(!prefs.value(QStringLiteral("mw_local_watchlist")).contains(QStringLiteral("\"11\"")));
    }

    void clickOpensTheTicket()
    {
        Backend backend;
        PreferencesStorage prefs(nullptr);
        Run run(backend, prefs);
        run.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.view));
        QVERIFY(run.loaded());
        MarketWatchTable *table = run.view.table();
        // Row 1 is NIFTY25DECFUT. The cell's position is asked of the table, so the click lands on
        // it whatever the column widths are.
        const QRect cell = table->visualRect(run.model().table()->index(1, 3));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(run.windows.isTicketOpen());
        const Symbol chosen = *run.windows.preselectedSymbol();
        QCOMPARE(chosen.tradingsymbol, QStringLiteral("NIFTY25DECFUT"));
        QCOMPARE(chosen.exchange, QStringLiteral("NSE"));
        // The watchlist's string "12" has become a number in the symbol handed to the ticket.
        QCOMPARE(chosen.instrumentToken, 12);
    }

    void columnWidthsFollowTheUser()
    {
        Backend backend;
        PreferencesStorage prefs(nullptr);
        Run run(backend, prefs);
        run.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.view));
        QVERIFY(run.loaded());
        QHeaderView *header = run.view.table()->horizontalHeader();
        QCOMPARE(header->sectionSize(4), 94); // automatic: ceil(8 x 7.5) + 34
        header->resizeSection(4, 130);        // what a drag on the edge does
        // The width is stored under the column's name, not its index.
        QCOMPARE(prefs.value(QStringLiteral("mw_admin_col_widths")), QStringLiteral(R"({"ltp":130})"));
        // The model takes the 10, but the header shows the lower limit of 30.
        run.model().setUserColumnWidth(4, 10);
        QCOMPARE(header->sectionSize(4), 30); // never below 30
        // The last pixel inside the section, where the resize handle is: a section starting at x
        // with width 30 gives x + 29. A double click there returns the column to its automatic
        // width.
        const int edge = header->sectionViewportPosition(4) + header->sectionSize(4) - 1;
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(edge, header->height() / 2));
        QCOMPARE(header->sectionSize(4), 94);
        // The reset deletes the stored entry instead of saving 94, so the column goes on following
        // its automatic width.
        QVERIFY(!prefs.value(QStringLiteral("mw_admin_col_widths")).contains(QStringLiteral("ltp")));
    }

    void feedBadgeFollowsTheLiveChannel()
    {
        Backend backend;
        PreferencesStorage prefs(nullptr);
        Run run(backend, prefs);
        QVERIFY(run.loaded());
        // The subscription made by the first load must be in before the count is taken below, or
        // it could be mistaken for the one caused by the reconnect.
        QTRY_COMPARE(backend.requests("POST", "/api/market/subscribe").size(), 1); // after the load
        auto *badge = run.view.findChild<FeedBadge *>(QStringLiteral("marketWatchFeedBadge"));
        QCOMPARE(badge->text(), QStringLiteral("LIVE"));
        // The badge takes its time from this clock when the channel drops: 10:15:00 plus 7 seconds
        // is 10:15:07.
        run.clock.at = run.clock.at.addSecs(7);
        Q_EMIT run.live.wsDisconnected();
        QCOMPARE(badge->text(), QStringLiteral("OFFLINE since 10:15:07"));
        const qsizetype before = backend.requests("POST", "/api/market/subscribe").size();
        // The signals are emitted by hand because the channel is idle in these runs. Coming back
        // must subscribe exactly once more.
        Q_EMIT run.live.wsConnected();
        QCOMPARE(badge->text(), QStringLiteral("LIVE"));
        QTRY_COMPARE(backend.requests("POST", "/api/market/subscribe").size(), before + 1);
    }

    void staleRowsDimmedWithTheirAge()
    {
        Backend backend;
        PreferencesStorage prefs(nullptr);
        Run run(backend, prefs);
        run.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.view));
        QVERIFY(run.loaded());
        MarketWatchTableModel *table = run.model().table();
        const QDateTime start = run.clock.at;
        QVERIFY(run.quotes.ingest(QJsonObject{{QStringLiteral("token"), 11}, {QStringLiteral("ltp"), 1546}}));
        // Token 11 keeps its quote from 10:15:00 while token 12 gets one 42 seconds later, so one
        // evaluation finds row 0 too old and row 1 fresh.
        run.clock.at = start.addSecs(42);
        QVERIFY(run.quotes.ingest(QJsonObject{{QStringLiteral("token"), 12}, {QStringLiteral("ltp"), 24100}}));
        // The ages are judged on request here, since the clock has only moved by assignment.
        run.quotes.feedState().evaluate();
        QVERIFY(table->isStale(0));
        QVERIFY(!table->isStale(1));

        // The stale row's figures are drawn faded, the live row's in full ink.
        MarketWatchTable *view = run.view.table();
        QTRY_VERIFY(view->viewport()->isVisible());
        // Paints one LTP cell and returns its darkest grey value, from 0 for black to 255 for
        // white. On a light background that is the ink of the figures, so a faded row gives a
        // higher number.
        auto darkest = [&](int row) {
            const QRect cell = view->visualRect(table->index(row, MarketWatchColumns::Ltp));
            const QImage image = view->viewport()->grab(cell).toImage();
            int least = 255;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    least = std::min(least, qGray(image.pixel(x, y)));
            return least;
        };
        // The margin of 60 keeps small rendering differences from passing as fading: with 40 for
        // the live row, 120 for the stale one passes and 90 does not.
        QVERIFY2(darkest(0) > darkest(1) + 60, qPrintable(QStringLiteral("%1 vs %2").arg(darkest(0)).arg(darkest(1))));

        // Its tooltip tells the age; the live row has none.
        const QRect staleCell = view->visualRect(table->index(0, MarketWatchColumns::Bid));
        // The tooltip event is sent directly to the viewport, so no real pointer or hover delay is
        // involved.
        QHelpEvent help(QEvent::ToolTip, staleCell.center(), view->viewport()->mapToGlobal(staleCell.center()));
        QApplication::sendEvent(view->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("last quote 42 s ago"));
        QToolTip::hideText();
        QVERIFY(!table->index(1, MarketWatchColumns::Bid).data(Qt::ToolTipRole).isValid());

        // While the channel is down every quoted row is stale and the badge says since when.
        Q_EMIT run.live.wsDisconnected();
        // Row 1 is stale although its quote is 0 seconds old: a lost channel outweighs the age.
        QVERIFY(table->isStale(1));
        QCOMPARE(run.view.feedBadge()->text(), QStringLiteral("OFFLINE since 10:15:42"));
        Q_EMIT run.live.wsConnected();
        // Once the channel is back the age decides again, so row 1 recovers and row 0, still 42
        // seconds old, does not.
        QVERIFY(!table->isStale(1));
        QVERIFY(table->isStale(0));
    }

    void staleThresholdIsAViewPreference()
    {
        Backend backend;
        PreferencesStorage prefs(nullptr);
        prefs.setValue(QStringLiteral("mw_stale_after_seconds"), QStringLiteral("30"));
        Run run(backend, prefs);
        QVERIFY(run.loaded());
        // The preference is text in seconds, the feed state works in milliseconds: "30" gives
        // 30000.
        QCOMPARE(run.quotes.feedState().staleAfterMs(), 30000);
        // Changed while the view is running: the new value takes effect without a restart, and
        // text that is no number brings back the default.
        prefs.setValue(QStringLiteral("mw_stale_after_seconds"), QStringLiteral("not a number"));
        QCOMPARE(run.quotes.feedState().staleAfterMs(), FeedState::kStaleAfterMs);
    }

    void liveQuotesUpdateFooterAndRows()
    {
        Backend backend;
        PreferencesStorage prefs(nullptr);
        Run run(backend, prefs);
        QVERIFY(run.loaded());
        MarketWatchTableModel *table = run.model().table();
        // The scripted 1545.5 is shown with a thousands separator and two decimals.
        QTRY_COMPARE(table->cellText(0, MarketWatchColumns::Ltp), QStringLiteral("1,545.50")); // initial quote
        // The initial quote came by request, not over the live channel, and leaves the last sync
        // text empty.
        QCOMPARE(run.model().lastSyncText(), QString());
        // Quotes as the live channel hands them over.
        QVERIFY(table->applyLiveQuote(QJsonObject{{QStringLiteral("token"), 11}, {QStringLiteral("ltp"), 1546}}));
        QCOMPARE(table->flash(0), 0); // the first live quote never flashes
        // The price falls from 1546 to 1544, hence -1. The flash must then end by itself, which
        // the last line waits for.
        QVERIFY(table->applyLiveQuote(QJsonObject{{QStringLiteral("token"), 11}, {QStringLiteral("ltp"), 1544}}));
        QCOMPARE(table->flash(0), -1);
        QTRY_COMPARE(table->flash(0), 0);
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestMarketWatchView)
#include "tst_marketwatchview.moc"

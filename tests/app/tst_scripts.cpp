// The Script Management view's logic: what a numeric cell keeps, the live maxQty while lot size or max lot is typed,
// Enter, Escape, Tab and focus-out of the in-place editor, the status flip, the pager and filters against a loopback
// server (size, page 0 on every filter change, the 500 ms search, 1/1 with no rows), the create and clone forms,
// and the bulk bar's status cycle, fields and bodies.

#include "app/scripts/scriptfield.h"
#include "app/scripts/scriptform.h"
#include "app/scripts/scriptgridmodel.h"
#include "app/scripts/scriptmanagementmodel.h"
#include "net/rest/restclient.h"

#include "envelope.h"
#include "loopbackserver.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

// The tables of textsThatSaveNothing and tabMovesAndSavesOnce have ScriptField columns, and QTest
// passes column values through Qt's meta-type system. The macro specialises a global template, so
// it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(ScriptField)

namespace {

// Each row covers a different kind of input. Row 11 is complete, with maxQty equal to 50 × 200.
// Row 12 has an empty symbol but a name, zero lot limits, and neither quantities nor expiry. Row
// 13 has a lot size that is not a number. The totals agree with a page size of 50: 123 rows need 3
// pages. Many tests rely on these exact values and on the row order.
const char *kPage = R"({"content":[
  {"id":11,"tradingsymbol":"NIFTY25DECFUT","exchange":"NFO","lotSize":50,"minLot":1,"maxLot":200,"minQty":50,
   "maxQty":10000,"active":true,"expiry":"2025-12-25","instrumentToken":101},
  {"id":12,"tradingsymbol":"","name":"Crude Oil","exchange":"MCX","lotSize":100,"minLot":0,"maxLot":0,
   "active":false},
  {"id":13,"tradingsymbol":"RELIANCE","exchange":"NSE","lotSize":"x","minLot":1,"maxLot":500,"minQty":1,
   "maxQty":500,"active":true}],
  "totalElements":123,"totalPages":3})";

/// The script view's model on a loopback server that records every call and answers them all with success.
struct ScriptsRig
{
    // The server and the network manager are declared before rest, which uses both, so they are
    // built first and destroyed last.
    LoopbackServer server;
    QNetworkAccessManager network;
    // The address is worked out by a callback that asks the server for its port, so no port number
    // is fixed here.
    RestClient rest{network, [this] { return QStringLiteral("http://127.0.0.1:%1/api").arg(server.port()); },
                    [] { return QStringLiteral("t0k"); }, [] {}};
    // The body sent for page loads. The handler reads it when a request arrives, so a test can
    // replace it between two loads. Replacing it while a load is under way could change that
    // load's answer.
    QByteArray page = envelope(QJsonDocument::fromJson(kPage).object());
    // The answer to requests other than GET. By default it reports success without data or a
    // message, which makes the model fall back on its own texts. Tests that need a refusal or a
    // server message replace it.
    LoopbackResponse writeAnswer{200, envelope(QJsonValue())};

    ScriptsRig()
    {
        // The handler captures this and reads the rig's fields on each call, so the rig has to
        // stay where it was built. The exchange path is tested before the method because that
        // request is a GET too and would otherwise be answered with a page of scripts.
        server.setHandler([this](const LoopbackRequest &r) {
            if (r.path() == "/api/market/exchanges")
                return LoopbackResponse{200, envelope(QJsonArray{QStringLiteral("NSE"), QStringLiteral("MCX")})};
            if (r.method == "GET")
                return LoopbackResponse{200, page};
            return writeAnswer;
        });
    }

    // Returns the requests of one method in the order they arrived. The exchange list is left out,
    // so that the number of GETs equals the number of page loads and the last GET is a page load.
    QList<LoopbackRequest> calls(const QByteArray &method) const
    {
        QList<LoopbackRequest> out;
        for (const LoopbackRequest &r : server.requests()) {
            if (r.method == method && r.path() != "/api/market/exchanges")
                out.append(r);
        }
        return out;
    }
    // Needs at least one page load to have arrived, since constLast must not be called on an empty
    // list. Tests wait with loaded() or on loads() first.
    QUrlQuery lastQuery() const { return QUrlQuery(QString::fromUtf8(calls("GET").constLast().query())); }
    int loads() const { return int(calls("GET").size()); }
};

/// Waits until the model has loaded a page.
bool loaded(ScriptManagementModel &model)
{
    // Returns true at once when nothing is loading. It therefore suits actions that start their
    // load immediately, such as construction or setStatus, but not a search, whose load starts
    // later. A load that fails also ends the wait, so true does not mean that new rows arrived.
    return QTest::qWaitFor([&] { return !model.loading(); }, 5000);
}

// Gives an empty object when the body is not a JSON object. The bulk delete sends an array, so its
// test parses the body itself.
QJsonObject bodyOf(const LoopbackRequest &r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// Builds the rows of kPage through Symbol::fromJson, the way to test the grid on realistic rows
// without a server or an event loop.
QList<Symbol> pageRows()
{
    QList<Symbol> rows;
    for (const QJsonValue &v : QJsonDocument::fromJson(kPage).object().value(QLatin1String("content")).toArray())
        rows.append(Symbol::fromJson(v.toObject()));
    return rows;
}

// Reads the display role, which is the text a user would see. Missing values come back as a dash,
// not as an empty string.
QString cell(const ScriptGridModel &grid, int row, int column)
{
    return grid.data(grid.index(row, column)).toString();
}

} // namespace

// The tests work at two levels. Those about editing, ticking and the status flip mostly drive a
// ScriptGridModel filled from pageRows() and count its saveRequested signals. Those about loading,
// forms and bulk actions run a ScriptManagementModel on a ScriptsRig and inspect the requests that
// reached the server. The class has no fields, so each test function builds its own objects and
// none depends on another having run.
class TestScripts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Dropping a character leaves the rest in place: in "1.2.5" the second point goes but the 5
    // after it stays, which gives 1.25. A comma is not read as a decimal point, so "1,500" becomes
    // 1500.
    void numericCellsKeepDigitsAndOnePoint_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("second point dropped") << "1.2.5"
                                              << "1.25";
        QTest::newRow("letters and signs dropped") << "-7e3x"
                                                   << "73";
        QTest::newRow("leading point kept") << "..5"
                                            << ".5";
        QTest::newRow("comma dropped") << "1,500"
                                       << "1500";
        // Qt's general digit test accepts digits of other scripts. This row demands that just 0 to
        // 9 pass, so of the three characters the final 3 is left.
        QTest::newRow("Devanagari digits dropped") << QStringLiteral("१२3") << "3";
        QTest::newRow("empty") << ""
                               << "";
    }

    // An edit has to be open before text can be set. The cleaned text is checked twice, as the
    // return value of setEditText and as the text stored in the open edit, because the two must
    // agree.
    void numericCellsKeepDigitsAndOnePoint()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        ScriptGridModel grid;
        grid.setPage(pageRows());
        QVERIFY(grid.beginEdit(0, ScriptField::MinQty));
        QCOMPARE(grid.setEditText(typed), kept);
        QCOMPARE(grid.edit()->text, kept);
    }

    void gridCellsAndTicks()
    {
        ScriptGridModel grid;
        // Watches the grid's signals and indexes during the whole test and reports a test failure
        // when the model breaks the rules of QAbstractItemModel. It is declared after the grid, so
        // it is destroyed before it.
        QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Connected before the first page is set, because that page makes the first selection and
        // the signal would otherwise be missed.
        QSignalSpy selected(&grid, &ScriptGridModel::selectionChanged);
        grid.setPage(pageRows());
        // With nothing selected before, the first page selects its first row and announces this
        // once.
        QCOMPARE(grid.selectedId(), std::optional<qint64>(11));
        QCOMPARE(selected.size(), 1);
        // The script has an empty symbol, so its name is shown instead.
        QCOMPARE(cell(grid, 1, ScriptGridModel::SymbolColumn), QStringLiteral("Crude Oil"));
        // A dash stands for a value that is absent, as minQty and expiry are in row 1, and also
        // for one that could not be read as a number, as the lot size "x" in row 2.
        QCOMPARE(cell(grid, 1, ScriptGridModel::MinQtyColumn), QStringLiteral("—"));
        QCOMPARE(cell(grid, 2, ScriptGridModel::LotColumn), QStringLiteral("—"));
        QCOMPARE(cell(grid, 1, ScriptGridModel::ExpiryColumn), QStringLiteral("—"));
        QCOMPARE(cell(grid, 1, ScriptGridModel::StatusColumn), QStringLiteral("Inactive"));
        QCOMPARE(cell(grid, 0, ScriptGridModel::MaxQtyColumn), QStringLiteral("10000"));

        QVERIFY(!grid.allTicked());
        // Ticking goes through setData with the check state role, the path an item view uses for a
        // check box.
        grid.setData(grid.index(1, ScriptGridModel::CheckColumn), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(grid.tickedIds(), QList<qint64>{12});
        QCOMPARE(grid.selectedId(), std::optional<qint64>(11)); // ticking does not select
        grid.setAllTicked(true);
        QVERIFY(grid.allTicked());
        // The header's check state follows allTicked, so the box in the header and the rows cannot
        // disagree here.
        QCOMPARE(grid.headerData(0, Qt::Horizontal, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        grid.setAllTicked(false);
        QVERIFY(grid.tickedIds().isEmpty());

        // A new page clears the ticks and keeps the selection, even when the script is not on it.
        grid.select(13);
        // The grid is drawn by the kit's delegate: the selected row takes the selected style and keeps its text tone.
        const QModelIndex selectedCell = grid.index(2, ScriptGridModel::SymbolColumn);
        QCOMPARE(selectedCell.data(KitTableModel::RowStyleRole).toInt(), int(KitRowStyle::Selected));
        QCOMPARE(selectedCell.data(KitTableModel::ToneRole).toInt(), int(KitTone::Default));
        // Row 0 was selected until select(13) moved the selection, so it must have lost the
        // selected style.
        QCOMPARE(grid.index(0, 1).data(KitTableModel::RowStyleRole).toInt(), int(KitRowStyle::Normal));
        // All rows are ticked before the empty page arrives, so the next checks show that the
        // ticks were cleared. They also show that a grid without rows does not count as fully
        // ticked, although no row is unticked.
        grid.setAllTicked(true);
        grid.setPage({});
        QVERIFY(!grid.allTicked());
        QCOMPARE(grid.selectedId(), std::optional<qint64>(13));
        // The selection is kept as an id. Without a row for 13, selectedId() still has a value
        // while selectedSymbol() has none, so callers need to check the latter.
        QVERIFY(!grid.selectedSymbol());
    }

    // While the lot size is typed, maxQty is shown as lot size × max lot. With max lot 200, typing
    // 75 turns 10000 into 15000. Committing then sends both fields in a single request.
    void typingLotSizeSavesMaxQtyInOnePut()
    {
        ScriptsRig rig;
        // The second argument grants the right to write. With false, as in readerSendsNoWrites,
        // the same calls send nothing but reads.
        ScriptManagementModel model(rig.rest, true);
        QVERIFY(loaded(model));
        ScriptGridModel &grid = *model.grid();
        QVERIFY(grid.beginEdit(0, ScriptField::LotSize));
        QCOMPARE(grid.edit()->text, QStringLiteral("50"));
        grid.setEditText(QStringLiteral("75"));
        QCOMPARE(cell(grid, 0, ScriptGridModel::LotColumn), QStringLiteral("75"));
        QCOMPARE(cell(grid, 0, ScriptGridModel::MaxQtyColumn), QStringLiteral("15000"));
        // A lone point is not yet a number and counts as 0 for the live product, so 0 × 200 gives
        // 0.
        grid.setEditText(QStringLiteral("."));
        QCOMPARE(cell(grid, 0, ScriptGridModel::MaxQtyColumn), QStringLiteral("0"));
        // A number is typed again before the commit, because a lone point would not be saved.
        grid.setEditText(QStringLiteral("75"));
        grid.commitEdit();
        QVERIFY(!grid.edit());
        QTRY_COMPARE(rig.calls("PUT").size(), 1);
        const LoopbackRequest put = rig.calls("PUT").constFirst();
        QCOMPARE(put.path(), QByteArray("/api/symbols/11"));
        const QJsonObject body = bodyOf(put);
        QCOMPARE(body.value(QLatin1String("lotSize")).toDouble(), 75.0);
        QCOMPARE(body.value(QLatin1String("maxLot")).toDouble(), 200.0);
        QCOMPARE(body.value(QLatin1String("maxQty")).toDouble(), 15000.0);
        // The request carries the whole script, not just the edited field. Values that the editor
        // never touched, such as the token and the expiry, have to come back unchanged.
        QCOMPARE(body.value(QLatin1String("instrumentToken")).toInteger(), 101);
        QCOMPARE(body.value(QLatin1String("expiry")).toString(), QStringLiteral("2025-12-25"));
    }

    // The lot size of row 2 could not be read, so the product is 0 × 40 = 0. The old maxQty of 500
    // must not survive, neither in the cell nor in the saved script.
    void typingMaxLotWithMissingLotSizeShowsZero()
    {
        ScriptGridModel grid;
        grid.setPage(pageRows());
        QSignalSpy saves(&grid, &ScriptGridModel::saveRequested);
        QVERIFY(grid.beginEdit(2, ScriptField::MaxLot));
        grid.setEditText(QStringLiteral("40"));
        QCOMPARE(cell(grid, 2, ScriptGridModel::MaxQtyColumn), QStringLiteral("0"));
        grid.commitEdit();
        QCOMPARE(saves.size(), 1);
        // The signal's first argument is the complete script to save, with the typed value and the
        // derived one already in it.
        const Symbol body = saves.constFirst().constFirst().value<Symbol>();
        QCOMPARE(body.maxLot, std::optional<double>(40));
        QCOMPARE(body.maxQty, std::optional<double>(0));
    }

    // Typing 3 changes two cells, max lot itself and maxQty to 50 × 3 = 150. Cancelling has to
    // bring back both, 200 and 10000, and must not ask for a save.
    void escapeRestoresTheRowShownBefore()
    {
        ScriptGridModel grid;
        grid.setPage(pageRows());
        QSignalSpy saves(&grid, &ScriptGridModel::saveRequested);
        QVERIFY(grid.beginEdit(0, ScriptField::MaxLot));
        grid.setEditText(QStringLiteral("3"));
        QCOMPARE(cell(grid, 0, ScriptGridModel::MaxQtyColumn), QStringLiteral("150"));
        grid.cancelEdit();
        QVERIFY(!grid.edit());
        QCOMPARE(cell(grid, 0, ScriptGridModel::MaxLotColumn), QStringLiteral("200"));
        QCOMPARE(cell(grid, 0, ScriptGridModel::MaxQtyColumn), QStringLiteral("10000"));
        // With no edit open, focusLeft has nothing to commit. Without that rule, Escape would
        // still save through the focus change that follows it.
        grid.focusLeft(11, ScriptField::MaxLot); // the closing editor loses the focus afterwards
        QCOMPARE(saves.size(), 0);
    }

    // These texts leave no value to store: blanks trim to nothing, an empty number has no digits,
    // and a point alone is not a number, even though the live product treats it as 0.
    void textsThatSaveNothing_data()
    {
        QTest::addColumn<ScriptField>("field");
        QTest::addColumn<QString>("typed");
        QTest::newRow("cleared symbol") << ScriptField::TradingSymbol << "   ";
        QTest::newRow("cleared number") << ScriptField::MinLot << "";
        QTest::newRow("a lone point") << ScriptField::MaxQty << ".";
    }

    void textsThatSaveNothing()
    {
        QFETCH(ScriptField, field);
        QFETCH(QString, typed);
        ScriptGridModel grid;
        grid.setPage(pageRows());
        QSignalSpy saves(&grid, &ScriptGridModel::saveRequested);
        QVERIFY(grid.beginEdit(0, field));
        grid.setEditText(typed);
        grid.commitEdit();
        // The editor closes even though nothing is saved, so an invalid text cannot hold the user
        // in the cell.
        QVERIFY(!grid.edit());
        QCOMPARE(saves.size(), 0);
    }

    void symbolIsSavedTrimmed()
    {
        ScriptGridModel grid;
        grid.setPage(pageRows());
        QSignalSpy saves(&grid, &ScriptGridModel::saveRequested);
        QVERIFY(grid.beginEdit(1, ScriptField::TradingSymbol));
        // Starting an edit also selects its row. Before this, the selection was 11, made by
        // setPage.
        QCOMPARE(grid.selectedId(), std::optional<qint64>(12));
        // The editor starts from the stored symbol, which is empty, and not from the name that the
        // cell displays in its place. Otherwise a commit could save the name as the symbol.
        QCOMPARE(grid.edit()->text, QString());
        grid.setEditText(QStringLiteral("  CRUDEOIL25DECFUT "));
        grid.commitEdit();
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves.constFirst().constFirst().value<Symbol>().tradingsymbol, QStringLiteral("CRUDEOIL25DECFUT"));
    }

    // Tab runs through the editable fields of a row from the symbol to max qty and then on to the
    // symbol of the next row. Going back takes the reverse way. At either end of the page there is
    // no further cell, so the editor closes. The toText column is the stored value of the cell
    // reached, such as "0" for the max lot of row 1.
    void tabMovesAndSavesOnce_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<ScriptField>("field");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("toRow"); // -1: the editor closes
        QTest::addColumn<ScriptField>("toField");
        QTest::addColumn<QString>("toText");
        QTest::newRow("symbol to lot") << 0 << ScriptField::TradingSymbol << true << 0 << ScriptField::LotSize << "50";
        QTest::newRow("max qty to next row")
            << 0 << ScriptField::MaxQty << true << 1 << ScriptField::TradingSymbol << "";
        // With toRow at -1 the last two columns are not compared. They are filled in because each
        // row of a data table needs a value for each column.
        QTest::newRow("past the last row") << 2 << ScriptField::MaxQty << true << -1 << ScriptField::MaxQty << "";
        QTest::newRow("back to max lot") << 1 << ScriptField::MinQty << false << 1 << ScriptField::MaxLot << "0";
        QTest::newRow("back to previous row")
            << 1 << ScriptField::TradingSymbol << false << 0 << ScriptField::MaxQty << "10000";
        QTest::newRow("before the first row")
            << 0 << ScriptField::TradingSymbol << false << -1 << ScriptField::TradingSymbol << "";
    }

    void tabMovesAndSavesOnce()
    {
        QFETCH(int, row);
        QFETCH(ScriptField, field);
        QFETCH(bool, forward);
        QFETCH(int, toRow);
        QFETCH(ScriptField, toField);
        QFETCH(QString, toText);
        ScriptGridModel grid;
        grid.setPage(pageRows());
        QSignalSpy saves(&grid, &ScriptGridModel::saveRequested);
        QVERIFY(grid.beginEdit(row, field));
        // The text has to be valid for the kind of field, because an invalid one would save
        // nothing and the count below would be 0.
        grid.setEditText(field == ScriptField::TradingSymbol ? QStringLiteral("ABC") : QStringLiteral("9"));
        grid.moveEdit(forward);
        // The call names the old cell by id and field, while the open edit has moved on. It must
        // neither save the old cell again nor close the new editor.
        grid.focusLeft(grid.rows().at(row).id, field); // the old cell's editor loses the focus after the move
        QCOMPARE(saves.size(), 1);
        if (toRow < 0) {
            QVERIFY(!grid.edit());
            return;
        }
        QVERIFY(grid.edit());
        // The rows are compared by script id, since an edit remembers the script and not its
        // position.
        QCOMPARE(grid.edit()->id, grid.rows().at(toRow).id);
        QCOMPARE(grid.edit()->field, toField);
        QCOMPARE(grid.edit()->text, toText);
    }

    // The flip needs no open editor and asks for a save at once. Row 1 starts inactive and row 0
    // active, so the two saves carry opposite values, and each must concern its own row.
    void statusButtonFlipsActive()
    {
        ScriptGridModel grid;
        grid.setPage(pageRows());
        QSignalSpy saves(&grid, &ScriptGridModel::saveRequested);
        grid.toggleActive(1);
        grid.toggleActive(0);
        QCOMPARE(saves.size(), 2);
        QVERIFY(saves.at(0).constFirst().value<Symbol>().active);
        QVERIFY(!saves.at(1).constFirst().value<Symbol>().active);
        QCOMPARE(saves.at(1).constFirst().value<Symbol>().id, 11);
    }

    void failedSaveKeepsTheTypedValue()
    {
        ScriptsRig rig;
        // The envelope is marked as failed to match the status 500, so the write is refused at
        // both levels.
        rig.writeAnswer = {500, envelope(QJsonValue(), false, QStringLiteral("boom"))};
        ScriptManagementModel model(rig.rest, true);
        QVERIFY(loaded(model));
        ScriptGridModel &grid = *model.grid();
        QVERIFY(grid.beginEdit(0, ScriptField::LotSize));
        grid.setEditText(QStringLiteral("75"));
        grid.commitEdit();
        QTRY_COMPARE(rig.server.answeredCount(), rig.server.requestCount());
        QTRY_COMPARE(rig.calls("PUT").size(), 1);
        // The cell is compared with 75 × 200 = 15000, the typed state, and not with the 10000 that
        // the page was loaded with.
        QCOMPARE(cell(grid, 0, ScriptGridModel::MaxQtyColumn), QStringLiteral("15000"));
    }

    // The change column chooses the setter to call, name is the query parameter to look at, and
    // value is both what is set and what the query must contain.
    void everyFilterChangeReturnsToPageZero_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("page size") << "size"
                                   << "size"
                                   << "5000";
        QTest::newRow("status tab") << "status"
                                    << "status"
                                    << "INACTIVE_EXPIRED";
        QTest::newRow("exchange") << "exchange"
                                  << "exchange"
                                  << "MCX";
        QTest::newRow("search") << "search"
                                << "search"
                                << "NIFTY";
    }

    void everyFilterChangeReturnsToPageZero()
    {
        QFETCH(QString, change);
        QFETCH(QString, name);
        QFETCH(QString, value);
        ScriptsRig rig;
        ScriptManagementModel model(rig.rest, true);
        QVERIFY(loaded(model));
        // The query of an unfiltered view. Search and exchange do not appear in it at all while
        // they are unset.
        QCOMPARE(rig.lastQuery().toString(), QStringLiteral("page=0&size=50&status=ALL"));
        // Moves to page 1 first, because a reset to page 0 could not be seen from page 0.
        model.nextPage();
        QVERIFY(loaded(model));
        QCOMPARE(rig.lastQuery().queryItemValue(QStringLiteral("page")), QStringLiteral("1"));
        const int before = rig.loads();
        if (change == QLatin1String("size"))
            model.setPageSize(value.toInt());
        else if (change == QLatin1String("status"))
            model.setStatus(value);
        else if (change == QLatin1String("exchange"))
            model.setExchange(value);
        else
            model.setSearchText(value);
        // The other setters reset the page at once. A search waits for its delay, so directly
        // after setSearchText the model is still on page 1.
        QCOMPARE(model.pageIndex(), change == QLatin1String("search") ? 1 : 0);
        // Waits for the request itself. For a search, loaded() alone would return immediately,
        // since its load has not begun.
        QTRY_COMPARE(rig.loads(), before + 1);
        QVERIFY(loaded(model));
        QCOMPARE(model.pageIndex(), 0);
        QCOMPARE(rig.lastQuery().queryItemValue(QStringLiteral("page")), QStringLiteral("0"));
        QCOMPARE(rig.lastQuery().queryItemValue(name), value);
    }

    void searchWaitsForTheLastKeystroke()
    {
        ScriptsRig rig;
        ScriptManagementModel model(rig.rest, true);
        QVERIFY(loaded(model));
        const int before = rig.loads();
        model.setSearchText(QStringLiteral("N"));
        QTest::qWait(ScriptManagementModel::kSearchDelayMs / 2);
        model.setSearchText(QStringLiteral("NI"));
        QTest::qWait(ScriptManagementModel::kSearchDelayMs / 2);
        // One full delay has passed since "N" but just half of one since "NI". That no request has
        // been sent shows that the second keystroke restarted the timer.
        QCOMPARE(rig.loads(), before);
        // Both keystrokes together lead to one request, and it carries the final text.
        QTRY_COMPARE(rig.loads(), before + 1);
        QCOMPARE(model.searchFilter(), QStringLiteral("NI"));
        QCOMPARE(rig.lastQuery().toString(), QStringLiteral("page=0&size=50&search=NI&status=ALL"));
    }

    void pagerAndCountLine()
    {
        ScriptsRig rig;
        ScriptManagementModel model(rig.rest, true);
        QVERIFY(loaded(model));
        // The page index counts from 0 but is shown from 1, so index 0 of 3 pages reads 1/3.
        QCOMPARE(model.pagerText(), QStringLiteral("1/3"));
        QVERIFY(!model.canGoBack());
        QVERIFY(model.canGoForward());
        QCOMPARE(model.countText(), QStringLiteral("All Sources: 123"));
        model.setExchange(QStringLiteral("MCX"));
        // The subtitle and the name in the count line follow the chosen exchange at once, before
        // the new page has been loaded.
        QCOMPARE(model.subtitle(), QStringLiteral("MCX Feed"));
        QCOMPARE(model.countText(), QStringLiteral("MCX Feed: 123"));
        // Lets the load for the exchange finish before the page is replaced below, so that it is
        // not answered with the empty page.
        QVERIFY(loaded(model));

        rig.page = envelope(QJsonObject{{QStringLiteral("content"), QJsonArray()},
                                        {QStringLiteral("totalElements"), 0},
                                        {QStringLiteral("totalPages"), 0}});
        model.setStatus(QStringLiteral("INACTIVE"));
        QVERIFY(loaded(model));
        QCOMPARE(model.grid()->rowCount(), 0);
        // The server reports 0 pages here, and a literal display would read 1/0. The pager shows
        // at least one page and allows no step in either direction.
        QCOMPARE(model.pagerText(), QStringLiteral("1/1"));
        QVERIFY(!model.canGoBack());
        QVERIFY(!model.canGoForward());
        QVERIFY(!model.grid()->allTicked());
    }

    void failedLoadKeepsThePage()
    {
        ScriptsRig rig;
        ScriptManagementModel model(rig.rest, true);
        QVERIFY(loaded(model));
        // The HTTP status stays 200 and the envelope alone says that the load failed, so the model
        // has to look at both.
        rig.page = envelope(QJsonValue(), false, QStringLiteral("no"));
        model.setStatus(QStringLiteral("ACTIVE"));
        QVERIFY(loaded(model));
        // The rows and the total of the last good load stay, so a failure does not leave the user
        // with an empty grid.
        QCOMPARE(model.grid()->rowCount(), 3);
        QCOMPARE(model.totalElements(), 123);
    }

    void deactivateExpiredOnlyOnExpiredTabs()
    {
        ScriptsRig rig;
        ScriptManagementModel model(rig.rest, true);
        const QList<QPair<QString, QString>> tabs = ScriptManagementModel::statusTabs();
        QCOMPARE(tabs.size(), 6);
        QCOMPARE(tabs.at(4).second, QStringLiteral("EXPIRED (ACTIVE)"));
        // Each tab pairs the status value sent to the server with its label. The expectation is
        // derived from the label, so any tab whose label starts with EXPIRED must show the button
        // and the others must not.
        for (const auto &[status, label] : tabs) {
            model.setStatus(status);
            QCOMPARE(model.showsDeactivateExpired(), label.startsWith(QLatin1String("EXPIRED")));
        }
    }

    void newScriptExchange()
    {
        ScriptsRig rig;
        ScriptManagementModel model(rig.rest, true);
        // No event has been processed since construction, so the exchange list cannot have arrived
        // and the form falls back on NSE.
        QCOMPARE(model.newForm().exchange, QStringLiteral("NSE")); // before the list arrives
        QTRY_COMPARE(model.exchanges(), QStringList({QStringLiteral("NSE"), QStringLiteral("MCX")}));
        model.setExchange(QStringLiteral("MCX"));
        const ScriptForm form = model.newForm();
        // The exchange chosen as a filter becomes the form's exchange, although NSE comes first in
        // the list.
        QCOMPARE(form.exchange, QStringLiteral("MCX"));
        QCOMPARE(form.maxLot, QStringLiteral("10000"));
        QCOMPARE(form.maxQty, QStringLiteral("1000000"));
        QVERIFY(form.active);
    }

    // A limit that is zero or absent is replaced by a default, since the copy would otherwise
    // start with unusable limits. Row 12 has both kinds: min lot 0 becomes 1, max lot 0 becomes
    // 10000, the missing min qty becomes 1 and the missing max qty 1000000. The lot size of 100 is
    // a real value and is copied.
    void cloneDefaultsForZeroAndMissingLimits()
    {
        const Symbol crude = pageRows().at(1);
        const ScriptForm form = ScriptForm::cloneOf(crude);
        // The suffix is added to the stored symbol, which is empty here. The name is not used in
        // its place.
        QCOMPARE(form.tradingsymbol, QStringLiteral("_COPY"));
        QCOMPARE(form.exchange, QStringLiteral("MCX"));
        QCOMPARE(form.lotSize, QStringLiteral("100"));
        QCOMPARE(form.minLot, QStringLiteral("1"));
        QCOMPARE(form.maxLot, QStringLiteral("10000"));
        QCOMPARE(form.minQty, QStringLiteral("1"));
        QCOMPARE(form.maxQty, QStringLiteral("1000000"));
        // The copy starts active although the source script is inactive.
        QVERIFY(form.active);

        const ScriptForm nifty = ScriptForm::cloneOf(pageRows().at(0));
        QCOMPARE(nifty.tradingsymbol, QStringLiteral("NIFTY25DECFUT_COPY"));
        QCOMPARE(nifty.maxQty, QStringLiteral("10000"));
    }

    void cloneNeedsTheSelectedScriptOnThePage()
    {
        ScriptsRig rig;
        ScriptManagementModel model(rig.rest, true);
        // Before the first page has arrived nothing is selected, so there is no form to return.
        QVERIFY(!model.cloneForm());
        QVERIFY(loaded(model));
        QCOMPARE(model.cloneForm()->tradingsymbol, QStringLiteral("NIFTY25DECFUT_COPY"));
        // Selecting an id that is not on the page is allowed, but without its row there are no
        // values to copy.
        model.grid()->select(99);
        QVERIFY(!model.cloneForm());
    }

    // The setters do more than store: setSymbol turns the text into capitals, and setLotSize and
    // setMaxLot recompute maxQty, here 75 × 200 = 15000. The minQty and maxQty fields are assigned
    // directly and change nothing else.
    void createFormFollowsLotSizeAndMaxLot()
    {
        ScriptForm form = ScriptForm::fresh(QStringLiteral("NSE"));
        form.setSymbol(QStringLiteral("crudeoil"));
        QCOMPARE(form.tradingsymbol, QStringLiteral("CRUDEOIL"));
        form.setLotSize(QStringLiteral("75"));
        form.setMaxLot(QStringLiteral("200"));
        QCOMPARE(form.maxQty, QStringLiteral("15000"));
        form.maxQty = QStringLiteral("9999"); // typed over afterwards
        form.setLotSize(QStringLiteral("abc"));
        // A later change of the lot size overwrites the maxQty typed by hand. Text that is not a
        // number counts as 0, so the result is 0 and not 9999.
        QCOMPARE(form.maxQty, QStringLiteral("0"));
        form.minQty = QStringLiteral("2.5");
        const QJsonObject body = form.body();
        QCOMPARE(body.value(QLatin1String("lotSize")).toDouble(), 0.0);
        QCOMPARE(body.value(QLatin1String("minQty")).toDouble(), 2.5);
        QCOMPARE(body.value(QLatin1String("tradingsymbol")).toString(), QStringLiteral("CRUDEOIL"));
        // A new script has no id yet, so the body must not contain one. The size check below
        // catches any other field that slips in.
        QVERIFY(!body.contains(QLatin1String("id")));
        QCOMPARE(body.size(), 8);
    }

    void createFailureKeepsTheDialog()
    {
        ScriptsRig rig;
        rig.writeAnswer = {400, envelope(QJsonValue(), false, QStringLiteral("Symbol exists"))};
        ScriptManagementModel model(rig.rest, true);
        // Both outcomes are watched. The failure signal must come with the server's message, and
        // createDone must stay silent, so that a listener does not take the script as created.
        QSignalSpy done(&model, &ScriptManagementModel::createDone);
        QSignalSpy failed(&model, &ScriptManagementModel::failed);
        model.create(model.newForm());
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.constFirst().at(0).toString(), QStringLiteral("Creation Failed"));
        QCOMPARE(failed.constFirst().at(1).toString(), QStringLiteral("Symbol exists"));
        QCOMPARE(done.size(), 0);
    }

    // The status starts unset, which means no change. The first step gives Inactive, and from then
    // on the steps alternate between the two values without ever returning to unset.
    void bulkStatusCyclesWithoutReturning()
    {
        ScriptsRig rig;
        ScriptManagementModel model(rig.rest, true);
        QCOMPARE(model.bulkStatusText(), QStringLiteral("Set Status"));
        QVERIFY(!model.hasBulkChanges());
        const QStringList seen = {QStringLiteral("Inactive"), QStringLiteral("Active"), QStringLiteral("Inactive")};
        for (const QString &text : seen) {
            model.cycleBulkStatus();
            QCOMPARE(model.bulkStatusText(), text);
        }
    }

    void bulkBodyAndSet()
    {
        ScriptsRig rig;
        ScriptManagementModel model(rig.rest, true);
        QVERIFY(loaded(model));
        QSignalSpy noChanges(&model, &ScriptManagementModel::noChanges);
        QSignalSpy told(&model, &ScriptManagementModel::told);
        // The rows are ticked in the order 13, 11, while the expected body lists 11 before 13. The
        // ids follow the rows of the grid, not the order of ticking.
        model.grid()->setTicked(13, true);
        model.grid()->setTicked(11, true);
        // A zero is treated like an empty field. With two rows ticked but no field filled in and
        // no status chosen, applyBulk reports noChanges.
        model.setBulkField(2, QStringLiteral("0"));
        QCOMPARE(model.bulkFieldText(2), QString());
        model.applyBulk();
        QCOMPARE(noChanges.size(), 1);

        model.cycleBulkStatus();
        // The second step is needed to reach Active, since the cycle begins with Inactive.
        model.cycleBulkStatus();
        // Field 0 is the lot size and field 4 is max qty, as the expected body shows. Bulk fields
        // are cleaned like grid cells, so "1.2.5" becomes 1.25. Field 1 is filled and emptied
        // again, so it must be missing from the details instead of appearing as 0.
        model.setBulkField(0, QStringLiteral("25"));
        model.setBulkField(4, QStringLiteral("1.2.5"));
        model.setBulkField(1, QStringLiteral("3"));
        model.setBulkField(1, QString());
        const QJsonObject expected = QJsonDocument::fromJson(R"({"ids":[11,13],
            "details":{"active":true,"lotSize":25,"maxQty":1.25}})")
                                         .object();
        QCOMPARE(model.bulkBody(), expected);
        const int before = rig.loads();
        model.applyBulk();
        QVERIFY(told.wait(5000));
        QCOMPARE(told.constFirst().at(0).toString(), QStringLiteral("Bulk Update Successful"));
        // The server's answer has no message, so the model supplies this text itself.
        QCOMPARE(told.constFirst().at(1).toString(), QStringLiteral("Bulk update successful"));
        // Looking at the first PUT also proves that the earlier applyBulk, which had nothing to
        // change, sent no request.
        QCOMPARE(bodyOf(rig.calls("PUT").constFirst()), expected);
        QCOMPARE(rig.calls("PUT").constFirst().path(), QByteArray("/api/symbols/bulk"));
        // Success empties the bulk bar and the ticks, so a second press cannot repeat the update,
        // and then loads the page once more.
        QVERIFY(!model.hasBulkChanges());
        QVERIFY(model.grid()->tickedIds().isEmpty());
        QTRY_COMPARE(rig.loads(), before + 1);
    }

    void bulkDeleteSendsTheIds()
    {
        ScriptsRig rig;
        rig.writeAnswer = {200, envelope(QJsonValue(), true, QStringLiteral("2 removed"))};
        ScriptManagementModel model(rig.rest, true);
        QVERIFY(loaded(model));
        QSignalSpy told(&model, &ScriptManagementModel::told);
        model.grid()->setAllTicked(true);
        // Unticking one row after ticking all leaves 11 and 13, so the request must follow the
        // single ticks and not the state of the header.
        model.grid()->setTicked(12, false);
        model.deleteTicked();
        QVERIFY(told.wait(5000));
        // The server's own message is passed on in place of a standard text.
        QCOMPARE(told.constFirst().at(1).toString(), QStringLiteral("2 removed"));
        const LoopbackRequest del = rig.calls("DELETE").constFirst();
        QCOMPARE(del.path(), QByteArray("/api/symbols/bulk"));
        QCOMPARE(QJsonDocument::fromJson(del.body).array(), QJsonArray({11, 13}));
    }

    void removeClearsTheSelection()
    {
        ScriptsRig rig;
        ScriptManagementModel model(rig.rest, true);
        QVERIFY(loaded(model));
        model.grid()->select(12);
        const int before = rig.loads();
        model.removeSelected();
        QTRY_COMPARE(rig.loads(), before + 1);
        QCOMPARE(rig.calls("DELETE").constFirst().path(), QByteArray("/api/symbols/12"));
        QVERIFY(loaded(model));
        // The server still returns row 12, as the rig does not really delete. Since a new page
        // keeps an existing selection, ending on 11 proves that the removal cleared the selection
        // before the reload.
        QCOMPARE(model.grid()->selectedId(), std::optional<qint64>(11)); // the reload selects the first row
    }

    // Without the right to write, the refusal has to come from the models themselves and not from
    // the server. The test calls the writing actions one after another and then looks at what was
    // sent.
    void readerSendsNoWrites()
    {
        ScriptsRig rig;
        ScriptManagementModel model(rig.rest, false);
        QVERIFY(loaded(model));
        ScriptGridModel &grid = *model.grid();
        // The cell is not marked editable and beginEdit also refuses, so neither an item view nor
        // a direct call can open an editor.
        QVERIFY(!(grid.flags(grid.index(0, ScriptGridModel::LotColumn)) & Qt::ItemIsEditable));
        QVERIFY(!grid.beginEdit(0, ScriptField::LotSize));
        grid.toggleActive(0);
        grid.setAllTicked(true);
        model.cycleBulkStatus();
        model.applyBulk();
        model.deleteTicked();
        model.removeSelected();
        model.deactivateExpired();
        model.create(model.newForm());
        model.setStatus(QStringLiteral("ACTIVE")); // a read after the refused writes, to wait on
        QVERIFY(loaded(model));
        QTRY_COMPARE(rig.server.answeredCount(), rig.server.requestCount());
        // Goes through the server's full list of requests and not through calls(), so that no path
        // is left out of the check.
        for (const LoopbackRequest &r : rig.server.requests())
            QCOMPARE(r.method, QByteArray("GET"));
    }

    void deactivateExpiredTellsTheMessage()
    {
        ScriptsRig rig;
        ScriptManagementModel model(rig.rest, true);
        QSignalSpy told(&model, &ScriptManagementModel::told);
        // Called without waiting for the first page, since the action concerns no row or tick of
        // the grid.
        model.deactivateExpired();
        QVERIFY(told.wait(5000));
        QCOMPARE(told.constFirst().at(0).toString(), QStringLiteral("Deactivation Successful"));
        QCOMPARE(told.constFirst().at(1).toString(), QStringLiteral("All expired symbols have been deactivated."));
        QCOMPARE(rig.calls("POST").constFirst().path(), QByteArray("/api/symbols/deactivate-expired"));
    }
};

// Runs the tests with a QCoreApplication, so they need no display. The moc file is included below
// because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestScripts)
#include "tst_scripts.moc"

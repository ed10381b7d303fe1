// The positions view and its model against a loopback server: cells and totals revalued on quotes, the filter,
// the selection, closing one position (client and staff calls), bulk close with its report, and the widget's
// hint, context menu and confirmation.

#include "app/positions/positionsmodel.h"
#include "app/trading/feedstate.h"
#include "trading/positions/positionsdelegate.h"
#include "trading/positions/positionsview.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/selectallheader.h"
#include "ui/kit/theme.h"
#include "ui/kit/toast.h"

#include "tst_positionsfixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>

using VM = PositionsModel;

namespace {

// The sign of netQuantity gives the direction: 1 and 3 are long, 2 is short. Quantity times
// average price is 1,000, 1,000 and 200. The tokens differ, so a test can quote one position and
// leave the others alone.
const char *kThree = R"([
  {"id":1,"symbol":"RELIANCE","instrumentToken":11,"exchange":"NSE","productType":"NRML","netQuantity":10,"averagePrice":100},
  {"id":2,"symbol":"TCS","instrumentToken":12,"exchange":"NSE","productType":"MIS","netQuantity":-5,"averagePrice":200},
  {"id":3,"symbol":"RELCAP","instrumentToken":13,"exchange":"NSE","productType":"NRML","netQuantity":4,"averagePrice":50}
])";

// A body that is not a JSON object yields an empty object, so a comparison with the expected
// fields fails instead of the test stopping here.
QJsonObject bodyOf(const LoopbackRequest &r)
{
    return QJsonDocument::fromJson(r.body).object();
}

QString symbolOf(const QString &positionJson)
{
    return QJsonDocument::fromJson(positionJson.toUtf8()).object().value("symbol").toString();
}

// Does nothing unless QUORVEX_SCREENSHOTS names a folder, so ordinary runs write no files. It
// grabs the whole window of the widget, which brings overlays such as the toast into the picture.
// The folder has to exist, as saving a pixmap doesn't create one.
void shoot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QCoreApplication::processEvents(); // pending layout requests
    w->window()->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace

// Tests run at two levels against a new TradingFixture each time. Most build only the model with
// makeModel(), after the fixture has signed someone in and supplied positions, and read cells,
// toasts and recorded requests. The two tests that build a PositionsView use the model inside that
// view and leave vm unset. Quotes are fed through the fixture, so prices change only when a test
// says so.
class TestPositions : public QObject
{
    Q_OBJECT

    std::unique_ptr<TradingFixture> f;
    std::unique_ptr<VM> vm;
    // Watches vm's table for breaches of the model contract during a whole test, so it is attached
    // anew with each model and dropped before it.
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QSignalSpy> closed; ///< positionsClosed of the model: the view plays the closing sound on it

    // Call it after the fixture has signed in. The spy and the tester are connected before a test
    // can change anything, so no signal of the test is missed.
    void makeModel()
    {
        vm = std::make_unique<VM>(*f->rest, *f->store, *f->auth);
        closed = std::make_unique<QSignalSpy>(vm.get(), &VM::positionsClosed);
        tester = std::make_unique<QAbstractItemModelTester>(vm->table(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // The row is given by its id, the position's id as text, and not by its index. Tests therefore
    // don't depend on the sorting.
    QString cell(const QString &row, int column) const { return cellText(*vm->table(), row, column); }
    // The footer is the extra row after the data rows, at index dataRowCount(). When it is absent
    // a marker text is returned, so a table without a footer can be told from an empty footer
    // cell.
    QString footer(int column) const
    {
        const KitTableModel &m = *vm->table();
        return m.hasFooterRow() && m.rowCount() > m.dataRowCount() ? m.index(m.dataRowCount(), column).data().toString()
                                                                   : QStringLiteral("<no footer>");
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init() { f = std::make_unique<TradingFixture>(); }

    void cleanup()
    {
        // Reverse order of construction: the tester watches the model's table, and the model uses
        // the fixture's rest, store and auth.
        tester.reset();
        vm.reset();
        f.reset();
    }

    void cells_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QList<double>>("quote"); // ltp, bid, ask; empty: no quote
        QTest::addColumn<QStringList>("cells");   // SIDE, PRD, NET QTY, AVG PRICE, CUR PRICE, P&L, NET VALUE
        QTest::addColumn<int>("pnlTone");

        const int profit = int(KitTone::Profit), loss = int(KitTone::Loss), muted = int(KitTone::Muted);
        // A long position is valued at what it could be sold for: (104.5 - 100) x 10 = 45. The
        // current price column still shows the last price, 105. Net value is quantity times
        // average price, 1,000.
        QTest::newRow("long, exits at the bid")
            << R"({"id":1,"symbol":"RELIANCE","instrumentToken":11,"productType":"NRML","netQuantity":10,"averagePrice":100})"
            << QList<double>{105, 104.5, 105.5}
            << QStringList{"Buy", "NRML", "10.00", "100.00", "105.00", "+45.00", "1,000.00"} << profit;
        // A short position is bought back at the ask: (200 - 190.5) x 5 = 47.5. The quantity is
        // shown without its sign, as the side already says Sell. This record names its product
        // under "product" instead of "productType", and both have to work.
        QTest::newRow("short, exits at the ask")
            << R"({"id":1,"symbol":"TCS","instrumentToken":11,"product":"MIS","netQuantity":-5,"averagePrice":200})"
            << QList<double>{190, 189.5, 190.5}
            << QStringList{"Sell", "MIS", "5.00", "200.00", "190.00", "+47.50", "1,000.00"} << profit;
        // A bid of 0 counts as no bid, so the last price steps in: (990 - 1,000) x 2.5 = -25. A
        // record without a product shows a dash.
        QTest::newRow("long without bid: last price")
            << R"({"id":1,"symbol":"X","instrumentToken":11,"netQuantity":2.5,"averagePrice":1000})"
            << QList<double>{990, 0, 0} << QStringList{"Buy", "—", "2.50", "1,000.00", "990.00", "-25.00", "2,500.00"}
            << loss;
        // The "ltp" inside the position record must not be used as a price: with no quote, price
        // and P&L stay dashes. The net value needs no quote: 0.125 x 1,234,567 = 154,320.875,
        // rounded and grouped the Indian way. The quantity keeps its third decimal.
        QTest::newRow("no quote")
            << R"({"id":1,"symbol":"X","instrumentToken":11,"netQuantity":0.125,"averagePrice":1234567,"ltp":99})"
            << QList<double>{} << QStringList{"Buy", "—", "0.125", "12,34,567.00", "—", "—", "1,54,320.88"} << muted;
        // With a last price of 0 there is neither a current price nor a P&L, although an ask of 11
        // is there to close at. An average price of 0 is printed as 0.00, but the net value of
        // zero that follows from it is a dash.
        QTest::newRow("quote without last price")
            << R"({"id":1,"symbol":"X","instrumentToken":11,"netQuantity":-3,"averagePrice":0})"
            << QList<double>{0, 10, 11} << QStringList{"Sell", "—", "3.00", "0.00", "—", "—", "—"} << muted;
        // Zero takes the plus sign and the profit tone; only a position without a P&L is muted.
        QTest::newRow("break-even shows plus zero")
            << R"({"id":1,"symbol":"X","instrumentToken":11,"netQuantity":1000,"averagePrice":12.5})"
            << QList<double>{12.5, 0, 0} << QStringList{"Buy", "—", "1,000.00", "12.50", "12.50", "+0.00", "12,500.00"}
            << profit;
    }

    void cells()
    {
        QFETCH(QString, position);
        QFETCH(QList<double>, quote);
        QFETCH(QStringList, cells);
        QFETCH(int, pnlTone);
        QVERIFY(f->clientWithPositions(qPrintable(QStringLiteral("[") + position + QStringLiteral("]"))));
        makeModel();
        // An empty list means that the token is never quoted, which is not the same as a quote of
        // zeros.
        if (!quote.isEmpty())
            f->quote(11, quote[0], quote[1], quote[2]);
        const QStringList shown{cell("1", VM::SideColumn),         cell("1", VM::ProductColumn),
                                cell("1", VM::NetQuantityColumn),  cell("1", VM::AveragePriceColumn),
                                cell("1", VM::CurrentPriceColumn), cell("1", VM::PnlColumn),
                                cell("1", VM::NetValueColumn)};
        QCOMPARE(shown, cells);
        QCOMPARE(int(cellTone(*vm->table(), "1", VM::PnlColumn)), pnlTone);
        QCOMPARE(cellText(*vm->table(), "1", VM::ScriptColumn), symbolOf(position));
    }

    void quotesUpdateOnlyTheCellsThatMove()
    {
        QVERIFY(f->clientWithPositions(kThree));
        makeModel();
        // Both tokens are quoted before the spies exist, so the first pricing of the rows is not
        // counted below.
        f->quote(11, 110);
        f->quote(12, 190);
        QSignalSpy changes(vm->table(), &QAbstractItemModel::dataChanged);
        QSignalSpy resets(vm->table(), &QAbstractItemModel::modelReset);
        f->quote(11, 111); // RELIANCE moves: its price and P&L, and the footer's P&L total
        QCOMPARE(resets.count(), 0);
        QSet<QPair<int, int>> touched;
        // Each dataChanged covers a rectangle of cells. Spreading the rectangles into a set of
        // single cells makes the check independent of how the model groups its signals, while one
        // cell too many still fails it.
        for (const QList<QVariant> &c : changes) {
            const QModelIndex a = c.at(0).toModelIndex(), b = c.at(1).toModelIndex();
            for (int r = a.row(); r <= b.row(); ++r)
                for (int col = a.column(); col <= b.column(); ++col)
                    touched.insert({r, col});
        }
        const int reliance = vm->table()->rowOf("1");
        // The index after the last data row is the footer row. Its P&L total must change along
        // with RELIANCE, while the TCS row must not appear in the set at all.
        const int totals = vm->table()->dataRowCount();
        const QSet<QPair<int, int>> expected{
            {reliance, VM::CurrentPriceColumn}, {reliance, VM::PnlColumn}, {totals, VM::PnlColumn}};
        QCOMPARE(touched, expected);
        QCOMPARE(cell("1", VM::PnlColumn), QStringLiteral("+110.00"));
    }

    void pnlDimmedWhilePricedFromAStaleQuote_data()
    {
        QTest::addColumn<int>("ageMs");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("stale");
        // The two ages lie just below and just above 10 seconds. In the third case the quote is
        // only a second old, so the lost channel alone must make it stale.
        QTest::newRow("9.9 s: fresh") << 9900 << false << false;
        QTest::newRow("10.1 s: stale") << 10100 << false << true;
        QTest::newRow("channel down: every P&L dimmed") << 1000 << true << true;
    }
    void pnlDimmedWhilePricedFromAStaleQuote()
    {
        QFETCH(int, ageMs);
        QFETCH(bool, offline);
        QFETCH(bool, stale);
        QVERIFY(f->clientWithPositions(kThree));
        makeModel();
        // The fixture's clock is moved by hand, so the test covers ten seconds of ageing without
        // waiting for them.
        const QDateTime start = f->clock.at;
        // RELIANCE is quoted now and then goes quiet; TCS keeps being quoted; RELCAP has no quote (nothing shown).
        f->quotes->ingest(QJsonObject{{"token", 11}, {"ltp", 110}});
        f->quotes->ingest(QJsonObject{{"token", 12}, {"ltp", 190}});
        // An ingested quote reaches the table a little later, so the cell is polled. (110 - 100) x
        // 10 = 100.
        QTRY_COMPARE(cell("1", VM::PnlColumn), QStringLiteral("+100.00"));
        f->clock.at = start.addMSecs(ageMs);
        // TCS is quoted again after the clock has moved, so its quote is fresh while that of
        // RELIANCE has aged by ageMs. Waiting for (200 - 191) x 5 = 45 makes sure the quote has
        // been taken in before staleness is judged.
        f->quotes->ingest(QJsonObject{{"token", 12}, {"ltp", 191}});
        QTRY_COMPARE(cell("2", VM::PnlColumn), QStringLiteral("+45.00"));
        FeedState &feed = f->quotes->feedState();
        if (offline)
            Q_EMIT f->live->wsDisconnected();
        // Judges the quotes against the moved clock now, so that the checks below can follow
        // directly.
        feed.evaluate();

        const KitTableModel &table = *vm->table();
        auto staleAt = [&](const QString &row, int column) {
            return table.index(table.rowOf(row), column).data(VM::StaleRole).toBool();
        };
        QCOMPARE(staleAt("1", VM::PnlColumn), stale);
        // The delegate dims the figures priced from the quote, not the position's own.
        auto dimmed = [&](const QString &row, int column) {
            return PositionsDelegate::isStaleFigure(table.index(table.rowOf(row), column));
        };
        QCOMPARE(dimmed("1", VM::PnlColumn), stale);
        QCOMPARE(dimmed("1", VM::CurrentPriceColumn), stale);
        QCOMPARE(dimmed("1", VM::AveragePriceColumn), false);
        QCOMPARE(dimmed("1", VM::NetValueColumn), false);
        // TCS has a fresh quote, so only the lost channel can make it stale.
        QCOMPARE(staleAt("2", VM::PnlColumn), offline);
        QCOMPARE(staleAt("3", VM::PnlColumn), false); // "—": nothing priced
        // One stale position is enough to mark the total, both in the footer row and in
        // totalPnlStale().
        QCOMPARE(table.index(table.dataRowCount(), VM::PnlColumn).data(VM::StaleRole).toBool(), stale);
        QCOMPARE(vm->totalPnlStale(), stale);
        // The last part shows recovery by a new quote, which needs the channel to be up.
        if (offline)
            return;
        // A new quote makes the position live again.
        f->quotes->ingest(QJsonObject{{"token", 11}, {"ltp", 111}});
        QTRY_COMPARE(cell("1", VM::PnlColumn), QStringLiteral("+110.00"));
        QCOMPARE(staleAt("1", VM::PnlColumn), false);
        QCOMPARE(vm->totalPnlStale(), false);
    }

    void totals_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("value");
        // RELIANCE +100 (110 - 100) x 10, TCS +50 (200 - 190) x 5, RELCAP without any price adds nothing
        QTest::newRow("no filter") << QString() << QStringList{"1", "2", "3"} << QStringLiteral("19.00")
                                   << QStringLiteral("2,200.00");
        // Without TCS the sums are 10 + 4 = 14 and 1,000 + 200 = 1,200.
        QTest::newRow("lower case finds upper case")
            << QStringLiteral("rel") << QStringList{"1", "3"} << QStringLiteral("14.00") << QStringLiteral("1,200.00");
        QTest::newRow("one row") << QStringLiteral("TcS") << QStringList{"2"} << QStringLiteral("5.00")
                                 << QStringLiteral("1,000.00");
        // With no row left the footer row goes too, instead of showing zeros.
        QTest::newRow("nothing") << QStringLiteral("ZZZ") << QStringList{} << QStringLiteral("<no footer>")
                                 << QStringLiteral("<no footer>");
    }

    void totals()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        QFETCH(QString, quantity);
        QFETCH(QString, value);
        // RELINFRA has a net quantity of 0 and is not an open position. It would match the filter
        // "rel", so its absence from the rows there shows that it is left out before filtering;
        // the open count likewise stays at 3.
        QVERIFY(f->clientWithPositions(R"([
          {"id":1,"symbol":"RELIANCE","instrumentToken":11,"netQuantity":10,"averagePrice":100},
          {"id":2,"symbol":"TCS","instrumentToken":12,"netQuantity":-5,"averagePrice":200},
          {"id":3,"symbol":"RELCAP","instrumentToken":13,"netQuantity":4,"averagePrice":50},
          {"id":4,"symbol":"RELINFRA","instrumentToken":14,"netQuantity":0,"averagePrice":10}])"));
        makeModel();
        f->quote(11, 110);
        f->quote(12, 190);
        vm->setFilter(filter);
        QStringList shown;
        for (int r = 0; r < vm->table()->dataRowCount(); ++r)
            shown << vm->table()->rowId(r);
        QCOMPARE(shown, rows);
        QCOMPARE(footer(VM::NetQuantityColumn), quantity);
        QCOMPARE(footer(VM::NetValueColumn), value);
        if (!rows.isEmpty()) {
            QCOMPARE(footer(VM::ScriptColumn), QStringLiteral("Total Positions"));
            QCOMPARE(footer(VM::PnlColumn), QStringLiteral("+150.00")); // always all open positions
        }
        // The count and the total above the table ignore the filter: 3 positions and 100 + 50 =
        // 150, even when no row is shown.
        QCOMPARE(vm->openCountText(), QStringLiteral("Open Positions: 3"));
        QCOMPARE(vm->totalPnlText(), QStringLiteral("+₹150.00"));
    }

    void subtitleAndAccount_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("client") << QStringLiteral("client") << QStringLiteral("101")
                                << QStringLiteral("Your Active Market Positions");
        QTest::newRow("staff with a client")
            << QStringLiteral("staff") << QStringLiteral("7") << QStringLiteral("Positions for client #7");
        QTest::newRow("staff without a client")
            << QStringLiteral("nobody") << QString() << QStringLiteral("Position Monitoring");
    }

    void subtitleAndAccount()
    {
        QFETCH(QString, who);
        QFETCH(QString, account);
        QFETCH(QString, subtitle);
        if (who == QLatin1String("client"))
            QVERIFY(f->clientWithPositions("[]"));
        else if (who == QLatin1String("staff"))
            QVERIFY(f->dealerWithClientSeven("[]"));
        else
            QVERIFY(f->signIn(QStringLiteral("ROLE_DEALER"), 3, QStringLiteral("dealer1")));
        // The view creates its own model from the same rest, store and auth, so makeModel() is not
        // called. The account is decided by who signed in and, for staff, by whether a client has
        // been chosen.
        PositionsView view(*f->rest, *f->store, *f->auth, f->sounds);
        view.resize(1300, 320);
        view.show();
        QCOMPARE(view.viewModel()->account(), account);
        // The panel shows subtitles in capitals, so the readable text of the data row is converted
        // before comparing.
        QCOMPARE(view.panel()->subtitle(), subtitle.toUpper());
        QCOMPARE(view.panel()->title(), QStringLiteral("Net Deals / Positions"));
        const bool hint = account.isEmpty();
        // The stack must show something other than the table exactly when there is no account. The
        // hint's text is checked in all three cases, because the label exists even while another
        // page is in front.
        QCOMPARE(view.findChild<QStackedWidget *>("positionsStack")->currentWidget() != view.table(), hint);
        QCOMPARE(view.hintLabel()->text(), QStringLiteral("Double-click a client in the Navigator to view positions"));
        if (hint)
            shoot(&view, QStringLiteral("positions-hint"));
    }

    void headerBoxSelectsShownRowsWithIds()
    {
        // The second record has no id, and a selection is a set of ids, so that row can be shown
        // but not selected.
        QVERIFY(f->clientWithPositions(R"([
          {"id":1,"symbol":"RELIANCE","instrumentToken":11,"netQuantity":10,"averagePrice":100},
          {"symbol":"NOID","instrumentToken":12,"netQuantity":1,"averagePrice":10},
          {"id":3,"symbol":"RELCAP","instrumentToken":13,"netQuantity":4,"averagePrice":50},
          {"id":4,"symbol":"TCS","instrumentToken":14,"netQuantity":2,"averagePrice":10}])"));
        makeModel();
        vm->setFilter(QStringLiteral("rel"));
        QCOMPARE(vm->headerBox(), VM::HeaderBox::Unchecked);
        // Under a filter the header box acts on the shown rows only: "rel" leaves 1 and 3, and TCS
        // stays unselected.
        vm->toggleAll();
        QCOMPARE(vm->selection(), (QSet<qint64>{1, 3}));
        QCOMPARE(vm->headerBox(), VM::HeaderBox::Checked);
        QCOMPARE(cell("1", VM::SelectColumn), VM::selectedMark.toString());
        QCOMPARE(vm->closeSelectedText(), QStringLiteral("Close Selected (2)"));
        vm->toggleAll(); // all selected: clears
        QVERIFY(vm->selection().isEmpty());

        vm->setFilter(QString());
        vm->toggleSelected(4);
        // One of the three selectable rows is ticked, hence Partial. Toggling from Partial
        // completes the selection; it clears only when all selectable rows are already ticked.
        QCOMPARE(vm->headerBox(), VM::HeaderBox::Partial);
        vm->toggleAll(); // the row without id cannot be selected
        QCOMPARE(vm->selection(), (QSet<qint64>{1, 3, 4}));
        // Checked although the row without an id is not ticked: it doesn't count towards "all".
        // Its box is drawn muted, and the table knows the row as "#1".
        QCOMPARE(vm->headerBox(), VM::HeaderBox::Checked);
        QCOMPARE(int(cellTone(*vm->table(), "#1", VM::SelectColumn)), int(KitTone::Muted));

        // a position that goes away leaves the selection
        f->store->handlePositionsMessage(jsonOf(R"({"id":3,"symbol":"RELCAP","netQuantity":0,"status":"CLOSED"})"));
        QCOMPARE(vm->selection(), (QSet<qint64>{1, 4}));
    }

    void clientClosesOnePosition()
    {
        QVERIFY(f->clientWithPositions(kThree));
        makeModel();
        f->answer("/trader/positions/2/close", R"({"id":90,"status":"FILLED"})");
        vm->toggleSelected(2);
        // The list has already been loaded by now, so the reload is measured against this number
        // and not against zero.
        const int loadsBefore = int(f->requestsTo("/trader/positions/open").size());
        QSignalSpy toasts(vm.get(), &VM::toastRequested);
        vm->closePosition(2);
        // Checked right after the call, before any reply can arrive: the closing state and the
        // muted row are set when the request starts, not when it ends.
        QVERIFY(vm->isClosing());
        QVERIFY(vm->isRowClosing(2));
        QCOMPARE(vm->table()->index(vm->table()->rowOf("2"), 0).data(KitTableModel::RowStyleRole).toInt(),
                 int(KitRowStyle::Muted));
        QVERIFY(toasts.wait(10000));
        // The toast signal carries the text and a success flag.
        QCOMPARE(toasts.first(), (QList<QVariant>{QStringLiteral("Closed TCS successfully"), true}));
        QCOMPARE(closed->size(), 1);
        QVERIFY(!vm->isClosing());
        QVERIFY(vm->selection().isEmpty());
        const QList<LoopbackRequest> sent = f->requestsTo("/trader/positions/2/close");
        QCOMPARE(sent.size(), 1);
        // A client sends the size to close as a positive number, 5 for a net quantity of -5, and
        // no side, since the path already names the position.
        QCOMPARE(bodyOf(sent.first()), (QJsonObject{{"type", "MARKET"}, {"quantity", 5}}));
        // Exactly one further load of the open positions follows a successful close. It may reach
        // the server after the toast, so the count is polled.
        QTRY_COMPARE(int(f->requestsTo("/trader/positions/open").size()), loadsBefore + 1);
    }

    void closeFailureTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // The toast text is taken from "message" if the reply has one, from "error" in the second
        // case, and otherwise built from the symbol. The last case has HTTP status 200 and is
        // still a failure, because the body says success is false.
        QTest::newRow("server message") << 422 << QByteArray(R"({"success":false,"message":"Market is closed"})")
                                        << QStringLiteral("Market is closed");
        QTest::newRow("error member") << 500 << QByteArray(R"({"error":"Internal Server Error"})")
                                      << QStringLiteral("Internal Server Error");
        QTest::newRow("refused in a 2xx envelope")
            << 200 << QByteArray(R"({"success":false,"data":null})") << QStringLiteral("Failed to close TCS");
    }

    void closeFailureTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QVERIFY(f->clientWithPositions(kThree));
        makeModel();
        f->answerRaw("/trader/positions/2/close", body, status);
        const int loadsBefore = int(f->requestsTo("/trader/positions/open").size());
        QSignalSpy toasts(vm.get(), &VM::toastRequested);
        // Qt Test records a failure if an announced message never comes, so this also requires the
        // warning to be logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Close failed:")));
        vm->closePosition(2);
        QVERIFY(toasts.wait(10000));
        QCOMPARE(toasts.first(), (QList<QVariant>{text, false}));
        // Nothing was closed, so the signal behind the closing sound must stay silent, and the
        // list is not loaded again.
        QCOMPARE(closed->size(), 0);
        QVERIFY(!vm->isClosing());
        QCOMPARE(int(f->requestsTo("/trader/positions/open").size()), loadsBefore);
    }

    void staffClosesWithTheOppositeOrder_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QJsonObject>("expected");
        // The id is cast because Qt Test requires the type of a value to match the declared column
        // type exactly; a plain int would be rejected.
        QTest::newRow("long: sell") << qint64(1)
                                    << QJsonObject{{"clientId", 7},     {"symbol", "RELIANCE"},  {"side", "SELL"},
                                                   {"quantity", 10},    {"orderType", "MARKET"}, {"price", 0},
                                                   {"exchange", "NSE"}, {"productType", "NRML"}, {"positionId", 1}};
        // This record has neither an exchange nor a product, so the order falls back to NSE and
        // NRML. Closing -1.5 means buying 1.5.
        QTest::newRow("short: buy, defaults")
            << qint64(2) << QJsonObject{{"clientId", 7},     {"symbol", "GOLD26DECFUT"}, {"side", "BUY"},
                                        {"quantity", 1.5},   {"orderType", "MARKET"},    {"price", 0},
                                        {"exchange", "NSE"}, {"productType", "NRML"},    {"positionId", 2}};
    }

    void staffClosesWithTheOppositeOrder()
    {
        QFETCH(qint64, id);
        QFETCH(QJsonObject, expected);
        QVERIFY(f->dealerWithClientSeven(R"([
          {"id":1,"symbol":"RELIANCE","instrumentToken":11,"exchange":"NSE","productType":"NRML","netQuantity":10,"averagePrice":100},
          {"id":2,"symbol":"GOLD26DECFUT","instrumentToken":12,"netQuantity":-1.5,"averagePrice":200}])"));
        makeModel();
        f->answer("/orders/place", R"({"id":91,"status":"FILLED"})");
        QSignalSpy toasts(vm.get(), &VM::toastRequested);
        // The same call as for a client, but a dealer's close goes out as an ordinary market order
        // on /orders/place, in the client's name and tied to the position by positionId.
        vm->closePosition(id);
        QVERIFY(toasts.wait(10000));
        QCOMPARE(toasts.first().at(1).toBool(), true);
        const QList<LoopbackRequest> sent = f->requestsTo("/orders/place");
        QCOMPARE(sent.size(), 1);
        QJsonObject body = bodyOf(sent.first());
        // The request id can't be predicted, so it only has to be non-empty. take() also removes
        // it from the body, which lets the remaining fields be compared as a whole, with no extra
        // ones allowed.
        QVERIFY(!body.take("clientRequestId").toString().isEmpty());
        QCOMPARE(body, expected);
        QVERIFY(f->requestsTo("/trader/positions/1/close").isEmpty());
    }

    void bulkClose_data()
    {
        QTest::addColumn<QList<int>>("failing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("reloads");
        // Success means that no close failed. A reload is due as soon as one position was closed,
        // so a mixed result is reported as an error and still reloads. The texts also cover the
        // singular, "1 position".
        QTest::newRow("all closed") << QList<int>{} << QStringLiteral("Closed 3 positions") << true << true;
        QTest::newRow("one of three fails")
            << QList<int>{2} << QStringLiteral("Closed 2 positions, 1 failed") << false << true;
        QTest::newRow("one closed") << QList<int>{1, 2} << QStringLiteral("Closed 1 position, 2 failed") << false
                                    << true;
        QTest::newRow("all fail") << QList<int>{1, 2, 3} << QStringLiteral("Failed to close 3 positions") << false
                                  << false;
    }

    void bulkClose()
    {
        QFETCH(QList<int>, failing);
        QFETCH(QString, text);
        QFETCH(bool, success);
        QFETCH(bool, reloads);
        QVERIFY(f->clientWithPositions(kThree));
        makeModel();
        for (int id : {1, 2, 3}) {
            const QByteArray path = "/trader/positions/" + QByteArray::number(id) + "/close";
            if (failing.contains(id))
                f->answerRaw(path, R"({"success":false,"message":"Rejected"})", 422, 50);
            else
                f->answer(path, R"({"status":"FILLED"})", 200, 20 * id);
        }
        // No filter is set and nothing is ticked, so this selects all three positions, the number
        // named in the question.
        vm->toggleAll();
        QCOMPARE(vm->bulkCloseMessage(),
                 QStringLiteral("Are you sure you want to close 3 selected positions at market price?"));
        const int loadsBefore = int(f->requestsTo("/trader/positions/open").size());
        QSignalSpy toasts(vm.get(), &VM::toastRequested);
        // One announced message covers one warning, so it is repeated for each position set to
        // fail.
        for (int i = 0; i < failing.size(); ++i)
            QTest::ignoreMessage(QtWarningMsg, "Close failed: Rejected");
        vm->bulkClose();
        QVERIFY(vm->isClosing());
        // Positions in a bulk close are all marked as closing from the start, not one after
        // another.
        QVERIFY(vm->isRowClosing(1) && vm->isRowClosing(3));
        QVERIFY(toasts.wait(10000));
        QCOMPARE(toasts.size(), 1); // one report when all have answered
        QCOMPARE(toasts.first(), (QList<QVariant>{text, success}));
        for (int id : {1, 2, 3})
            QCOMPARE(f->requestsTo("/trader/positions/" + QByteArray::number(id) + "/close").size(), 1);
        QVERIFY(!vm->isClosing());
        QVERIFY(vm->selection().isEmpty());
        // One signal for the whole batch, however many were closed, and none when all failed. With
        // position 2 failing, two closes still give a single signal.
        QCOMPARE(closed->size(), reloads ? 1 : 0);
        if (reloads)
            QTRY_COMPARE(int(f->requestsTo("/trader/positions/open").size()), loadsBefore + 1);
        else
            QCOMPARE(int(f->requestsTo("/trader/positions/open").size()), loadsBefore);
    }

    void viewDrivesClosing()
    {
        QVERIFY(f->clientWithPositions(kThree));
        // The window lives on the stack and owns the view, so both are gone before cleanup()
        // releases the fixture they use.
        QWidget window;
        window.resize(1300, 320);
        auto *view = new PositionsView(*f->rest, *f->store, *f->auth, f->sounds, &window, 3500);
        view->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        f->quote(11, 104.35, 104.3, 104.4);
        f->quote(12, 193.1, 193.05, 193.15);
        f->quote(13, 49.2, 49.15, 49.25);
        QCOMPARE(view->panel()->subtitle(), QStringLiteral("YOUR ACTIVE MARKET POSITIONS"));
        QCOMPARE(view->findChild<QLabel *>("openPositionsLabel")->text(), QStringLiteral("Open Positions: 3"));
        // The label holds rich text, in which an ampersand is written as &amp;.
        QVERIFY(view->findChild<QLabel *>("totalPnlLabel")->text().startsWith(QStringLiteral("TOTAL P&amp;L: ")));
        auto *closeSelected = view->findChild<KitButton *>("closeSelectedButton");
        // isHidden() tells whether the button itself was hidden, whatever its parents do. With
        // nothing selected there is nothing to close.
        QVERIFY(closeSelected->isHidden());
        shoot(view, QStringLiteral("positions-live"));

        // the row's tick box and the header box
        const QRect box = view->table()->visualRect(view->viewModel()->table()->index(0, VM::SelectColumn));
        QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(view->viewModel()->selection(), (QSet<qint64>{1}));
        QVERIFY(!closeSelected->isHidden());
        QCOMPARE(closeSelected->text(), QStringLiteral("Close Selected (1)"));
        // With one of three rows ticked the header box is partial, so this click selects the rest.
        QTest::mouseClick(view->header()->viewport(), Qt::LeftButton, {}, view->header()->boxRect().center());
        QCOMPARE(view->viewModel()->selection(), (QSet<qint64>{1, 2, 3}));

        // the context menu of a selected row
        view->openContextMenu(QStringLiteral("2"), QPoint(300, 150));
        QVERIFY(view->contextMenu()->isOpen());
        QStringList labels;
        for (const ContextMenuEntry &e : view->contextMenu()->shownEntries())
            labels << (e.separator ? QStringLiteral("---") : e.label);
        QCOMPARE(labels,
                 (QStringList{QStringLiteral("Close Position (Market): TCS"), QStringLiteral("---"),
                              QStringLiteral("Deselect")}));
        QVERIFY(view->contextMenu()->shownEntries().first().danger);
        view->contextMenu()->closeMenu();

        // bulk confirmation
        f->answer("/trader/positions/1/close", "{}", 200, 100);
        f->answer("/trader/positions/2/close", "{}", 200, 100);
        // Two closes succeed and one is refused, so the result is the mixed report: an error toast
        // that still names the two closed positions.
        f->answerRaw("/trader/positions/3/close", R"({"success":false,"message":"Rejected"})", 422, 100);
        QTest::mouseClick(closeSelected, Qt::LeftButton);
        ConfirmDialog *confirm = view->confirmDialog();
        // The dialog must have settled before its button is clicked. Its question is the text the
        // model supplies in bulkCloseMessage().
        QTRY_VERIFY(confirm->isSettled());
        QCOMPARE(confirm->title(), QStringLiteral("Bulk Close Positions?"));
        QCOMPARE(confirm->message(),
                 QStringLiteral("Are you sure you want to close 3 selected positions at market price?"));
        QCOMPARE(confirm->severity(), ConfirmDialog::Severity::Danger);
        shoot(view, QStringLiteral("positions-bulk-confirm"));
        QTest::ignoreMessage(QtWarningMsg, "Close failed: Rejected");
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        // Confirming starts the batch at once, and the button stays disabled while it runs, so it
        // can't be started twice.
        QVERIFY(view->viewModel()->isClosing());
        QVERIFY(!closeSelected->isEnabled());
        QTRY_VERIFY(view->toast()->isShown());
        QCOMPARE(view->toast()->heading(), QStringLiteral("Error"));
        QCOMPARE(view->toast()->message(), QStringLiteral("Closed 2 positions, 1 failed"));
        // Two positions were closed, but the sound is played once, because the model reports a
        // batch with one signal.
        QCOMPARE(f->sounds.played.count(QStringLiteral("position_close")), 1); // the view plays what its model reported
        QTRY_VERIFY(!confirm->isVisible());
        shoot(view, QStringLiteral("positions-toast"));
        // The finished batch has cleared the selection, so the button disappears again, even
        // though one position is still open.
        QVERIFY(closeSelected->isHidden());
    }
};

QTEST_MAIN(TestPositions)
#include "tst_positions.moc"

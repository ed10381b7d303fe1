// The orders view and its model against a loopback server: which orders are listed and how, the action buttons
// by status and role, the loading rules (account change, refresh, timer, live messages), cancel and accept with
// their errors, and the widget's buttons and confirmations.

#include "app/orders/ordersmodel.h"
#include "trading/orders/ordersview.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/theme.h"
#include "ui/kit/toast.h"

#include "tst_positionsfixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrlQuery>

using VM = OrdersModel;

namespace {

// The newest order is second in the array and has neither the highest nor the lowest id, so
// neither array order nor id order can pass for sorting by time. Order 43 is cancelled and must be
// left out. Order 44 is partly filled: it is listed but offers no actions.
const char *kOrders = R"([
  {"id":41,"orderId":"41","symbol":"HDFCBANK","instrumentToken":21,"side":"BUY","type":"LIMIT","productType":"NRML",
   "quantity":40,"price":981.65,"status":"OPEN","createdAt":"2026-03-10T09:40:00"},
  {"id":42,"orderId":"42","symbol":"RELIANCE","instrumentToken":22,"side":"SELL","type":"SL","productType":"NRML",
   "quantity":50,"price":1475.45,"triggerPrice":1478.55,"status":"TRIGGER_PENDING","createdAt":"2026-03-10T11:00:00.250"},
  {"id":43,"orderId":"43","symbol":"SBIN","side":"BUY","type":"LIMIT","productType":"MIS","quantity":100,
   "price":935.75,"status":"CANCELLED","createdAt":"2026-03-09T10:30:00"},
  {"id":44,"orderId":"44","symbol":"INFY","side":"BUY","type":"LIMIT","productType":"MIS","quantity":10,
   "price":1500,"status":"PARTIALLY_FILLED","createdAt":"2026-03-08T10:30:00"}
])";

// Does nothing unless the screenshot variable is set. It grabs the whole window and not just the
// widget, so that dialogs and toasts lying over the view are in the picture.
void shoot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QCoreApplication::processEvents(); // pending layout requests
    w->window()->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

/// The query of the last request that carried one (the store loads the same lists without).
QString queryValue(const QList<LoopbackRequest> &requests, const QString &name)
{
    // Walks back from the latest request and skips those without a query. If none has one, the
    // result is empty and the caller's comparison fails. Full decoding turns an escaped colon in a
    // date back into a plain one.
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        if (!it->query().isEmpty())
            return QUrlQuery(QString::fromUtf8(it->query())).queryItemValue(name, QUrl::FullyDecoded);
    }
    return QString();
}

} // namespace

// Each test sets the fixture's answers first and then builds the model, because the model starts
// loading in its constructor. Tests of the view let OrdersView make its own model instead.
class TestOrders : public QObject
{
    Q_OBJECT

    std::unique_ptr<TradingFixture> f;
    // Built on the fixture's rest client, store, auth, live connection and clock, so it must be
    // destroyed before the fixture.
    std::unique_ptr<VM> vm;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // With the default of 60000 ms the refresh timer stays out of the way of tests that count
    // requests. Tests of the timer pass a short interval.
    void makeModel(int refreshMs = 60000, int afterMessageMs = 30)
    {
        vm = std::make_unique<VM>(*f->rest, *f->store, *f->auth, *f->live, f->clock, refreshMs, afterMessageMs);
        // Attached right after construction, before the first answer can arrive, so that the row
        // changes of that load are checked too. In this mode a broken model rule is reported as a
        // test failure.
        tester = std::make_unique<QAbstractItemModelTester>(vm->table(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    // Looks at both flags, because a first load raises loading while a Refresh load raises
    // refreshing. Silent loads are waited for by their requests or rows instead. Returns false
    // after ten seconds.
    bool waitLoaded()
    {
        return QTest::qWaitFor([this] { return !vm->loading() && !vm->refreshing(); }, 10000);
    }
    // Ids in the order the table shows them, after filtering and sorting, so one comparison covers
    // all three: selection, filter and order.
    QStringList rowIds() const
    {
        QStringList ids;
        for (int r = 0; r < vm->table()->dataRowCount(); ++r)
            ids << vm->table()->rowId(r);
        return ids;
    }
    QString cell(const QString &row, int column) const { return cellText(*vm->table(), row, column); }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }
    void init() { f = std::make_unique<TradingFixture>(); }
    void cleanup()
    {
        // Reverse order of creation: the tester watches the model's table, and the model uses the
        // fixture.
        tester.reset();
        vm.reset();
        f.reset();
    }

    void actionsByStatusAndRole_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("client");
        QTest::addColumn<int>("actions");
        // Actions are bit flags, so the expected sets are built with a bitwise or and compared as
        // one number.
        const int mc = VM::ModifyAction | VM::CancelAction;
        const int amc = VM::AcceptAction | mc;
        QTest::newRow("pending, client") << QStringLiteral("PENDING") << true << mc;
        QTest::newRow("pending, staff") << QStringLiteral("PENDING") << false << amc;
        // The status is matched without regard to case.
        QTest::newRow("open in lower case, staff") << QStringLiteral("open") << false << amc;
        QTest::newRow("trigger pending, client") << QStringLiteral("TRIGGER_PENDING") << true << mc;
        QTest::newRow("placed") << QStringLiteral("PLACED") << false << 0;
        // Such an order still appears in the list, but it can be neither modified, cancelled nor
        // accepted.
        QTest::newRow("partially filled") << QStringLiteral("PARTIALLY_FILLED") << false << 0;
        QTest::newRow("filled") << QStringLiteral("FILLED") << false << 0;
    }

    void actionsByStatusAndRole()
    {
        QFETCH(QString, status);
        QFETCH(bool, client);
        QFETCH(int, actions);
        QCOMPARE(int(VM::actionsFor(status, client)), actions);
    }

    void answerShapes_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("count");
        QTest::newRow("page in data") << QStringLiteral("{\"data\":{\"content\":[{\"id\":1},{\"id\":2}]}}") << 2;
        QTest::newRow("page at the top") << QStringLiteral("{\"content\":[{\"id\":1}]}") << 1;
        QTest::newRow("list in data") << QStringLiteral(
                                             "{\"success\":true,\"data\":[{\"id\":1},{\"id\":2},{\"id\":3}]}")
                                      << 3;
        QTest::newRow("bare list") << QStringLiteral("[{\"id\":1}]") << 1;
        // Here content is an object where a list is expected. That counts as no orders and not as
        // an error.
        QTest::newRow("page without list") << QStringLiteral("{\"data\":{\"content\":{}}}") << 0;
        QTest::newRow("text") << QStringLiteral("{\"data\":\"none\"}") << 0;
    }

    void answerShapes()
    {
        QFETCH(QString, body);
        QFETCH(int, count);
        QCOMPARE(int(VM::ordersFromAnswer(jsonOf(qPrintable(body))).size()), count);
    }

    void listedWorkingOrdersNewestFirst()
    {
        // The account and the answer have to be in place before makeModel(), whose constructor
        // sends the first request.
        QVERIFY(f->clientWithPositions("[]"));
        f->answer("/trader/orders", kOrders);
        makeModel();
        QVERIFY(vm->loading());
        QVERIFY(waitLoaded());
        // By creation time, newest first: 42 on 10 March at 11:00, 41 on the same day at 09:40,
        // then 44 on 8 March. Order 43 is dropped because it is cancelled.
        QCOMPARE(rowIds(), (QStringList{"42", "41", "44"}));
        // The total includes the partly filled order, which is counted once more by itself in the
        // next text.
        QCOMPARE(vm->footerText(), QStringLiteral("Total Pending: 3"));
        QCOMPARE(vm->partiallyFilledText(), QStringLiteral("PARTIALLY FILLED: 1"));
        QCOMPARE(vm->subtitle(), QStringLiteral("Your Active Market Orders"));

        const QList<LoopbackRequest> sent = f->requestsTo("/trader/orders");
        // A client's list is asked for in one page of 100. Staff ask for 500, as the client change
        // test checks.
        QCOMPARE(queryValue(sent, QStringLiteral("page")), QStringLiteral("0"));
        QCOMPARE(queryValue(sent, QStringLiteral("size")), QStringLiteral("100"));
        // The range starts at midnight 30 days before its end date: 10 March less 10 days is 28
        // February, and 20 days less is 8 February. It ends at the last second of the final day,
        // so that day's later orders are included.
        QCOMPARE(queryValue(sent, QStringLiteral("startDate")), QStringLiteral("2026-02-08T00:00:00"));
        QCOMPARE(queryValue(sent, QStringLiteral("endDate")), QStringLiteral("2026-03-10T23:59:59"));

        vm->setFilter(QStringLiteral("trigger")); // status matches too
        QCOMPARE(rowIds(), (QStringList{"42"}));
        vm->setFilter(QStringLiteral("zz"));
        QCOMPARE(vm->emptyText(), QStringLiteral("No orders match your filter"));
        // The empty text follows the filter and not the rows: three orders are listed again here,
        // and it already reads as for an unfiltered list.
        vm->setFilter(QString());
        QCOMPARE(vm->emptyText(), QStringLiteral("No pending orders"));
    }

    void cells_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QStringList>("cells"); // SIDE, TYPE, QTY, ORD PRICE, CUR PRICE, S/L, T/P, TIME, STATUS
        // A price of 0 shows as a dash. An SL_M order without a stopLoss shows its trigger price
        // in the S/L column. Fractions of a second are cut from the time, and the status is put in
        // upper case.
        QTest::newRow("stop-loss market without stopLoss shows its trigger")
            << R"({"id":1,"symbol":"NIFTY26DECFUT","instrumentToken":21,"side":"SELL","type":"SL_M","quantity":1234.5,
                   "price":0,"triggerPrice":26100.25,"status":"trigger_pending","createdAt":"2026-03-10T09:15:00.123456"})"
            << QStringList{"SELL",           "SL_M",       "1234.50", "—",
                           "26,150.50",      "26,100.250", "—",       "2026-03-10 09:15:00",
                           "TRIGGER_PENDING"};
        // The instrument is given as token instead of instrumentToken, and quote 99 must still be
        // found. The stop loss shown is 1180 and not the trigger of 1200. Without createdAt the
        // time is a dash.
        QTest::newRow("limit with attached stop and target")
            << R"({"id":1,"symbol":"SBIN","token":99,"side":"BUY","type":"LIMIT","quantity":10,"price":1234.5,
                   "triggerPrice":1200,"stopLoss":1180,"takeProfitPrice":1300.125,"status":"OPEN"})"
            << QStringList{"BUY", "LIMIT", "10.00", "1,234.500", "812.40", "1,180.000", "1,300.125", "—", "OPEN"};
        // No token at all, so the price has to be found through the symbol. The trigger of 3390
        // stays out of the S/L column because the type is LIMIT.
        QTest::newRow("current price by symbol, no stop")
            << R"({"id":1,"symbol":"TCS","side":"BUY","type":"LIMIT","quantity":1,"price":3400,"triggerPrice":3390,
                   "status":"PENDING","createdAt":"2026-03-10T10:00:00"})"
            << QStringList{"BUY", "LIMIT", "1.00", "3,400.000", "3,455.00", "—", "—", "2026-03-10 10:00:00", "PENDING"};
    }

    void cells()
    {
        QFETCH(QString, order);
        QFETCH(QStringList, cells);
        QVERIFY(f->clientWithPositions("[]"));
        f->quote(21, 26150.5);
        f->quote(99, 812.4);
        // Stored under token 77, which no order names, so only the symbol can lead to this price.
        f->quote(77, 3455, 0, 0, QStringLiteral("TCS"));
        // The order is wrapped into a list of one. Every data row uses id 1, which is why the
        // cells are read from row "1".
        f->answer("/trader/orders", qPrintable(QStringLiteral("[") + order + QStringLiteral("]")));
        makeModel();
        QVERIFY(waitLoaded());
        // Has to keep the column order given beside the cells column of the data function.
        const QStringList shown{
            cell("1", VM::SideColumn),       cell("1", VM::TypeColumn),         cell("1", VM::QuantityColumn),
            cell("1", VM::OrderPriceColumn), cell("1", VM::CurrentPriceColumn), cell("1", VM::StopLossColumn),
            cell("1", VM::TakeProfitColumn), cell("1", VM::TimeColumn),         cell("1", VM::StatusColumn)};
        QCOMPARE(shown, cells);
        const KitTone side = cellTone(*vm->table(), "1", VM::SideColumn);
        QCOMPARE(side, cells.first() == QLatin1String("BUY") ? KitTone::Accent : KitTone::Loss);
    }

    void staffLoadsTheActiveClientAndFollowsTheChange()
    {
        QVERIFY(f->dealerWithClientSeven("[]"));
        // The delays of 100 and 400 ms make client 7's answer arrive while client 8's is still
        // awaited, which is the moment a late answer could be shown by mistake.
        f->answer("/orders/client/7", kOrders, 200, 100);
        f->answer("/risk/client/8", R"({"balance":1})");
        f->answer("/positions/client/8", "[]");
        f->answer("/orders/client/8", R"({"content":[{"id":81,"symbol":"TCS","status":"OPEN"}]})", 200, 400);
        makeModel();
        vm->setShown(true);
        QCOMPARE(vm->subtitle(), QStringLiteral("Orders for Asha Rao"));
        // Set only so that the change of client has something to clear.
        vm->setFilter(QStringLiteral("rel"));
        // the active client changes while 7's answer is on its way: that answer must not show
        f->store->setSelectedClient(QJsonValue(8), QStringLiteral("Vikram"));
        // Checked without running the event loop: the model has to drop the old account's filter
        // and rows and begin loading before the store's call returns.
        QCOMPARE(vm->account(), QStringLiteral("8"));
        QVERIFY(vm->filter().isEmpty());
        QVERIFY(vm->orders().isEmpty());
        QVERIFY(vm->loading());
        // Remembers whether a wrong row was listed at any change, since the final list would not
        // reveal a brief appearance. Order 81 is client 8's only one, so another id in first place
        // belongs to client 7.
        bool oldRowsShown = false;
        const auto watch = connect(vm.get(), &VM::changed, this, [&] {
            oldRowsShown = oldRowsShown || (!vm->orders().isEmpty() && vm->orders().first().id != 81);
        });
        QVERIFY(waitLoaded()); // 7's answer comes first and is dropped
        // The lambda refers to a local variable, while the model lives on until cleanup().
        disconnect(watch);
        QVERIFY(!oldRowsShown);
        QCOMPARE(rowIds(), (QStringList{"81"}));
        QCOMPARE(queryValue(f->requestsTo("/orders/client/8"), QStringLiteral("size")), QStringLiteral("500"));
        // Following live messages has to survive the change of client without another setShown().
        QVERIFY(vm->isFollowingLive());
        QCOMPARE(f->live->queuedCount() > 0, true);
    }

    void refreshRules()
    {
        QVERIFY(f->clientWithPositions("[]"));
        f->answer("/trader/orders", kOrders);
        // Refreshes every 80 ms, so the timer can be seen within the test.
        makeModel(80, 30);
        QVERIFY(waitLoaded());
        QVERIFY(!vm->isRefreshTimerActive()); // not shown: no timer and no listener
        QVERIFY(!vm->isFollowingLive());

        // silent loads never show the loading state
        bool loadingSeen = false;
        const auto watch = connect(vm.get(), &VM::changed, this, [&] { loadingSeen = loadingSeen || vm->loading(); });
        vm->setShown(true);
        QVERIFY(vm->isRefreshTimerActive());
        QVERIFY(vm->isFollowingLive());
        // Counted after showing the model, then two further requests are required, so that the
        // timer must be seen working and not just a single load.
        const int before = int(f->requestsTo("/trader/orders").size());
        QTRY_VERIFY(f->requestsTo("/trader/orders").size() >= before + 2); // the timer
        vm->setShown(false);
        QVERIFY(!vm->isRefreshTimerActive());
        QVERIFY(!vm->isFollowingLive());
        // Hiding stops the timer but may leave a load on its way, so that one is waited out before
        // the next part.
        QVERIFY(waitLoaded());

        // a burst of topic messages brings one load shortly after
        vm->setShown(true);
        const int beforeMessages = int(f->requestsTo("/trader/orders").size());
        vm->handleOrdersMessage(jsonOf(R"({"orderId":"41","status":"FILLED"})"));
        vm->handleOrdersMessage(jsonOf(R"({"orderId":"42","status":"OPEN"})"));
        QTRY_VERIFY(f->requestsTo("/trader/orders").size() > beforeMessages);

        // the refresh button turns while its load runs, without the table's loading state
        f->answer("/trader/orders", kOrders, 200, 100);
        // The flag rises within this call. The delayed answer set above keeps it up long enough to
        // be read.
        vm->load(VM::LoadMode::Refresh);
        QVERIFY(vm->refreshing());
        QVERIFY(!vm->loading());
        QVERIFY(waitLoaded());
        // Ends the watch that began after the first load, before the local variable it writes to
        // goes away.
        disconnect(watch);
        QVERIFY(!loadingSeen);
    }

    void failedLoadEmptiesTheList()
    {
        QVERIFY(f->clientWithPositions("[]"));
        f->answer("/trader/orders", kOrders);
        makeModel();
        QVERIFY(waitLoaded());
        QCOMPARE(rowIds().size(), 3);
        f->answerRaw("/trader/orders", "oops", 500);
        // Matched by its beginning, so the test does not depend on the details that follow in the
        // message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Fetch failed:")));
        // A silent load shows no loading state, so the test waits for the rows to disappear
        // instead.
        vm->load(VM::LoadMode::Silent);
        // A failure empties the list and does not keep the old rows, so orders that may be out of
        // date are not offered for action.
        QTRY_VERIFY(vm->orders().isEmpty());
        QCOMPARE(vm->footerText(), QStringLiteral("Total Pending: 0"));
    }

    void cancelAndAccept_data()
    {
        QTest::addColumn<bool>("client");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("error");
        // The plain success answer shared by the rows that expect no error. In those rows the
        // error column is an empty string, and the test takes its branch from that.
        const QByteArray ok = R"({"success":true,"data":{}})";
        // Clients cancel under /trader/orders, staff under /orders. The row checks the route as
        // well as the outcome.
        QTest::newRow("client cancels") << true << int(VM::CancelAction) << 200 << ok
                                        << QByteArray("/trader/orders/41/cancel") << QString();
        QTest::newRow("staff cancels") << false << int(VM::CancelAction) << 200 << ok << QByteArray("/orders/41/cancel")
                                       << QString();
        // A message from the server is passed on word for word. The rows without one expect a
        // fixed text for the action.
        QTest::newRow("cancel refused with a message")
            << false << int(VM::CancelAction) << 409
            << QByteArray(R"({"success":false,"message":"Order 41 is FILLED"})") << QByteArray("/orders/41/cancel")
            << QStringLiteral("Order 41 is FILLED");
        QTest::newRow("cancel fails without a message")
            << true << int(VM::CancelAction) << 500 << QByteArray() << QByteArray("/trader/orders/41/cancel")
            << QStringLiteral("Failed to cancel order");
        QTest::newRow("staff accepts") << false << int(VM::AcceptAction) << 200 << ok << QByteArray("/orders/41/accept")
                                       << QString();
        // The HTTP status is 200, but success false in the body still makes this a failure.
        QTest::newRow("accept fails") << false << int(VM::AcceptAction) << 200 << QByteArray(R"({"success":false})")
                                      << QByteArray("/orders/41/accept")
                                      << QStringLiteral("Failed to accept/execute order");
    }

    void cancelAndAccept()
    {
        QFETCH(bool, client);
        QFETCH(int, action);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, path);
        QFETCH(QString, error);
        QVERIFY(client ? f->clientWithPositions("[]", kOrders) : f->dealerWithClientSeven("[]", kOrders));
        f->answer(client ? "/trader/orders" : "/orders/client/7", kOrders);
        makeModel();
        QVERIFY(waitLoaded());
        f->answerRaw(path, body, status);
        const QByteArray listPath = client ? "/trader/orders" : "/orders/client/7";
        // Taken after the first load has finished, so a later difference can be put down to the
        // action.
        const int loadsBefore = int(f->requestsTo(listPath).size());
        QSignalSpy errors(vm.get(), &VM::errorChanged);
        if (action == VM::CancelAction)
            vm->cancelOrder(41);
        else
            vm->acceptOrder(41);
        // Busy has to be set before the call returns. It is read here before the event loop could
        // deliver the answer.
        QVERIFY(vm->busy());
        QTRY_VERIFY(!vm->busy());
        // Exactly one request has to reach the expected path, which also rules out a repeat after
        // a failure.
        QCOMPARE(f->requestsTo(path).size(), 1);
        QCOMPARE(vm->error(), error);
        if (error.isEmpty()) {
            // Success reloads the list once, and silently: the table must not fall back to its
            // loading state.
            QTRY_COMPARE(int(f->requestsTo(listPath).size()), loadsBefore + 1);
            QVERIFY(!vm->loading());
        } else {
            // After a failure the list is left as it is, without a new load.
            QCOMPARE(int(f->requestsTo(listPath).size()), loadsBefore);
            // the next action clears the error as it starts
            f->answerRaw(path, R"({"success":true})", 200, 50);
            // The 50 ms delay shows that the error is cleared when the action starts and not when
            // its answer arrives.
            action == VM::CancelAction ? vm->cancelOrder(41) : vm->acceptOrder(41);
            QVERIFY(vm->error().isEmpty());
            QTRY_VERIFY(!vm->busy());
        }
    }

    void clientHasNoAccept()
    {
        QVERIFY(f->clientWithPositions("[]"));
        f->answer("/trader/orders", kOrders);
        makeModel();
        QVERIFY(waitLoaded());
        // Order 41 is open, so staff could accept it. The model itself has to refuse a client, not
        // only the view by leaving out the button: it does not turn busy and sends nothing.
        vm->acceptOrder(41);
        QVERIFY(!vm->busy());
        QVERIFY(f->requestsTo("/orders/41/accept").isEmpty());
    }

    void viewButtonsAndHint()
    {
        QVERIFY(f->dealerWithClientSeven("[]", kOrders));
        f->answer("/orders/client/7", kOrders);
        f->quote(21, 982.4);
        f->quote(22, 1480.15);
        // Collects the orders passed to the modify callback, which here stands in for opening a
        // window. Declared before the window, so it outlives the view that refers to it.
        QList<Order> modified;
        QWidget window;
        window.resize(1300, 320);
        auto *view = new OrdersView(
            *f->rest, *f->store, *f->auth, *f->live, f->clock, [&](const Order &o) { modified.append(o); }, &window);
        // The window has no layout, so the view is given its size by hand.
        view->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Showing the widget has to mark the model as shown, which is what starts its refresh
        // timer and live updates.
        QVERIFY(view->viewModel()->isShown());
        QTRY_COMPARE(view->viewModel()->table()->dataRowCount(), 3);
        QCOMPARE(view->panel()->title(), QStringLiteral("Pending Orders"));
        QCOMPARE(view->panel()->subtitle(), QStringLiteral("ORDERS FOR ASHA RAO"));
        QCOMPARE(view->findChild<QLabel *>("totalPendingLabel")->text(), QStringLiteral("Total Pending: 3"));
        shoot(view, QStringLiteral("orders-live"));

        // partly filled: listed without buttons
        QVERIFY(view->actionButtonRect(44, VM::CancelAction).isNull());
        // modify opens the window with the order
        QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {},
                          view->actionButtonRect(42, VM::ModifyAction).center());
        // Modify hands over the order at once, without a confirmation, and once per click.
        QCOMPARE(modified.size(), 1);
        QCOMPARE(modified.first().id, 42);
        QCOMPARE(VM::modifyEndpoint(42, false), QStringLiteral("/orders/42"));

        // cancel asks first
        f->answerRaw("/orders/41/cancel", R"({"success":false,"message":"Order 41 is FILLED"})", 409);
        // The click goes to the table's viewport, at the centre of the rectangle the view reports
        // for that order and action.
        QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {},
                          view->actionButtonRect(41, VM::CancelAction).center());
        ConfirmDialog *confirm = view->confirmDialog();
        // The dialog has to come to rest before its button is clicked.
        QTRY_VERIFY(confirm->isSettled());
        QCOMPARE(confirm->title(), QStringLiteral("Cancel Order?"));
        QCOMPARE(
            confirm->message(),
            QStringLiteral("Are you sure you want to cancel the order for HDFCBANK? This action cannot be undone."));
        QCOMPARE(confirm->severity(), ConfirmDialog::Severity::Danger);
        // Only this confirmation sends the cancel request. The 409 answer set above then comes
        // back as a toast with the server's text.
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(view->errorToast()->isShown());
        QCOMPARE(view->errorToast()->message(), QStringLiteral("Order 41 is FILLED"));
        QTRY_VERIFY(!confirm->isVisible());
        // The layer has to be gone as well, or it could still cover the table when the next button
        // is clicked. It may also be null.
        QTRY_VERIFY(!confirm->layer() || !confirm->layer()->isVisible());
        QVERIFY(view->errorToast()->isShown()); // stays until closed
        shoot(view, QStringLiteral("orders-error-toast"));
        // Closing the toast clears the model's error too, so the two do not drift apart.
        QTest::mouseClick(view->errorToast()->closeButton(), Qt::LeftButton);
        QVERIFY(!view->errorToast()->isShown());
        QVERIFY(view->viewModel()->error().isEmpty());

        // accept asks with the information severity
        QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {},
                          view->actionButtonRect(41, VM::AcceptAction).center());
        // The same dialog object is used again, so its title and severity must be replaced and not
        // left over from the cancel question.
        QTRY_VERIFY(confirm->isSettled());
        QCOMPARE(confirm->title(), QStringLiteral("Accept & Execute Order?"));
        QCOMPARE(confirm->severity(), ConfirmDialog::Severity::Info);
        // Closed without confirming, so the order is not accepted.
        confirm->requestClose();

        // without an active client only the hint shows
        f->store->clearSelection();
        // Read straight after the selection is cleared: the panel switches to its general subtitle
        // without waiting for an answer.
        QCOMPARE(view->panel()->subtitle(), QStringLiteral("ORDER MANAGEMENT"));
        QVERIFY(view->hintLabel()->isVisible());
        QCOMPARE(view->hintLabel()->text(), QStringLiteral("Double-click a client in the Navigator to view orders"));
        // The view is still visible, but without an account there is nothing to follow, so being
        // shown is not enough by itself.
        QVERIFY(!view->viewModel()->isFollowingLive());
        // Waits for the dialog closed above to leave the screen, so that the picture shows just
        // the hint.
        QTRY_VERIFY(!confirm->layer() || !confirm->layer()->isVisible());
        shoot(view, QStringLiteral("orders-hint"));
    }
};

QTEST_MAIN(TestOrders)
#include "tst_orders.moc"

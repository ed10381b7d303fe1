// The positions and orders views against the demo broker: a client closes a position from the context menu and
// the account's balance moves by the realised result; a dealer closes with the opposite order and in bulk (one
// request failing); working orders are cancelled and accepted. With QUORVEX_SCREENSHOTS set, the views are saved
// there with live rows.

#include "app/orders/ordersmodel.h"
#include "app/positions/positionsmodel.h"
#include "app/table/kittablemodel.h"
#include "app/trading/tradingstore.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "trading/orders/ordersview.h"
#include "trading/positions/positionsview.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"
#include "ui/kit/toast.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// Exercises the positions and orders views from user action to broker and back. Each test signs
// in, puts a view into the run's window and acts through its context menu, its dialog or its
// model; it then checks messages, rows and the trading store. Run holds the window and the views
// handed to place(), and takes the views down before the session objects they use. Each test
// starts a new broker and new settings, since closing and cancelling use up the demo rows. A
// request's answer, the store's update and the quotes can arrive at different times, hence the
// separate waits.
constexpr int kWaitMs = 20000;

// Grabs the whole window and not just the widget, so menus, dialogs and toasts laid over the view
// are in the picture. The folder has to exist beforehand.
void shoot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QCoreApplication::processEvents(); // pending layout requests
    w->window()->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

/// One signed-in run, built the way the terminal builds it, with a 1300 x 320 window for the view.
struct Run : SignedInRun
{
    Run(DemoBrokerProcess &broker, TestSettings &settings)
        : SignedInRun(broker, &settings)
    {
        window.resize(1300, 320);
    }

    // This body runs before the base class's members are destroyed, so the views are deleted while
    // the store, REST client and live channel they were given still exist.
    ~Run() override
    {
        // Deleting a null layout is harmless. The loop after it looks for a direct child afresh
        // each time, because a list gathered in advance could hold pointers to widgets that an
        // earlier deletion took along.
        delete window.layout();
        // One at a time: a view takes the menus and dialogs it opened on the window with it.
        while (QWidget *child = window.findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }

    // Asks for an exact number of positions, so it serves after a close as well: waiting for 3
    // goes on while the store still shows 4.
    bool waitLoaded(int positions)
    {
        return QTest::qWaitFor([&] { return !store->loading() && store->positions().size() == positions; }, kWaitMs);
    }

    // Returns a copy, which stays usable after the position has left the store. Callers
    // dereference it directly only where the demo data is known to hold the symbol.
    std::optional<Position> position(const QString &symbol) const
    {
        for (const Position &p : store->positions()) {
            if (p.symbol == symbol)
                return p;
        }
        return std::nullopt;
    }

    /// Every open position has a quote.
    bool quoted() const
    {
        // A price of zero or less counts as no quote. An empty list gives true, so callers first
        // wait until the positions are loaded.
        for (const Position &p : store->positions()) {
            if (!store->tick(p.instrumentToken) || store->tick(p.instrumentToken)->ltp <= 0)
                return false;
        }
        return true;
    }

    // Hands the window ownership of the view and returns the same pointer with its own type, so
    // creating and placing fit in one statement. The view gets its parent before the window is
    // shown, so that it appears together with it.
    template <typename View>
    View *place(View *view)
    {
        view->setParent(&window);
        view->setGeometry(window.rect());
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        return view;
    }

    QWidget window;
};

/// Clicks the context menu entry with this label.
bool chooseEntry(ContextMenu *menu, const QString &label)
{
    const int index = menu->indexOfLabel(label);
    // An unknown label ends here instead of a click at a meaningless place. A true result says
    // only that the click was sent, not that the action succeeded.
    if (index < 0)
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(index).center());
    return true;
}

} // namespace

class TestPositionsLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    std::unique_ptr<TestSettings> m_settings;

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>(
            QStringList{QStringLiteral("--tick-interval-ms"), QStringLiteral("100")});
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_settings = std::make_unique<TestSettings>();
    }

    void cleanup()
    {
        m_settings.reset();
        m_broker.reset();
    }

    void clientClosesAndTheBalanceMovesByTheRealisedResult()
    {
        Run run(*m_broker, *m_settings);
        QVERIFY(run.signIn(QStringLiteral("client1"), QStringLiteral("Client@123")));
        QVERIFY(run.waitLoaded(4));
        auto *view = run.place(new PositionsView(*run.rest, *run.store, *run.auth, run.sounds));
        QTRY_VERIFY_WITH_TIMEOUT(run.quoted(), kWaitMs);
        QCOMPARE(view->viewModel()->table()->dataRowCount(), 4);
        shoot(view, QStringLiteral("positions-live-client"));

        // These values are taken before the close, because the position and the old balance are
        // gone afterwards. The id is still needed to find the matching trade in the history.
        const Position reliance = *run.position(QStringLiteral("RELIANCE"));
        const double balanceBefore = run.store->balance()->balance;
        const double usedBefore = run.store->balance()->usedMargin;
        const QString key = QString::number(reliance.id);
        // The row is found by key, so the test does not depend on the table's order. Its rectangle
        // is in viewport coordinates and is mapped to the window for the menu.
        const QRect rowRect = view->table()->visualRect(
            view->viewModel()->table()->index(view->viewModel()->table()->rowOf(key), PositionsModel::ScriptColumn));
        view->openContextMenu(key, view->table()->viewport()->mapTo(&run.window, rowRect.center()));
        QVERIFY(view->contextMenu()->isOpen());
        QVERIFY(chooseEntry(view->contextMenu(), QStringLiteral("Close Position (Market): RELIANCE")));

        QTRY_VERIFY_WITH_TIMEOUT(view->toast()->isShown(), kWaitMs);
        QCOMPARE(view->toast()->heading(), QStringLiteral("Success"));
        QCOMPARE(view->toast()->message(), QStringLiteral("Closed RELIANCE successfully"));
        // Exactly one sound is expected for one close, however many updates the store gets
        // meanwhile.
        QCOMPARE(run.sounds.played.count(QStringLiteral("position_close")), 1);
        // The toast may be shown before the store has dropped the position, so the row check below
        // waits for the store separately.
        QTRY_VERIFY_WITH_TIMEOUT(!run.position(QStringLiteral("RELIANCE")).has_value() && !run.store->loading(),
                                 kWaitMs);
        QCOMPARE(view->viewModel()->table()->rowOf(key), -1);
        shoot(view, QStringLiteral("positions-closed-toast"));

        // the realised result and its brokerage, as the broker booked them
        const auto trades = m_broker->api("GET", QStringLiteral("/trader/history/trades"),
                                          QJsonValue(QJsonValue::Undefined), run.settings->readToken());
        QVERIFY(trades.success());
        // The history is accepted in two shapes: a bare array, or an object that holds the rows
        // under "content".
        const QJsonValue list = trades.data().isArray() ? trades.data() : trades.data().toObject().value("content");
        std::optional<QJsonObject> trade;
        for (const QJsonValue &t : list.toArray()) {
            // Matching on the position's id picks out this close from other trades of the same
            // symbol.
            if (t.toObject().value("positionId").toInteger() == reliance.id)
                trade = t.toObject();
        }
        QVERIFY(trade);
        const double realised = trade->value("realizedPnL").toDouble();
        const double brokerage = trade->value("brokerage").toDouble();
        // A result of zero would leave the balance check below with nothing but the brokerage to
        // prove.
        QVERIFY(std::abs(realised) > 0.0);
        // With 100000 before, a realised gain of 250 and brokerage of 20, the balance must reach
        // 100230. The tolerance lets a rounding difference of 0.01 through but not one of 0.02.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(run.store->balance()->balance - (balanceBefore + realised - brokerage)) < 0.011, kWaitMs);
        QVERIFY(run.store->balance()->usedMargin < usedBefore); // its margin is released
        QCOMPARE(run.forcedLogouts(), 0);
    }

    void dealerClosesWithTheOppositeOrderAndInBulk()
    {
        Run run(*m_broker, *m_settings);
        QVERIFY(run.signIn(QStringLiteral("dealer1"), QStringLiteral("Dealer@123")));
        auto *view = run.place(new PositionsView(*run.rest, *run.store, *run.auth, run.sounds));
        // The hint is expected while the dealer has no client selected; the selection that follows
        // brings in the positions.
        QVERIFY(view->hintLabel()->isVisible());
        shoot(view, QStringLiteral("positions-hint-staff"));

        // The client is given by its tree node id, and the subtitle checked below shows that it
        // ends up as plain 101.
        run.store->setSelectedClient(QJsonValue(QStringLiteral("client-101")), QStringLiteral("client1"));
        QVERIFY(run.waitLoaded(4));
        QCOMPARE(view->viewModel()->subtitle(), QStringLiteral("Positions for client #101"));
        QTRY_VERIFY_WITH_TIMEOUT(run.quoted(), kWaitMs);

        // one by one: the opposite market order
        const Position nifty = *run.position(QStringLiteral("NIFTY26DECFUT"));
        // The same spy serves the bulk close further down: wait() asks for a new toast each time,
        // and last() reads the newest.
        QSignalSpy toasts(view->viewModel(), &PositionsModel::toastRequested);
        view->viewModel()->closePosition(nifty.id);
        QVERIFY(toasts.wait(kWaitMs));
        QCOMPARE(toasts.last().at(0).toString(), QStringLiteral("Closed NIFTY DEC successfully"));
        QTRY_VERIFY_WITH_TIMEOUT(!run.position(QStringLiteral("NIFTY26DECFUT")).has_value(), kWaitMs);

        // in bulk, with the broker refusing one of the requests
        QTRY_VERIFY_WITH_TIMEOUT(run.waitLoaded(3), kWaitMs);
        view->viewModel()->toggleAll();
        QCOMPARE(view->viewModel()->selection().size(), 3);
        // Makes one request to the order path fail, so two of the three closing orders go through.
        // It is set only after the single close above, which also places an order and would have
        // used up the failure.
        m_broker->control(QStringLiteral("fail"),
                          QJsonObject{{"path", "/demo1/api/orders/place"}, {"status", 500}, {"count", 1}});
        view->askBulkClose();
        QTRY_VERIFY(view->confirmDialog()->isSettled());
        shoot(view, QStringLiteral("positions-bulk-confirm-live"));
        // Has to come before the click that causes the warning. QtTest then keeps the expected
        // message out of the log, and fails the test if it never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Close failed:")));
        QTest::mouseClick(view->confirmDialog()->confirmButton(), Qt::LeftButton);
        QVERIFY(toasts.wait(kWaitMs));
        // Both arguments of the signal are compared, so the flag must be false even though two of
        // the three positions were closed.
        QCOMPARE(toasts.last(), (QList<QVariant>{QStringLiteral("Closed 2 positions, 1 failed"), false}));
        // Three positions less the two that closed leave the refused one in the store, while the
        // selection must be empty all the same.
        QTRY_VERIFY_WITH_TIMEOUT(run.waitLoaded(1), kWaitMs);
        QVERIFY(view->viewModel()->selection().isEmpty());
        QTRY_VERIFY(!view->confirmDialog()->isVisible());
        shoot(view, QStringLiteral("positions-bulk-toast-live"));
    }

    void ordersAreCancelledAndAccepted()
    {
        Run run(*m_broker, *m_settings);
        QVERIFY(run.signIn(QStringLiteral("dealer1"), QStringLiteral("Dealer@123")));
        run.store->setSelectedClient(QJsonValue(QStringLiteral("client-101")), QStringLiteral("client1"));
        QVERIFY(run.waitLoaded(4));
        QList<Order> modify;
        auto *view = run.place(new OrdersView(*run.rest, *run.store, *run.auth, *run.live, run.clock,
                                              [&](const Order &o) { modify.append(o); }));
        OrdersModel *vm = view->viewModel();
        QTRY_VERIFY_WITH_TIMEOUT(!vm->loading() && vm->table()->dataRowCount() == 2, kWaitMs);
        QVERIFY(vm->isFollowingLive());
        // Copies of the orders, because their ids are still used after the rows have left the
        // table, down to the second cancel at the end.
        std::optional<Order> hdfc, reliance;
        for (const Order &o : vm->shownOrders()) {
            if (o.symbol == QLatin1String("HDFCBANK"))
                hdfc = o;
            if (o.symbol == QLatin1String("RELIANCE"))
                reliance = o;
        }
        QVERIFY(hdfc && reliance);
        // RELIANCE is quoted for its position; HDFCBANK is streamed by nobody here
        QTRY_VERIFY_WITH_TIMEOUT(vm->currentPrice(*reliance).has_value(), kWaitMs);
        shoot(view, QStringLiteral("orders-live-staff"));

        vm->cancelOrder(hdfc->id);
        // The cancelled order may vanish from the model or stay there in a finished state, and
        // either counts. Its presence is tested first because the lookup can come back empty.
        QTRY_VERIFY_WITH_TIMEOUT(!vm->orderById(hdfc->id) || !vm->orderById(hdfc->id)->isWorking(), kWaitMs);
        QVERIFY(vm->error().isEmpty());

        // accepting fills it at its order price: the SELL closes the RELIANCE position
        vm->acceptOrder(reliance->id);
        // Zero rows takes both steps: the cancel removed the HDFCBANK order and the acceptance the
        // RELIANCE one.
        QTRY_VERIFY_WITH_TIMEOUT(vm->table()->dataRowCount() == 0, kWaitMs);
        // An empty error here also means that the text awaited after the second cancel is a new
        // one.
        QVERIFY(vm->error().isEmpty());
        // The order's row and the position sit in different models, so the position's end is
        // awaited on its own.
        QTRY_VERIFY_WITH_TIMEOUT(!run.position(QStringLiteral("RELIANCE")).has_value(), kWaitMs);
        QCOMPARE(vm->footerText(), QStringLiteral("Total Pending: 0"));

        // a second cancel of the cancelled order is refused with the broker's text
        vm->cancelOrder(hdfc->id);
        QTRY_VERIFY_WITH_TIMEOUT(!vm->error().isEmpty(), kWaitMs);
        QVERIFY(vm->error().contains(QStringLiteral("cannot be cancelled")));
        QTRY_VERIFY(view->errorToast()->isShown());
        shoot(view, QStringLiteral("orders-error-live"));
    }
};

QTEST_MAIN(TestPositionsLive)
#include "tst_positionslive.moc"

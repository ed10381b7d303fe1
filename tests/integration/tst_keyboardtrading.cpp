// A client trades from the keyboard alone in the whole terminal against the demo broker: a market order from a
// market-watch row, a limit order that is modified and then cancelled from the orders view, and the position closed
// from its row menu. Nothing is clicked; every step is a key press where the focus is.

#include "app/marketwatch/marketwatchmodel.h"
#include "app/orders/ordersmodel.h"
#include "app/positions/positionsmodel.h"
#include "app/table/kittablemodel.h"
#include "app/ticket/ticketmodel.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/workspacewindows.h"
#include "core/memorycredentialstore.h"
#include "core/settingsstorage.h"
#include "shell/application.h"
#include "shell/mainwindow.h"
#include "shell/runcontext.h"
#include "trading/marketwatch/marketwatchtable.h"
#include "trading/marketwatch/marketwatchview.h"
#include "trading/orders/ordersview.h"
#include "trading/positions/positionsview.h"
#include "trading/ticket/ticketwindow.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/dialogwindow.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/overlaylayer.h"
#include "ui/kit/theme.h"
#include "workspace/workspace.h"

#include "demobrokerprocess.h"
#include "testprogram.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

constexpr int kWaitMs = 20000;
constexpr int kMaxPresses = 40; // every walk through rows or controls is bounded

/// The demo broker's record of an order of the signed-in client.
QJsonObject orderRecord(DemoBrokerProcess &broker, const QString &token, qint64 id)
{
    const DemoBrokerProcess::Reply orders =
        broker.api("GET", QStringLiteral("/trader/orders"), QJsonValue(QJsonValue::Undefined), token);
    for (const QJsonValue &v : orders.data().toObject().value(QLatin1String("content")).toArray()) {
        if (v.toObject().value(QLatin1String("id")).toInteger() == id)
            return v.toObject();
    }
    return {};
}

} // namespace

class TestKeyboardTrading : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MemoryCredentialStore> m_credentials;

    static QWidget *focused() { return QApplication::focusWidget(); }
    static void press(int key, int modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    /// Presses `key` until `done` holds, at most kMaxPresses times.
    static bool pressUntil(int key, const std::function<bool()> &done, int modifiers = Qt::NoModifier)
    {
        for (int i = 0; i < kMaxPresses && !done(); ++i)
            press(key, modifiers);
        return done();
    }
    /// Moves a table's current row, from the first down, onto the row whose id `matches`.
    static bool walkTo(QAbstractItemView *table, const std::function<bool(int row)> &matches)
    {
        if (!QTest::qWaitFor([&] { return table->currentIndex().isValid() || table->model()->rowCount() > 0; },
                             kWaitMs))
            return false;
        if (!table->currentIndex().isValid())
            press(Qt::Key_Down);
        pressUntil(Qt::Key_Up, [&] { return table->currentIndex().row() == 0; });
        return pressUntil(Qt::Key_Down, [&] { return matches(table->currentIndex().row()); });
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_dir = std::make_unique<QTemporaryDir>();
        m_credentials = std::make_unique<MemoryCredentialStore>();
    }

    void cleanup()
    {
        m_credentials.reset();
        m_dir.reset();
        m_broker.reset();
    }

    void placeModifyCancelAndCloseByKeys()
    {
        TestProgram program(*m_broker, m_dir->path(), *m_credentials);
        Workspace *workspace = program.signIn(QStringLiteral("client1"), QStringLiteral("Client@123"));
        QVERIFY(workspace);
        QWidget *window = workspace->window();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        TradingStore &store = program.run().trading();
        WorkspaceWindows &windows = program.run().windows();
        const QString token = program.run().settings().readToken();
        auto *board = workspace->findChild<MarketWatchView *>(QStringLiteral("marketWatch"));
        QVERIFY(board);
        QTRY_VERIFY_WITH_TIMEOUT(board->model()->watchlist().size() >= 4, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!store.loading(), kWaitMs);
        auto *ticket = window->findChild<TicketWindow *>(QStringLiteral("orderTicket"));
        QVERIFY(ticket);
        const auto positionOf = [&store](const QString &symbol) -> std::optional<Position> {
            for (const Position &p : store.positions())
                if (p.symbol == symbol && p.netQuantity != 0)
                    return p;
            return std::nullopt;
        };
        QVERIFY(!positionOf(QStringLiteral("INFY")));

        // 1. Ctrl+F, then Tab from the search into the quote board; Down to INFY; F1; three units; Enter.
        QWidget *search = workspace->findChild<QWidget *>(QStringLiteral("marketWatchSearch"));
        press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(focused(), search);
        QVERIFY(pressUntil(Qt::Key_Tab, [&] { return focused() == board->table(); }));
        const auto rowIs = [board](const QString &symbol) {
            return
                [board, symbol](int row) { return row >= 0 && board->model()->symbolAt(row).tradingsymbol == symbol; };
        };
        QVERIFY(walkTo(board->table(), rowIs(QStringLiteral("INFY"))));
        press(Qt::Key_F1);
        QTRY_VERIFY(ticket->isVisible());
        QCOMPARE(ticket->model().side(), QStringLiteral("BUY"));
        QCOMPARE(ticket->model().instrument()->tradingsymbol, QStringLiteral("INFY"));
        QCOMPARE(focused()->objectName(), QStringLiteral("ticketQuantity"));
        QTRY_VERIFY_WITH_TIMEOUT(ticket->model().instrument()->lotSize.has_value(), kWaitMs);
        QVERIFY(pressUntil(Qt::Key_Up, [&] { return ticket->model().quantity() >= 3; }));
        QCOMPARE(ticket->model().quantity(), 3.0);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(positionOf(QStringLiteral("INFY")).has_value(), kWaitMs);
        QCOMPARE(positionOf(QStringLiteral("INFY"))->netQuantity, 3.0);
        QTRY_VERIFY_WITH_TIMEOUT(!windows.isTicketOpen(), kWaitMs); // a market ticket closes by itself

        // 2. A limit order on TCS, far below the market: F1 on its row, Shift+Tab up to "PENDING", Enter on it,
        // Tab to the price, a typed price, two units on the quantity, Enter; Escape closes the ticket.
        QCOMPARE(focused(), board->table()); // the closed ticket gave the keyboard back to the row
        QVERIFY(walkTo(board->table(), rowIs(QStringLiteral("TCS"))));
        press(Qt::Key_F1);
        QTRY_COMPARE(focused()->objectName(), QStringLiteral("ticketQuantity"));
        QTRY_VERIFY_WITH_TIMEOUT(ticket->model().quote() != nullptr, kWaitMs);
        QVERIFY(pressUntil(
            Qt::Key_Backtab, [&] { return focused() && focused()->objectName() == QLatin1String("tab_LIMIT"); },
            Qt::ShiftModifier));
        press(Qt::Key_Return);
        QCOMPARE(ticket->model().orderType(), QStringLiteral("LIMIT"));
        QVERIFY(pressUntil(Qt::Key_Tab, [&] { return focused()->objectName() == QLatin1String("ticketPrice"); }));
        const double far = std::round(ticket->model().quote()->ltp * 0.5 * 20) / 20;
        press(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), QString::number(far, 'f', 2));
        QCOMPARE(ticket->model().price(), far);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused()->objectName(), QStringLiteral("ticketQuantity"));
        // The ticket keeps its entries between openings: down to nothing, then two units.
        QVERIFY(pressUntil(Qt::Key_Down, [&] { return ticket->model().quantity() == 0; }));
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        QCOMPARE(ticket->model().quantity(), 2.0);
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(ticket->model().successText(), TicketModel::placedText(), kWaitMs);
        std::optional<Order> working;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const Order &o : store.orders())
                    if (o.symbol == QLatin1String("TCS") && o.isWorking())
                        working = o;
                return working.has_value();
            }(),
            kWaitMs);
        press(Qt::Key_Escape);
        QVERIFY(!windows.isTicketOpen());

        // 3. Alt+2: the orders view, the keyboard in its table; Enter on the order modifies it.
        press(Qt::Key_2, Qt::AltModifier);
        auto *orders = workspace->findChild<OrdersView *>();
        QVERIFY(orders);
        QCOMPARE(focused(), orders->table());
        const auto orderRow = [orders, id = working->id](int row) {
            return row >= 0 && orders->viewModel()->table()->rowId(row) == QString::number(id);
        };
        QTRY_VERIFY_WITH_TIMEOUT(orders->viewModel()->orderById(working->id).has_value(), kWaitMs);
        QVERIFY(walkTo(orders->table(), orderRow));
        press(Qt::Key_Return);
        DialogWindow *modify = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((modify = window->findChild<DialogWindow *>(QStringLiteral("modifyOrderWindow"))) &&
                                     modify->isSettled(),
                                 kWaitMs);
        QCOMPARE(focused()->objectName(), QStringLiteral("modifyPrice"));
        const double lower = far - 1.0;
        press(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), QString::number(lower, 'f', 2));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::abs(orderRecord(*m_broker, token, working->id).value(QLatin1String("price")).toDouble() - lower) <
                1e-9,
            kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!window->findChild<DialogWindow *>(QStringLiteral("modifyOrderWindow")), kWaitMs);

        // 4. Delete on the order asks, with the keyboard on the safe "Cancel"; Tab to the confirm button, Enter.
        QTRY_VERIFY_WITH_TIMEOUT(focused() == orders->table(), kWaitMs);
        QVERIFY(walkTo(orders->table(), orderRow));
        press(Qt::Key_Delete);
        QTRY_VERIFY_WITH_TIMEOUT(orders->confirmDialog()->isSettled(), kWaitMs);
        QCOMPARE(focused(), orders->confirmDialog()->dialogCancelButton());
        QVERIFY(pressUntil(Qt::Key_Tab, [&] { return focused() == orders->confirmDialog()->confirmButton(); }));
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(orderRecord(*m_broker, token, working->id).value(QLatin1String("status")).toString(),
                                  QStringLiteral("CANCELLED"), kWaitMs);

        // 5. Alt+1: the positions view; the menu key on INFY's row, Down to "Close Position (Market)", Enter.
        // The question fades out first; its layer takes every key until it is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!orders->confirmDialog()->layer()->isVisible(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(focused() == orders->table(), kWaitMs);
        press(Qt::Key_1, Qt::AltModifier);
        PositionsView *positions = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((positions = workspace->findChild<PositionsView *>()) != nullptr, kWaitMs);
        QCOMPARE(focused(), positions->table());
        QVERIFY(walkTo(positions->table(), [positions](int row) {
            const auto p = positions->viewModel()->positionForRow(positions->viewModel()->table()->rowId(row));
            return p && p->symbol == QLatin1String("INFY");
        }));
        press(Qt::Key_Menu);
        ContextMenu *menu = positions->contextMenu();
        QTRY_VERIFY(menu && menu->isVisible());
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!positionOf(QStringLiteral("INFY")).has_value(), kWaitMs);
        QCOMPARE(program.restarted(), false);
    }
};

QTEST_MAIN(TestKeyboardTrading)
#include "tst_keyboardtrading.moc"

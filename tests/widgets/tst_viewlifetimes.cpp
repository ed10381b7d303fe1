// The positions and orders views hosted as the workspace hosts them (in the bottom panel of a larger window),
// opened and closed again and again: the menus and confirmations they open on the window go with them.

#include "app/orders/ordersmodel.h"
#include "app/positions/positionsmodel.h"
#include "app/workspace/workspacenavigation.h"
#include "trading/orders/ordersview.h"
#include "trading/positions/positionsview.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/overlaylayer.h"
#include "ui/kit/theme.h"
#include "workspace/bottompanel.h"

#include "tst_positionsfixture.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const char *kPositions = R"([
  {"id":1,"symbol":"RELIANCE","instrumentToken":11,"exchange":"NSE","productType":"NRML","netQuantity":10,"averagePrice":100},
  {"id":2,"symbol":"TCS","instrumentToken":12,"exchange":"NSE","productType":"MIS","netQuantity":-5,"averagePrice":200}
])";

const char *kOrders = R"([
  {"id":41,"orderId":"41","symbol":"HDFCBANK","instrumentToken":21,"side":"BUY","type":"LIMIT","productType":"NRML",
   "quantity":40,"price":981.65,"status":"OPEN","createdAt":"2026-03-10T09:40:00"}
])";

/// Runs the deletions the panel deferred to the event loop.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestViewLifetimes : public QObject
{
    Q_OBJECT

    std::unique_ptr<TradingFixture> f;
    std::unique_ptr<WorkspaceNavigation> m_nav;
    std::unique_ptr<QWidget> m_window;
    BottomPanel *m_panel = nullptr;

    /// A window like the workspace's: something above, the bottom panel below.
    bool build()
    {
        if (!f->dealerWithClientSeven(kPositions, kOrders))
            return false;
        m_nav = std::make_unique<WorkspaceNavigation>(*f->auth->user(), *f->settings.preferences);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1300, 700);
        auto *lay = new QVBoxLayout(m_window.get());
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(new QWidget(m_window.get()), 1);
        m_panel = new BottomPanel(*m_nav, m_window.get());
        m_panel->setFixedHeight(320);
        lay->addWidget(m_panel);
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    PositionsView *openPositions()
    {
        auto *view = new PositionsView(*f->rest, *f->store, *f->auth, f->sounds, m_panel);
        m_panel->setView(view);
        return view;
    }

    OrdersView *openOrders()
    {
        auto *view = new OrdersView(
            *f->rest, *f->store, *f->auth, *f->live, f->clock, [](const Order &) {}, m_panel);
        m_panel->setView(view);
        return view;
    }

    /// Opens what the positions view offers on the window: a row's menu, then the bulk-close confirmation.
    static ConfirmDialog *askBulkClose(PositionsView *view)
    {
        view->openContextMenu(QStringLiteral("2"), QPoint(300, 500));
        view->contextMenu()->closeMenu();
        view->viewModel()->toggleSelected(1);
        view->askBulkClose();
        return view->confirmDialog();
    }

    /// Clicks the order's cancel button, which asks first.
    static ConfirmDialog *askCancel(OrdersView *view)
    {
        if (!QTest::qWaitFor([view] { return view->viewModel()->table()->dataRowCount() == 1; }, 5000))
            return nullptr;
        QTest::mouseClick(view->table()->viewport(), Qt::LeftButton, {},
                          view->actionButtonRect(41, OrdersModel::CancelAction).center());
        return view->confirmDialog();
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init() { f = std::make_unique<TradingFixture>(); }

    void cleanup()
    {
        m_window.reset();
        settle();
        m_nav.reset();
        f.reset();
    }

    void switchingTabsLeavesTheWindowAsItWas()
    {
        QVERIFY(build());
        // One round: each view opens and closes its confirmation; the last leaves a row's menu open.
        const auto round = [this] {
            ConfirmDialog *bulk = askBulkClose(openPositions());
            QVERIFY(bulk->isOpen());
            bulk->requestClose();
            QTRY_VERIFY(!bulk->layer()->isVisible());
            ConfirmDialog *cancel = askCancel(openOrders());
            QVERIFY(cancel && cancel->isOpen());
            cancel->requestClose();
            QTRY_VERIFY(!cancel->layer()->isVisible());
            PositionsView *positions = openPositions();
            positions->openContextMenu(QStringLiteral("1"), QPoint(200, 450));
            QVERIFY(positions->contextMenu()->isOpen());
            m_panel->setView(nullptr);
            settle();
        };
        round(); // what is made once per program (style data, caches) is made now
        if (QTest::currentTestFailed())
            return;
        const qsizetype children = m_window->children().size();
        const qsizetype widgets = QApplication::allWidgets().size();
        for (int i = 0; i < 20 && !QTest::currentTestFailed(); ++i)
            round();
        QCOMPARE(m_window->children().size(), children);
        QCOMPARE(QApplication::allWidgets().size(), widgets);
        QVERIFY(m_window->findChildren<OverlayLayer *>(Qt::FindDirectChildrenOnly).isEmpty());
        QVERIFY(m_window->findChildren<ContextMenu *>(Qt::FindDirectChildrenOnly).isEmpty());
    }

    void aMenuOpenWhenItsViewDiesIsGone_data()
    {
        QTest::addColumn<bool>("retired");
        QTest::newRow("closed by the panel") << true;
        QTest::newRow("deleted at once") << false;
    }

    void aMenuOpenWhenItsViewDiesIsGone()
    {
        QFETCH(bool, retired);
        QVERIFY(build());
        PositionsView *view = openPositions();
        QPointer<PositionsModel> model = view->viewModel();
        view->openContextMenu(QStringLiteral("2"), QPoint(300, 450));
        QPointer<ContextMenu> menu = view->contextMenu();
        QVERIFY(menu->isOpen());
        const int entry = menu->indexOfLabel(QStringLiteral("Select for Bulk Close"));
        QVERIFY(entry >= 0);
        const QPoint where = menu->mapTo(m_window.get(), menu->entryRect(entry).center());

        if (retired) {
            m_panel->setView(nullptr);
            QVERIFY(!menu || !menu->isVisible()); // off the screen at once
        } else {
            delete view;
        }
        settle();
        QVERIFY(menu.isNull());
        QVERIFY(model.isNull());

        // A click where the entry was reaches what lies there now, and nothing of the dead view.
        QWidget *under = m_window->childAt(where);
        QVERIFY(under);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(m_window.get(), where));
        QVERIFY(m_window->findChildren<ContextMenu *>().isEmpty());
    }

    void aConfirmationOpenWhenItsViewDiesIsGone_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("positions: bulk close") << QStringLiteral("positions");
        QTest::newRow("orders: cancel") << QStringLiteral("orders");
    }

    void aConfirmationOpenWhenItsViewDiesIsGone()
    {
        QFETCH(QString, view);
        QVERIFY(build());
        QPointer<ConfirmDialog> confirm =
            view == u"positions" ? askBulkClose(openPositions()) : askCancel(openOrders());
        QVERIFY(confirm);
        QTRY_VERIFY(confirm->isSettled());
        QPointer<OverlayLayer> layer = confirm->layer();
        QVERIFY(layer->isVisible());

        m_panel->setView(nullptr);
        QVERIFY(!layer || !layer->isVisible()); // the window takes input again at once
        settle();
        QVERIFY(confirm.isNull());
        QVERIFY(layer.isNull());
        QVERIFY(m_window->findChildren<OverlayLayer *>().isEmpty());

        // The next view of the tab starts with nothing open.
        PositionsView *next = openPositions();
        QVERIFY(!next->confirmDialog()->isOpen());
        QVERIFY(!next->contextMenu()->isOpen());
    }
};

QTEST_MAIN(TestViewLifetimes)
#include "tst_viewlifetimes.moc"

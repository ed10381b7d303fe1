// The navigator against the demo broker: the trees of the super administrator and of a dealer, online marks from
// the broker's session events, a double-click that makes a client active, and a soft delete the broker refuses.
// With QUORVEX_SCREENSHOTS naming a folder the panel is saved there (300 x 700) with its menus and dialogs.

#include "app/navigator/navigatorfilterproxy.h"
#include "app/navigator/navigatorstore.h"
#include "app/navigator/navigatortreemodel.h"
#include "app/navigator/onlinesessions.h"
#include "app/trading/tradingstore.h"
#include "clients/navigator/navigatorpanel.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/theme.h"

#include "accessfixture.h"
#include "demobrokerprocess.h"
#include "signedinrun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace {

// Drives the navigator's store and panel with simulated mouse events in signed-in runs against one
// broker process that all the test functions share. Each function makes its own Run, signs in,
// waits for the tree and, where it needs widgets, opens the panel. Expected nodes are then looked
// up by id: in the store for structure and expansion, in the tree model for online and active
// marks, in the proxy for what the view shows. Since the broker outlives each Run, state that one
// function leaves there carries over to the next.
constexpr int kWaitMs = 20000;

// Lists direct children only, in the order the node holds them, so callers can check order as well
// as membership. A null node gives an empty list; taking first() of the result needs a node known
// to have children.
QStringList childIds(const NavigatorNode *node)
{
    QStringList ids;
    if (node) {
        for (const NavigatorNode &c : node->children)
            ids.append(c.id);
    }
    return ids;
}

/// A real double-click: press, release, double-click, release (QTest's mouseDClick sends only the third).
void doubleClick(QWidget *w, const QPoint &pos)
{
    QTest::mousePress(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

// Searches depth first over column 0: a row is tested before its children, and its children before
// the next sibling. It compares ids, not row numbers, because rows in a filtered proxy shift. The
// view is not consulted, so whether a branch is expanded there plays no part. The index is invalid
// when no row carries the id.
QModelIndex findRow(const QAbstractItemModel &model, const QString &id, const QModelIndex &parent = {})
{
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex idx = model.index(r, 0, parent);
        if (idx.data(NavigatorTreeModel::NodeIdRole).toString() == id)
            return idx;
        const QModelIndex inner = findRow(model, id, idx);
        if (inner.isValid())
            return inner;
    }
    return {};
}

/// One signed-in run as the terminal builds it, with the navigator panel in a 300 x 700 window.
struct Run : SignedInRun
{
    explicit Run(DemoBrokerProcess &broker)
        : SignedInRun(broker)
    {
    }

    // Idle alone would also hold for a store that has not begun to load, and a filled tree alone
    // for one that is loading again, so both are required. Returns false when the time runs out.
    bool waitTree()
    {
        return QTest::qWaitFor([this] { return !store->loading() && !store->treeData().isEmpty(); }, kWaitMs);
    }
    /// The panel fills a 300-pixel column; a wider window leaves room for dialogs beside it.
    void openPanel(int windowWidth = 300)
    {
        // The window owns the panel as its child, so the raw panel pointer is good only as long as
        // this window. As a member of the derived struct the window is destroyed before the base
        // class's members, which the panel refers to.
        window = std::make_unique<QWidget>();
        window->resize(windowWidth, 700);
        auto *lay = new QHBoxLayout(window.get());
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        panel = new NavigatorPanel(*store, *rest, *live, *auth, *trading, {}, window.get());
        panel->setFixedWidth(300);
        lay->addWidget(panel);
        // The stretch takes whatever the window has beyond the panel: nothing at the default
        // width, 420 pixels at the 720 that refusedDelete() asks for.
        lay->addStretch(1);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    // Gives the row's centre in viewport coordinates. Scrolling comes first because the rectangle
    // depends on the scroll position and a click must land inside the viewport. The id has to be
    // one the proxy currently shows, as an invalid index has no rectangle. Use the point at once:
    // it no longer fits after the view scrolls or rows move.
    QPoint rowCenter(const QString &id) const
    {
        QTreeView *view = panel->treeView();
        const QModelIndex idx = findRow(*panel->proxy(), id);
        view->scrollTo(idx);
        return view->visualRect(idx).center();
    }

    TradingStore *const trading = SignedInRun::store;
    // Hides the base class's member of the same name: in this file run.store is the navigator's
    // tree, while the trading data is reached through run.trading. Both pointers are copied once
    // during construction, so the base constructor must already have set them.
    NavigatorStore *const store = navigator;
    std::unique_ptr<QWidget> window;
    NavigatorPanel *panel = nullptr;
};

} // namespace

class TestNavigatorLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;

    // With the variable unset or empty the call returns at once, so tests can call it
    // unconditionally. The outcome of saving is not checked and does not affect the test.
    void saveShot(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        w->grab().save(dir + u'/' + name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        m_broker = std::make_unique<DemoBrokerProcess>();
        // When this check fails, QtTest runs none of the test functions, so they can rely on a
        // broker that is ready.
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }
    void cleanupTestCase() { m_broker.reset(); }

    void adminTree()
    {
        Run run(*m_broker);
        QVERIFY(run.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        QVERIFY(run.waitTree());
        const NavigatorNode *dealers = run.store->node(NavigatorNode::rootDealersId);
        QVERIFY(dealers);
        // The count and the first id pin the demo broker's staff list, so a dealer added to that
        // data changes the expected values here.
        QCOMPARE(childIds(dealers).size(), 8);
        QCOMPARE(childIds(dealers).first(), QStringLiteral("dealer-flat-1"));
        const NavigatorNode *clients = run.store->node(NavigatorNode::rootClientsId);
        QVERIFY(clients);
        // Staff users without clients (ops1, riskdesk) only appear under DEALERS.
        QVERIFY(!run.store->node(QStringLiteral("dealer-hier-7")));
        // The same user would have one id under each root. Finding the flat one while the
        // hierarchical one is absent shows that the user was left out of the client tree, not
        // missing from the data altogether.
        QVERIFY(run.store->node(QStringLiteral("dealer-flat-7")));
        QCOMPARE(childIds(run.store->node(QStringLiteral("dealer-hier-3"))).first(), QStringLiteral("client-101"));
        QCOMPARE(run.store->node(QStringLiteral("client-101"))->label, QStringLiteral("101: CLIENT1"));
        // This client is looked for among the root's own children, whereas client-101 sits one
        // level deeper, under dealer-hier-3.
        QVERIFY(childIds(clients).contains(QStringLiteral("client-standalone-123")));
        QCOMPARE(run.forcedLogouts(), 0);
    }

    void dealerSeesOnlyItsHierarchy()
    {
        Run run(*m_broker);
        QVERIFY(run.signIn(QStringLiteral("dealer1"), QStringLiteral("Dealer@123")));
        QVERIFY(run.waitTree());
        // Whole lists are compared, so a surplus dealer or another order fails too. The same two
        // dealers are expected under both roots, with flat ids here and hierarchical ones below.
        QCOMPARE(childIds(run.store->node(NavigatorNode::rootDealersId)),
                 (QStringList{QStringLiteral("dealer-flat-3"), QStringLiteral("dealer-flat-5")}));
        QCOMPARE(childIds(run.store->node(NavigatorNode::rootClientsId)),
                 (QStringList{QStringLiteral("dealer-hier-3"), QStringLiteral("dealer-hier-5")}));
        QVERIFY(!run.store->node(QStringLiteral("client-112"))); // dealer2's client
        QVERIFY(childIds(run.store->node(QStringLiteral("dealer-hier-5"))).contains(QStringLiteral("client-108")));

        // A dealer may not delete clients: the menu offers what its role allows and nothing else.
        run.openPanel();
        QTest::mouseClick(run.panel->treeView()->viewport(), Qt::LeftButton, {},
                          run.rowCenter(QStringLiteral("dealer-hier-3")));
        // The expansion flag lives in the store, so this wait proves that the click went from the
        // view through to the shared tree state.
        QTRY_VERIFY(run.store->node(QStringLiteral("dealer-hier-3"))->expanded);
        const QPoint row = run.rowCenter(QStringLiteral("client-101"));
        // The row's point is in viewport coordinates and is converted to the window's before the
        // menu opens there. Only its height comes from the row; the horizontal position is fixed.
        QVERIFY(run.panel->openMenu(QStringLiteral("client-101"),
                                    run.panel->treeView()->viewport()->mapTo(run.window.get(), QPoint(70, row.y()))));
        QStringList labels;
        for (const ContextMenuEntry &e : run.panel->contextMenu()->shownEntries())
            labels.append(e.label);
        QCOMPARE(labels, QStringList{QStringLiteral("Edit Client")});
        saveShot(run.window.get(), QStringLiteral("navigator-menu-dealer-on-client.png"));
        run.panel->contextMenu()->closeMenu();
        QCOMPARE(run.forcedLogouts(), 0);
    }

    void onlineMarksAndActiveClient()
    {
        Run run(*m_broker);
        QVERIFY(run.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        QVERIFY(run.waitTree());
        run.openPanel();
        // Checks the model's signals and index structure on every change from here to the end of
        // the function, and reports a breach as a test failure. It is created before the logins,
        // clicks and search below, so their updates all run under it.
        QAbstractItemModelTester tester(run.panel->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        NavigatorTreeModel *model = run.panel->model();
        // Looks the index up anew on each call, since one kept across model changes could go
        // stale. An invalid index also reads as false, so a false result cannot tell an offline
        // node from one that is not in the model.
        const auto online = [&](const QString &id) {
            return model->indexOf(id).data(NavigatorTreeModel::OnlineRole).toBool();
        };
        // The admin's own session comes with the active list.
        QTRY_VERIFY_WITH_TIMEOUT(online(QStringLiteral("dealer-flat-1")), kWaitMs);
        // The subscription has to be in place before client2 signs in below, otherwise the login
        // event could pass unseen.
        QVERIFY(run.live->hasServerSubscription(QStringLiteral("/topic/sessions")));
        // Starting from an unmarked row makes the mark awaited below the effect of client2's login
        // and not something left from before.
        QVERIFY(!online(QStringLiteral("client-102")));

        // client2 signs in elsewhere: the broker's LOGIN event marks its row.
        const QString token = m_broker->login(QStringLiteral("client2"), QStringLiteral("Client@123"));
        // The token is kept because the logout further down has to end this very session.
        QVERIFY(!token.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(online(QStringLiteral("client-102")), kWaitMs);
        m_broker->login(QStringLiteral("client5"), QStringLiteral("Client@123"));
        QTRY_VERIFY_WITH_TIMEOUT(online(QStringLiteral("client-105")), kWaitMs);

        // Double-click on client1 makes it the workspace's active client.
        QTreeView *view = run.panel->treeView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, run.rowCenter(QStringLiteral("dealer-hier-3")));
        QTRY_VERIFY(run.store->node(QStringLiteral("dealer-hier-3"))->expanded);
        doubleClick(view->viewport(), run.rowCenter(QStringLiteral("client-101")));
        // There is no wait here: the double-click must change the selection before it returns.
        // Only the client's data, checked after this, arrives later.
        QCOMPARE(run.trading->selectedClientId(), QStringLiteral("101"));
        QCOMPARE(run.trading->selectedClientName(), QStringLiteral("101: CLIENT1"));
        QTRY_VERIFY_WITH_TIMEOUT(!run.trading->loading() && !run.trading->positions().isEmpty(), kWaitMs);
        QVERIFY(model->indexOf(QStringLiteral("client-101")).data(NavigatorTreeModel::ActiveClientRole).toBool());

        // client2 signs out: its mark goes.
        m_broker->api("POST", QStringLiteral("/auth/logout"), QJsonObject{}, token);
        QTRY_VERIFY_WITH_TIMEOUT(!online(QStringLiteral("client-102")), kWaitMs);
        // A second login shows that a mark can come back after it has been cleared.
        m_broker->login(QStringLiteral("client2"), QStringLiteral("Client@123"));
        QTRY_VERIFY_WITH_TIMEOUT(online(QStringLiteral("client-102")), kWaitMs);

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, run.rowCenter(QStringLiteral("client-102")));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, run.rowCenter(QStringLiteral("dealer-hier-4")));
        QTRY_VERIFY(run.store->node(QStringLiteral("dealer-hier-4"))->expanded);
        view->scrollToTop();
        // Gives the event loop a moment to finish pending layout and timers before the picture is
        // taken.
        QTest::qWait(50);
        saveShot(run.window.get(), QStringLiteral("navigator-tree.png"));

        // The search narrows the rows and leaves the expansion alone.
        run.panel->findChild<QLineEdit *>(QStringLiteral("navigatorSearch"))->setText(QStringLiteral("client1"));
        // Both clients are looked up in the proxy, because the filter acts there and the store
        // keeps its nodes.
        QVERIFY(findRow(*run.panel->proxy(), QStringLiteral("client-112")).isValid());
        QVERIFY(!findRow(*run.panel->proxy(), QStringLiteral("client-102")).isValid());
        // No step above opens this dealer, so a true flag here would have to come from the search.
        QVERIFY(!run.store->node(QStringLiteral("dealer-hier-5"))->expanded);
        QTest::qWait(50);
        saveShot(run.window.get(), QStringLiteral("navigator-search.png"));
        // rowCenter() finds rows through the proxy, so the filter has to go before the menus of
        // the other nodes can be placed.
        run.panel->findChild<QLineEdit *>(QStringLiteral("navigatorSearch"))->clear();

        // The menus of the three kinds of node, as the super administrator sees them.
        const QList<std::pair<QString, QString>> menus{
            {QStringLiteral("root-dealers-only"), QStringLiteral("navigator-menu-dealers-root.png")},
            {QStringLiteral("dealer-hier-4"), QStringLiteral("navigator-menu-dealer.png")},
            {QStringLiteral("client-101"), QStringLiteral("navigator-menu-client.png")}};
        for (const auto &[id, file] : menus) {
            // The point is worked out afresh for each node, since rowCenter() may scroll the view
            // and make an earlier point wrong.
            const QPoint at = run.rowCenter(id);
            QVERIFY(run.panel->openMenu(id, view->viewport()->mapTo(run.window.get(), QPoint(60, at.y()))));
            saveShot(run.window.get(), file);
            run.panel->contextMenu()->closeMenu();
        }
        QCOMPARE(run.forcedLogouts(), 0);
    }

    void refusedDelete()
    {
        Run run(*m_broker);
        QVERIFY(run.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123")));
        QVERIFY(run.waitTree());
        run.openPanel(720);
        // client1 holds open positions: the broker refuses and the panel tells why.
        QVERIFY(run.panel->openMenu(QStringLiteral("client-101"), QPoint(40, 200)));
        ContextMenu *menu = run.panel->contextMenu();
        // The entry is found by its label, so the test does not depend on its place in the menu.
        // The click goes to the menu widget at the middle of that entry's rectangle.
        QTest::mouseClick(menu, Qt::LeftButton, {},
                          menu->entryRect(menu->indexOfLabel(QStringLiteral("Delete Client"))).center());
        ConfirmDialog *confirm = run.panel->confirmDialog();
        QTRY_VERIFY(confirm->isSettled());
        saveShot(run.window.get(), QStringLiteral("navigator-delete-confirm.png"));
        confirm->confirmButton()->click();
        // The pointer is tested first because there may be no alert until the broker's refusal
        // arrives.
        QTRY_VERIFY_WITH_TIMEOUT(run.panel->alertDialog() && run.panel->alertDialog()->isSettled(), kWaitMs);
        QCOMPARE(run.panel->alertDialog()->title(), QStringLiteral("Operation Restricted"));
        QVERIFY(run.panel->alertDialog()->message().contains(QStringLiteral("open positions")));
        saveShot(run.window.get(), QStringLiteral("navigator-delete-refused.png"));
        // A refused delete must leave the node in the tree, so the store is checked as well as the
        // message.
        QVERIFY(run.store->node(QStringLiteral("client-101")));
        QCOMPARE(run.forcedLogouts(), 0);
    }
};

QTEST_MAIN(TestNavigatorLive)
#include "tst_navigator.moc"

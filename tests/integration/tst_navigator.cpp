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

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kWaitMs = 20000;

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

    bool waitTree()
    {
        return QTest::qWaitFor([this] { return !store->loading() && !store->treeData().isEmpty(); }, kWaitMs);
    }
    /// The panel fills a 300-pixel column; a wider window leaves room for dialogs beside it.
    void openPanel(int windowWidth = 300)
    {
        window = std::make_unique<QWidget>();
        window->resize(windowWidth, 700);
        auto *lay = new QHBoxLayout(window.get());
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        panel = new NavigatorPanel(*store, *rest, *live, *auth, *trading, {}, window.get());
        panel->setFixedWidth(300);
        lay->addWidget(panel);
        lay->addStretch(1);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    QPoint rowCenter(const QString &id) const
    {
        QTreeView *view = panel->treeView();
        const QModelIndex idx = findRow(*panel->proxy(), id);
        view->scrollTo(idx);
        return view->visualRect(idx).center();
    }

    TradingStore *const trading = SignedInRun::store;
    NavigatorStore *const store = navigator;
    std::unique_ptr<QWidget> window;
    NavigatorPanel *panel = nullptr;
};

} // namespace

class TestNavigatorLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;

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
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
    }
    void cleanupTestCase() { m_broker.reset(); }

    void adminTree()
    {
        Run run(*m_broker);
        QVERIFY(run.signIn(u"admin"_s, u"Admin@123"_s));
        QVERIFY(run.waitTree());
        const NavigatorNode *dealers = run.store->node(NavigatorNode::rootDealersId);
        QVERIFY(dealers);
        QCOMPARE(childIds(dealers).size(), 8);
        QCOMPARE(childIds(dealers).first(), u"dealer-flat-1"_s);
        const NavigatorNode *clients = run.store->node(NavigatorNode::rootClientsId);
        QVERIFY(clients);
        // Staff users without clients (ops1, riskdesk) only appear under DEALERS.
        QVERIFY(!run.store->node(u"dealer-hier-7"_s));
        QVERIFY(run.store->node(u"dealer-flat-7"_s));
        QCOMPARE(childIds(run.store->node(u"dealer-hier-3"_s)).first(), u"client-101"_s);
        QCOMPARE(run.store->node(u"client-101"_s)->label, u"101: CLIENT1"_s);
        QVERIFY(childIds(clients).contains(u"client-standalone-123"_s));
        QCOMPARE(run.forcedLogouts(), 0);
    }

    void dealerSeesOnlyItsHierarchy()
    {
        Run run(*m_broker);
        QVERIFY(run.signIn(u"dealer1"_s, u"Dealer@123"_s));
        QVERIFY(run.waitTree());
        QCOMPARE(childIds(run.store->node(NavigatorNode::rootDealersId)),
                 (QStringList{u"dealer-flat-3"_s, u"dealer-flat-5"_s}));
        QCOMPARE(childIds(run.store->node(NavigatorNode::rootClientsId)),
                 (QStringList{u"dealer-hier-3"_s, u"dealer-hier-5"_s}));
        QVERIFY(!run.store->node(u"client-112"_s)); // dealer2's client
        QVERIFY(childIds(run.store->node(u"dealer-hier-5"_s)).contains(u"client-108"_s));

        // A dealer may not delete clients: the menu offers what its role allows and nothing else.
        run.openPanel();
        QTest::mouseClick(run.panel->treeView()->viewport(), Qt::LeftButton, {}, run.rowCenter(u"dealer-hier-3"_s));
        QTRY_VERIFY(run.store->node(u"dealer-hier-3"_s)->expanded);
        const QPoint row = run.rowCenter(u"client-101"_s);
        QVERIFY(run.panel->openMenu(u"client-101"_s,
                                    run.panel->treeView()->viewport()->mapTo(run.window.get(), QPoint(70, row.y()))));
        QStringList labels;
        for (const ContextMenuEntry &e : run.panel->contextMenu()->shownEntries())
            labels.append(e.label);
        QCOMPARE(labels, QStringList{u"Edit Client"_s});
        saveShot(run.window.get(), u"navigator-menu-dealer-on-client.png"_s);
        run.panel->contextMenu()->closeMenu();
        QCOMPARE(run.forcedLogouts(), 0);
    }

    void onlineMarksAndActiveClient()
    {
        Run run(*m_broker);
        QVERIFY(run.signIn(u"admin"_s, u"Admin@123"_s));
        QVERIFY(run.waitTree());
        run.openPanel();
        QAbstractItemModelTester tester(run.panel->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        NavigatorTreeModel *model = run.panel->model();
        const auto online = [&](const QString &id) {
            return model->indexOf(id).data(NavigatorTreeModel::OnlineRole).toBool();
        };
        // The admin's own session comes with the active list.
        QTRY_VERIFY_WITH_TIMEOUT(online(u"dealer-flat-1"_s), kWaitMs);
        QVERIFY(run.live->hasServerSubscription(u"/topic/sessions"_s));
        QVERIFY(!online(u"client-102"_s));

        // client2 signs in elsewhere: the broker's LOGIN event marks its row.
        const QString token = m_broker->login(u"client2"_s, u"Client@123"_s);
        QVERIFY(!token.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(online(u"client-102"_s), kWaitMs);
        m_broker->login(u"client5"_s, u"Client@123"_s);
        QTRY_VERIFY_WITH_TIMEOUT(online(u"client-105"_s), kWaitMs);

        // Double-click on client1 makes it the workspace's active client.
        QTreeView *view = run.panel->treeView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, run.rowCenter(u"dealer-hier-3"_s));
        QTRY_VERIFY(run.store->node(u"dealer-hier-3"_s)->expanded);
        doubleClick(view->viewport(), run.rowCenter(u"client-101"_s));
        QCOMPARE(run.trading->selectedClientId(), u"101"_s);
        QCOMPARE(run.trading->selectedClientName(), u"101: CLIENT1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!run.trading->loading() && !run.trading->positions().isEmpty(), kWaitMs);
        QVERIFY(model->indexOf(u"client-101"_s).data(NavigatorTreeModel::ActiveClientRole).toBool());

        // client2 signs out: its mark goes.
        m_broker->api("POST", u"/auth/logout"_s, QJsonObject{}, token);
        QTRY_VERIFY_WITH_TIMEOUT(!online(u"client-102"_s), kWaitMs);
        m_broker->login(u"client2"_s, u"Client@123"_s);
        QTRY_VERIFY_WITH_TIMEOUT(online(u"client-102"_s), kWaitMs);

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, run.rowCenter(u"client-102"_s));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, run.rowCenter(u"dealer-hier-4"_s));
        QTRY_VERIFY(run.store->node(u"dealer-hier-4"_s)->expanded);
        view->scrollToTop();
        QTest::qWait(50);
        saveShot(run.window.get(), u"navigator-tree.png"_s);

        // The search narrows the rows and leaves the expansion alone.
        run.panel->findChild<QLineEdit *>(u"navigatorSearch"_s)->setText(u"client1"_s);
        QVERIFY(findRow(*run.panel->proxy(), u"client-112"_s).isValid());
        QVERIFY(!findRow(*run.panel->proxy(), u"client-102"_s).isValid());
        QVERIFY(!run.store->node(u"dealer-hier-5"_s)->expanded);
        QTest::qWait(50);
        saveShot(run.window.get(), u"navigator-search.png"_s);
        run.panel->findChild<QLineEdit *>(u"navigatorSearch"_s)->clear();

        // The menus of the three kinds of node, as the super administrator sees them.
        const QList<std::pair<QString, QString>> menus{{u"root-dealers-only"_s, u"navigator-menu-dealers-root.png"_s},
                                                       {u"dealer-hier-4"_s, u"navigator-menu-dealer.png"_s},
                                                       {u"client-101"_s, u"navigator-menu-client.png"_s}};
        for (const auto &[id, file] : menus) {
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
        QVERIFY(run.signIn(u"admin"_s, u"Admin@123"_s));
        QVERIFY(run.waitTree());
        run.openPanel(720);
        // client1 holds open positions: the broker refuses and the panel tells why.
        QVERIFY(run.panel->openMenu(u"client-101"_s, QPoint(40, 200)));
        ContextMenu *menu = run.panel->contextMenu();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(menu->indexOfLabel(u"Delete Client"_s)).center());
        ConfirmDialog *confirm = run.panel->confirmDialog();
        QTRY_VERIFY(confirm->isSettled());
        saveShot(run.window.get(), u"navigator-delete-confirm.png"_s);
        confirm->confirmButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(run.panel->alertDialog() && run.panel->alertDialog()->isSettled(), kWaitMs);
        QCOMPARE(run.panel->alertDialog()->title(), u"Operation Restricted"_s);
        QVERIFY(run.panel->alertDialog()->message().contains(u"open positions"_s));
        saveShot(run.window.get(), u"navigator-delete-refused.png"_s);
        QVERIFY(run.store->node(u"client-101"_s));
        QCOMPARE(run.forcedLogouts(), 0);
    }
};

QTEST_MAIN(TestNavigatorLive)
#include "tst_navigator.moc"

// The signed-in screen driven through its widgets, offscreen, against a loopback server: menu groups, the tab
// strip's actions, the bottom tab bar (toggle, close mark, unpin menu, drag to reorder), the panel and navigator
// resize handles, the header's buttons.

#include "app/diagnostics/lagmeter.h"
#include "app/trading/accountlist.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/workspacefunding.h"
#include "app/workspace/workspacenavigation.h"
#include "app/workspace/workspacewindows.h"
#include "core/brokerstore.h"
#include "core/clock.h"
#include "core/directoryfetch.h"
#include "core/updatechecker.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/theme.h"
#include "workspace/bottompanel.h"
#include "workspace/bottomtabbar.h"
#include "workspace/headericonbutton.h"
#include "workspace/navigatorarea.h"
#include "workspace/workspace.h"
#include "workspace/workspaceheader.h"
#include "workspace/workspaceservices.h"
#include "workspace/workspacetabstrip.h"
#include "workspace/workspaceviewfactory.h"

#include "accessfixture.h"
#include "envelope.h"
#include "loopbackserver.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The roles claim is exactly ROLE_CLIENT, which is what open() compares with to decide whether to
// wait for the funding flags.
const QJsonObject kClientClaims{{"userId", 101}, {"sub", "client1"}, {"roles", "ROLE_CLIENT"}, {"sid", "s1"}};

QJsonObject staffClaims(const QString &role, const QStringList &codes)
{
    // Role and codes share one comma-separated claim: ROLE_DEALER with AUDIT_READ becomes
    // "ROLE_DEALER,AUDIT_READ".
    return {{"userId", 1}, {"sub", "admin"}, {"roles", (QStringList{role} + codes).join(u',')}, {"sid", "s2"}};
}

/// Plain views that record which tab views exist.
class TestFactory : public WorkspaceViewFactory
{
public:
    using WorkspaceViewFactory::WorkspaceViewFactory;
    // Belongs to the test, and null means nothing is recorded. The entries are guarded pointers,
    // so a view the workspace has deleted reads as null in the list.
    QList<QPointer<QWidget>> *created = nullptr;

    QWidget *createMainArea(QWidget *parent) override { return label(QStringLiteral("mainView"), parent); }
    QWidget *createNavigator(QWidget *parent) override { return label(QStringLiteral("navigatorView"), parent); }
    QWidget *createBottomView(const QString &tabId, QWidget *parent) override
    {
        // The name view_ plus the tab's id, such as view_orders, is what panelShows() searches
        // for.
        QWidget *view = label(QStringLiteral("view_") + tabId, parent);
        if (created)
            created->append(view);
        return view;
    }

private:
    static QWidget *label(const QString &name, QWidget *parent)
    {
        // The parent owns the label. The name serves both as the visible text and as the object
        // name, so a screenshot shows which view is open.
        auto *l = new QLabel(name, parent);
        l->setObjectName(name);
        return l;
    }
};

/// With QUORVEX_SCREENSHOTS set to a folder, the widget is saved there as a PNG for a look.
void shoot(QWidget *widget, const QString &name)
{
    // Unset or empty means no picture is taken. The result of saving is not checked, so a folder
    // that cannot be written to does not fail a test.
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (!dir.isEmpty())
        widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

void sendMove(QWidget *w, const QPoint &local, const QPoint &global)
{
    // A move has no button of its own, hence NoButton, while LeftButton in the held buttons makes
    // it part of a drag. The event goes straight to the widget and is handled before the call
    // returns. The caller gives the global point separately because a handle can move under the
    // pointer during the drag, which makes local points unreliable.
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

// Runs the whole signed-in screen against a loopback server, with plain labels in place of the
// real views. init() builds the services from the server upwards, and open() signs in with a set
// of claims, hands the services to a new Workspace and waits until it is on screen. The tests then
// click and drag its widgets and compare what is shown with the navigation state, the stored pins
// and the windows asked for. Answers such as m_me and m_latestVersion must be set before open(),
// which is when they are asked for.
class TestWorkspace : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackServer> m_server;
    // The whole body served for /trader/me. The handler reads this member when the request comes
    // in, so a test may replace it at any time before open().
    QByteArray m_me;
    // Served as latestVersion in companies.json and compared with the 1.0.0 the update checker is
    // given as its own version.
    QString m_latestVersion;
    // Held by value and shared by all tests, unlike the objects built on it, which init() makes
    // anew.
    QNetworkAccessManager m_network;
    std::unique_ptr<TestSettings> m_settings;
    RecordingSounds m_sounds;
    Clock m_clock;
    std::unique_ptr<DirectoryFetch> m_directory;
    std::unique_ptr<BrokerStore> m_brokers;
    std::unique_ptr<UpdateChecker> m_updates;
    std::unique_ptr<RestClient> m_rest;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<QuoteBook> m_quotes;
    std::unique_ptr<TradingStore> m_trading;
    std::unique_ptr<WorkspaceWindows> m_windows;
    std::unique_ptr<AccountList> m_accounts;
    // Every bottom view created during the test, oldest first. last() is the one opened most
    // recently, and closed ones have turned null.
    QList<QPointer<QWidget>> m_views;
    int m_minimized = 0;
    int m_closed = 0;
    // The time the lag meter sees, in nanoseconds. It moves only when a test moves it.
    qint64 m_lagNowNs = 0;
    std::unique_ptr<LagMeter> m_lagMeter;
    // Declared last and so destroyed first. It uses the services above, which must outlive it.
    std::unique_ptr<Workspace> m_workspace;

    /// Signs in with the claims and builds the workspace at 1400x860.
    bool open(const QJsonObject &claims)
    {
        const QString token = makeToken(claims);
        // The handler stays on the server after open() returns, so the token is captured by value.
        // Paths are matched by their ending, which leaves the /demo1/api prefix out of it.
        m_server->setHandler([this, token](const LoopbackRequest &r) {
            if (r.path().endsWith("/auth/login"))
                return LoopbackResponse{200, envelope(QJsonObject{{"token", token}})};
            if (r.path().endsWith("/trader/me"))
                return LoopbackResponse{200, m_me};
            // One file answers two questions: which brokers exist and which version is the latest.
            // The company list is empty, so no broker has a page of its own to open for deposits
            // and withdrawals.
            if (r.path().endsWith("/companies.json"))
                return LoopbackResponse{
                    200,
                    QJsonDocument(QJsonObject{{"companies", QJsonArray()}, {"latestVersion", m_latestVersion}})
                        .toJson()};
            // Everything else, such as positions and orders, is refused, so the workspace has to
            // come up without any trading data.
            return LoopbackResponse{404, envelope(QJsonValue(), false)};
        });
        // Empty until the login has answered, which tells a refused login from one that is still
        // running.
        std::optional<bool> ok;
        m_auth->login(claims.value("sub").toString(), QStringLiteral("pw"), QJsonValue(1), false,
                      [&](bool r) { ok = r; });
        if (!QTest::qWaitFor([&] { return ok.has_value(); }, 5000) || !*ok)
            return false;
        // The own version is 1.0.0, so a latest version of 9.0.0 counts as an update and 1.0.0
        // does not.
        m_updates = std::make_unique<UpdateChecker>(*m_directory, m_clock, 60 * 60 * 1000, QStringLiteral("1.0.0"));
        WorkspaceServices services{
            *m_rest,  *m_live, *m_auth,    *m_trading, *m_quotes,  **m_settings, *m_settings->preferences,
            m_sounds, m_clock, *m_brokers, *m_updates, *m_windows, *m_accounts};
        // Minimize and close only count their calls here, so pressing the exit button does not end
        // the test program.
        services.minimize = [this] { ++m_minimized; };
        services.close = [this] { ++m_closed; };
        services.lagMeter = m_lagMeter.get();
        auto factory = std::make_unique<TestFactory>(services);
        // Has to be set before the factory is moved into the workspace, since the local pointer is
        // null afterwards.
        factory->created = &m_views;
        m_workspace = std::make_unique<Workspace>(services, std::move(factory));
        // A client's funding flags are asked for at once; their answer is awaited here.
        const bool client = claims.value("roles").toString() == u"ROLE_CLIENT";
        // The spy is made before the first wait below. The flags may arrive while the window is
        // being shown, and a spy made later would miss the signal.
        QSignalSpy loaded(&m_workspace->funding(), &WorkspaceFunding::flagsLoaded);
        m_workspace->resize(1400, 860);
        m_workspace->show();
        if (!QTest::qWaitForWindowExposed(m_workspace.get()))
            return false;
        // Staff need no flags. For a client the signals already received are looked at first:
        // wait() accepts only a new signal, so calling it after the answer had come would run into
        // the five-second limit.
        return !client || !loaded.isEmpty() || loaded.wait(5000);
    }

    WorkspaceNavigation &nav() { return m_workspace->navigation(); }
    BottomTabBar *bar() { return m_workspace->bottomTabBar(); }
    template <typename T = QWidget>
    T *find(const QString &name)
    {
        return m_workspace->findChild<T *>(name);
    }
    // The raw JSON text of the pinned tabs. Tests compare it exactly, so they check the order and
    // also the pins this user cannot see.
    QString stored() { return m_settings->preferences->value(WorkspaceNavigation::kPinnedKey); }
    void clickTab(const QString &id, Qt::MouseButton button = Qt::LeftButton)
    {
        // tabRect() is in the bar's own coordinates, so the bar itself takes the click. The right
        // button opens the tab's menu.
        QTest::mouseClick(bar(), button, {}, bar()->tabRect(id).center());
    }
    bool panelShows(const QString &id)
    {
        // Asks three separate things: the panel is visible, the workspace names this tab as the
        // shown one, and a view made for it really exists.
        return m_workspace->bottomPanel()->isVisible() && m_workspace->shownBottomView() == id &&
            find(QStringLiteral("view_") + id) != nullptr;
    }

private Q_SLOTS:
    // The theme applies to the whole application, so it is set once before the first widget is
    // made.
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        // The server comes first because the addresses used below are taken from it.
        m_server = std::make_unique<LoopbackServer>();
        // Both flags are on unless a test replaces them, so a client normally gets both funding
        // buttons.
        m_me = envelope(QJsonObject{{"depositAllowed", true}, {"withdrawalAllowed", true}});
        m_latestVersion = QStringLiteral("1.0.0");
        m_settings = std::make_unique<TestSettings>();
        m_directory =
            std::make_unique<DirectoryFetch>(m_network, m_server->url(QStringLiteral("/companies/companies.json")));
        m_brokers = std::make_unique<BrokerStore>(*m_directory, **m_settings);
        const QString base = m_server->url(QStringLiteral("/demo1/api")).toString();
        SettingsStorage &settings = **m_settings;
        // Address and token are passed as functions. Nobody is signed in yet, so the token has to
        // be read from the settings later, once login has stored it.
        m_rest = std::make_unique<RestClient>(
            m_network, [base] { return base; }, [&settings] { return settings.readToken(); }, [] {});
        m_auth = std::make_unique<AuthStore>(*m_rest, settings);
        m_auth->initialize();
        m_live =
            std::make_unique<LiveChannel>([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
        // The trading store asks for the current user through this plain pointer. That holds
        // because cleanup() destroys the store before the AuthStore.
        AuthStore *auth = m_auth.get();
        m_quotes = std::make_unique<QuoteBook>(*m_rest, *m_live);
        m_accounts = std::make_unique<AccountList>(*m_rest);
        m_trading = std::make_unique<TradingStore>(*m_rest, *m_live, *m_quotes, *m_accounts, settings, m_clock,
                                                   [auth] { return auth->user(); });
        m_windows = std::make_unique<WorkspaceWindows>();
        // Drops the null entries left by the previous test, so last() cannot point into it.
        m_views.clear();
        m_minimized = m_closed = 0;
        m_lagNowNs = 0;
        // The meter takes its time from m_lagNowNs instead of the real clock, which lets a test
        // pass a minute in no time.
        m_lagMeter = std::make_unique<LagMeter>([this] { return m_lagNowNs; });
    }

    void cleanup()
    {
        // Roughly the reverse of init(): users go before what they use. The workspace is first
        // because it refers to nearly everything, and the server is last because the clients above
        // talk to it.
        m_workspace.reset();
        m_lagMeter.reset();
        m_trading.reset();
        m_accounts.reset();
        m_quotes.reset();
        m_live.reset();
        m_auth.reset();
        m_rest.reset();
        m_updates.reset();
        m_brokers.reset();
        m_directory.reset();
        m_settings.reset();
        m_server.reset();
    }

    void staffHeaderAndAdministrationGroup()
    {
        // These three codes bring four items to the strip: risk, audit, live-transactions and
        // reports.
        QVERIFY(open(
            staffClaims(QStringLiteral("ROLE_SUPER_ADMIN"),
                        {QStringLiteral("RISK_READ"), QStringLiteral("REPORT_READ"), QStringLiteral("AUDIT_READ")})));
        // The role is shown without its ROLE_ prefix.
        QCOMPARE(find<QLabel>(QStringLiteral("userLine"))->text(), QStringLiteral("admin / SUPER_ADMIN"));
        QVERIFY(find(QStringLiteral("group_home"))->isVisible());
        QVERIFY(find(QStringLiteral("group_administration"))->isVisible());
        QVERIFY(find(QStringLiteral("group_help"))->isVisible());
        // The View group's button exists but stays hidden, so it is checked for visibility and not
        // for null.
        QVERIFY(!find(QStringLiteral("group_view"))->isVisible());
        QCOMPARE(find<QPushButton>(QStringLiteral("group_home"))->property("highlighted").toBool(), true);
        QVERIFY(!m_workspace->header()->activeClientBadge()->isVisible());

        // Administration opens its first item's panel; the strip lists the items the codes allow.
        QTest::mouseClick(find(QStringLiteral("group_administration")), Qt::LeftButton);
        QVERIFY(panelShows(QStringLiteral("risk")));
        QCOMPARE(find<QPushButton>(QStringLiteral("group_administration"))->property("highlighted").toBool(), true);
        QVERIFY(find(QStringLiteral("item_risk")) && find(QStringLiteral("item_audit")) &&
                find(QStringLiteral("item_live-transactions")) && find(QStringLiteral("item_reports")));
        // Even ROLE_SUPER_ADMIN gets no settings item here: items follow the codes in the token,
        // not the name of the role.
        QVERIFY(!find(QStringLiteral("item_settings")));
        QVERIFY(!find(QStringLiteral("newPositionButton")));
        QVERIFY(!find(QStringLiteral("manualPositionButton")));
        // Opening an item that was not on the bottom bar also adds its tab, at the end.
        QCOMPARE(bar()->tabIds().last(), QStringLiteral("risk"));
        QPointer<QWidget> riskView = m_views.last();

        // A second click closes it again; its view is gone.
        QTest::mouseClick(find(QStringLiteral("group_administration")), Qt::LeftButton);
        QVERIFY(!m_workspace->bottomPanel()->isVisible());
        // The panel hides at once, but the view is deleted through the event loop, so its end is
        // waited for.
        QTRY_VERIFY(riskView.isNull());
        // Staff never ask for the funding flags.
        for (const LoopbackRequest &r : m_server->requests())
            QVERIFY(!r.path().endsWith("/trader/me"));
    }

    void bottomTabOpensClosesAndReplacesItsView()
    {
        QVERIFY(open(kClientClaims));
        // The tabs a client starts with. The stored list also holds reports, which is not shown to
        // a client, as the drag test makes visible.
        QCOMPARE(
            bar()->tabIds(),
            (QStringList{QStringLiteral("positions"), QStringLiteral("orders"), QStringLiteral("client-history")}));
        // This tab carries a count in its label and History does not. The count is 0 because the
        // server hands out no positions.
        QCOMPARE(bar()->tabText(QStringLiteral("positions")), QStringLiteral("Positions (0)"));
        QCOMPARE(bar()->tabText(QStringLiteral("client-history")), QStringLiteral("History"));
        QVERIFY(!m_workspace->bottomPanel()->isVisible());

        clickTab(QStringLiteral("orders"));
        QVERIFY(panelShows(QStringLiteral("orders")));
        // The height a panel has before anyone resizes it. The rows of resizeBarClamps_data() are
        // worked out from this 260.
        QCOMPARE(m_workspace->bottomPanel()->height(), 260);
        QVERIFY(find<QPushButton>(QStringLiteral("item_orders"))->property("highlighted").toBool());
        QPointer<QWidget> orders = m_views.last();

        clickTab(QStringLiteral("positions"));
        QVERIFY(panelShows(QStringLiteral("positions")));
        // Switching tabs deletes the old view instead of hiding it, so only one bottom view exists
        // at a time.
        QTRY_VERIFY(orders.isNull());

        // The close mark closes the panel and keeps the tab.
        QTest::mouseClick(bar(), Qt::LeftButton, {}, bar()->closeRect(QStringLiteral("positions")).center());
        QVERIFY(!m_workspace->bottomPanel()->isVisible());
        QVERIFY(bar()->tabIds().contains(QStringLiteral("positions")));
        // Only the open tab has a close mark. Once the panel is closed, its rectangle is empty.
        QVERIFY(bar()->closeRect(QStringLiteral("positions")).isEmpty());

        // Clicking the open tab itself closes it too.
        clickTab(QStringLiteral("orders"));
        clickTab(QStringLiteral("orders"));
        QVERIFY(!m_workspace->bottomPanel()->isVisible());
        QCOMPARE(m_workspace->shownBottomView(), QString());
    }

    void resizeBarClamps_data()
    {
        QTest::addColumn<QList<int>>("moves"); // vertical pointer offsets from the press, in order
        QTest::addColumn<int>("height");

        // Offsets count from the press and upwards is negative, so the panel grows from 260 to 260
        // + 90 = 350. If the moves were added up, the result would be 260 + 130 = 390.
        QTest::newRow("up 90") << QList<int>{-40, -90} << 350;
        // Downwards shrinks it: 260 - 100 = 160.
        QTest::newRow("down 100") << QList<int>{100} << 160;
        // The first move asks for 560 and the second for 1460, which is cut to the upper limit of
        // 700.
        QTest::newRow("far up stops at 700") << QList<int>{-300, -1200} << 700;
        // 260 - 900 would be negative and is raised to the lower limit of 100.
        QTest::newRow("far down stops at 100") << QList<int>{900} << 100;
    }

    void resizeBarClamps()
    {
        QFETCH(QList<int>, moves);
        QFETCH(int, height);
        QVERIFY(open(kClientClaims));
        m_workspace->resize(1400, 1100); // room for the tallest panel
        clickTab(QStringLiteral("positions"));
        PanelResizeBar *handle = m_workspace->bottomPanel()->resizeBar();
        const QPoint start(handle->width() / 2, 2);
        // Taken once, before the drag. The handle travels with the panel's edge, so a global point
        // worked out from it later would already include the resize.
        const QPoint global = handle->mapToGlobal(start);
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        for (int dy : moves)
            sendMove(handle, start + QPoint(0, dy), global + QPoint(0, dy));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, moves.last()));
        // The navigation takes the new height during the move itself. The panel gets it through
        // the layout, which may need a turn of the event loop, so that check waits.
        QCOMPARE(nav().panelHeight(), height);
        QTRY_COMPARE(m_workspace->bottomPanel()->height(), height);
        // Released: moving no longer resizes.
        sendMove(handle, start, global + QPoint(0, -50));
        // The same kind of move without a press before it must leave the height alone.
        QCOMPARE(nav().panelHeight(), height);
    }

    void aShortWindowKeepsThePanelInside()
    {
        QVERIFY(open(kClientClaims));
        m_workspace->resize(1024, 700);
        clickTab(QStringLiteral("positions"));
        // Asks for the tallest panel, 700, in a window that is itself only 700 high, so the
        // request cannot be met in full.
        nav().setPanelHeight(WorkspaceNavigation::kMaxPanelHeight);
        BottomPanel *panel = m_workspace->bottomPanel();
        // The panel gives way so that everything below it stays on screen and the middle band keeps some rows.
        QTRY_VERIFY(panel->geometry().bottom() < bar()->geometry().top());
        QVERIFY(bar()->geometry().bottom() < m_workspace->height());
        QVERIFY(panel->height() < WorkspaceNavigation::kMaxPanelHeight);
        // At least 140 pixels stay free between the tab strip and the panel for the area in the
        // middle.
        QVERIFY(panel->geometry().top() - m_workspace->tabStrip()->geometry().bottom() >= 140);

        // A drag starts from the height shown, so the first pixels move the edge at once.
        PanelResizeBar *handle = panel->resizeBar();
        // The height on screen is smaller than the 700 asked for. Were the drag to start from 700,
        // moving down by 30 would give 670, still more than fits, and the edge would not move at
        // all.
        const int shown = panel->height();
        const QPoint start(handle->width() / 2, 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        sendMove(handle, start + QPoint(0, 30), handle->mapToGlobal(start) + QPoint(0, 30));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, 30));
        // Dragging also replaces the height asked for: it is now the shown height less 30, no
        // longer 700.
        QCOMPARE(nav().panelHeight(), shown - 30);
        QTRY_COMPARE(panel->height(), shown - 30);

        // A taller window gives the asked height back.
        nav().setPanelHeight(600);
        // The 600 was asked for while the window was still short. It has to be remembered and
        // applied once there is room.
        m_workspace->resize(1400, 1100);
        QTRY_COMPARE(panel->height(), 600);
    }

    void unpinFromTheContextMenu()
    {
        QVERIFY(open(kClientClaims));
        clickTab(QStringLiteral("orders"));

        // Unpinning another tab leaves the open one.
        clickTab(QStringLiteral("client-history"), Qt::RightButton);
        // The bar uses the same menu object for each tab, so this pointer also serves for the
        // second unpin further down.
        ContextMenu *menu = bar()->contextMenu();
        QVERIFY(menu && menu->isOpen());
        QCOMPARE(menu->shownEntries().size(), 1);
        QCOMPARE(menu->shownEntries().first().label, QStringLiteral("Unpin Tab"));
        QVERIFY(menu->shownEntries().first().danger);
        // The menu receives the click itself, at its first and only entry.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(0).center());
        QVERIFY(!menu->isOpen());
        QVERIFY(panelShows(QStringLiteral("orders")));
        // Only client-history has left the list. The reports pin, hidden from this user, must
        // survive each save.
        QCOMPARE(stored(), QStringLiteral("[\"positions\",\"orders\",\"reports\"]"));

        // Unpinning the open tab closes the panel.
        clickTab(QStringLiteral("orders"), Qt::RightButton);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(0).center());
        QVERIFY(!m_workspace->bottomPanel()->isVisible());
        QCOMPARE(bar()->tabIds(), QStringList{QStringLiteral("positions")});
        // With orders gone as well, the bar shows a single tab while two pins are stored.
        QCOMPARE(stored(), QStringLiteral("[\"positions\",\"reports\"]"));

        // Choosing an unpinned item in the strip pins it at the end and opens it.
        QTest::mouseClick(find(QStringLiteral("item_client-history")), Qt::LeftButton);
        QVERIFY(panelShows(QStringLiteral("client-history")));
        // On the bar the new tab follows positions directly. In the stored list it stands after
        // the hidden reports, because pinning appends to the end of the whole list.
        QCOMPARE(bar()->tabIds(), (QStringList{QStringLiteral("positions"), QStringLiteral("client-history")}));
        QCOMPARE(stored(), QStringLiteral("[\"positions\",\"reports\",\"client-history\"]"));
    }

    void dragReordersAndSavesAtOnce()
    {
        QVERIFY(open(kClientClaims));
        // Both rectangles are read before the press, since the tabs change places during the drag
        // and later readings would differ.
        const QRect from = bar()->tabRect(QStringLiteral("positions"));
        const QRect past = bar()->tabRect(QStringLiteral("client-history"));
        QTest::mousePress(bar(), Qt::LeftButton, {}, from.center());
        // The drag goes in three steps: 12 pixels to get it going, then onto the middle of the
        // last tab, then 10 pixels past its right edge. The height stays the same throughout.
        const QList<QPoint> path{from.center() + QPoint(12, 0), QPoint(past.center().x(), from.center().y()),
                                 QPoint(past.right() + 10, from.center().y())};
        for (const QPoint &p : path)
            sendMove(bar(), p, bar()->mapToGlobal(p));
        QTest::mouseRelease(bar(), Qt::LeftButton, {}, path.last());
        QCOMPARE(
            bar()->tabIds(),
            (QStringList{QStringLiteral("orders"), QStringLiteral("client-history"), QStringLiteral("positions")}));
        // The stored Reports (not shown to a client) keeps its slot.
        QCOMPARE(stored(), QStringLiteral("[\"orders\",\"client-history\",\"positions\",\"reports\"]"));
        // A drag is not a click: no panel opened.
        QVERIFY(!m_workspace->bottomPanel()->isVisible());
    }

    void keyboardOnTheBottomBar()
    {
        QVERIFY(open(kClientClaims));
        bar()->setFocus();
        // The keyboard starts at the first tab, positions, so one step right reaches orders, and
        // Space opens it like a click.
        QTest::keyClick(bar(), Qt::Key_Right);
        QTest::keyClick(bar(), Qt::Key_Space);
        QVERIFY(panelShows(QStringLiteral("orders")));
        // With Ctrl the tab moves instead of the selection: orders changes places with
        // client-history, and the new order is stored at once.
        QTest::keyClick(bar(), Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(
            bar()->tabIds(),
            (QStringList{QStringLiteral("positions"), QStringLiteral("client-history"), QStringLiteral("orders")}));
        QCOMPARE(stored(), QStringLiteral("[\"positions\",\"client-history\",\"orders\",\"reports\"]"));
        // Escape closes the panel from the keyboard, while the tabs stay as they are.
        QTest::keyClick(bar(), Qt::Key_Escape);
        QVERIFY(!m_workspace->bottomPanel()->isVisible());
    }

    void clientStripActions_data()
    {
        QTest::addColumn<bool>("deposit");
        QTest::addColumn<bool>("withdrawal");
        QTest::newRow("both") << true << true;
        QTest::newRow("withdrawal only") << false << true;
        QTest::newRow("deposit only") << true << false;
        QTest::newRow("neither") << false << false;
    }

    void clientStripActions()
    {
        QFETCH(bool, deposit);
        QFETCH(bool, withdrawal);
        // Must come before open(), which waits for exactly this answer.
        m_me = envelope(QJsonObject{{"depositAllowed", deposit}, {"withdrawalAllowed", withdrawal}});
        QVERIFY(open(kClientClaims));
        // The row's name becomes part of the file name: "withdrawal only" gives
        // workspace-strip-withdrawal-only.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        shoot(m_workspace.get(), QStringLiteral("workspace-strip-") + tag);
        // A button that is not allowed is not created at all, so it is looked for by null and not
        // by visibility.
        QCOMPARE(find(QStringLiteral("depositButton")) != nullptr, deposit);
        QCOMPARE(find(QStringLiteral("withdrawButton")) != nullptr, withdrawal);
        QVERIFY(find(QStringLiteral("newPositionButton"))->isVisible());
        QVERIFY(find(QStringLiteral("item_dashboard"))->isVisible());
        if (deposit)
            QVERIFY(find(QStringLiteral("depositButton"))->isVisible());
        if (deposit)
            QCOMPARE(find<QPushButton>(QStringLiteral("depositButton"))->text(), QStringLiteral(" DEPOSIT"));
        if (withdrawal) {
            // Without a broker page the trader funds window opens.
            QCOMPARE(find<QPushButton>(QStringLiteral("withdrawButton"))->text(), QStringLiteral(" WITHDRAW"));
            QTest::mouseClick(find(QStringLiteral("withdrawButton")), Qt::LeftButton);
            // The windows object records which kind of funds window was asked for, so the test
            // needs no look inside the window.
            QCOMPARE(m_windows->traderFundsType(), QStringLiteral("WITHDRAW"));
            // The funds window is modal over the workspace: close it before using the strip again.
            m_windows->closeTraderFunds();
        }
        // Pressed directly: the windows that just opened and closed may still be fading over the strip.
        auto *create = find<QPushButton>(QStringLiteral("newPositionButton"));
        QCOMPARE(create->text(), QStringLiteral(" NEW POSITION"));
        create->click();
        QVERIFY(m_windows->isTicketOpen());
        // The button is a switch: a second press closes the ticket it opened.
        create->click();
        QVERIFY(!m_windows->isTicketOpen());
        // Help has no trading actions; a client never gets the Administration group.
        // The funds window fades out over the workspace before the strip takes clicks again.
        QWidget *help = find(QStringLiteral("group_help"));
        // widgetAt() returns whatever lies on top at that point, so it equals the button only once
        // nothing covers it any more.
        QTRY_COMPARE(QApplication::widgetAt(help->mapToGlobal(help->rect().center())), help);
        QTest::mouseClick(find(QStringLiteral("group_help")), Qt::LeftButton);
        QVERIFY(!find(QStringLiteral("newPositionButton")));
        // The group's button exists for a client too, but is hidden.
        QVERIFY(!find(QStringLiteral("group_administration"))->isVisible());
    }

    void failedFundingFlagsHideTheButtons()
    {
        // The status is still 200 but the body is not JSON, so reading the flags fails. open()
        // succeeds all the same, which shows that flagsLoaded is sent after a failure too; a
        // client whose flags cannot be read gets neither button.
        m_me = QByteArray("oops");
        QVERIFY(open(kClientClaims));
        QVERIFY(!find(QStringLiteral("depositButton")));
        QVERIFY(!find(QStringLiteral("withdrawButton")));
        QVERIFY(find(QStringLiteral("newPositionButton")));
    }

    void manualPositionForItsCode()
    {
        QVERIFY(open(staffClaims(QStringLiteral("ROLE_DEALER"), {QStringLiteral("MANUAL_TRADE_EXECUTE")})));
        QTest::mouseClick(find(QStringLiteral("group_administration")), Qt::LeftButton);
        // No item is visible (the code opens no tab) but the group shows its action.
        QCOMPARE(nav().activeTab(), QString());
        // With this code alone the click finds no item to open, so the strip stays on home and no
        // manual position button appears.
        QCOMPARE(m_workspace->tabStrip()->group(), QStringLiteral("home"));
        QVERIFY(!find(QStringLiteral("manualPositionButton")));

        // Signs in again on the same services and replaces the workspace. AUDIT_READ now gives the
        // group an item to open, and the action appears along with it.
        QVERIFY(open(staffClaims(QStringLiteral("ROLE_DEALER"),
                                 {QStringLiteral("MANUAL_TRADE_EXECUTE"), QStringLiteral("AUDIT_READ")})));
        QTest::mouseClick(find(QStringLiteral("group_administration")), Qt::LeftButton);
        auto *manual = find<QPushButton>(QStringLiteral("manualPositionButton"));
        QVERIFY(manual);
        QCOMPARE(manual->text(), QStringLiteral(" MANUAL POSITION"));
        QTest::mouseClick(manual, Qt::LeftButton);
        QVERIFY(m_windows->isManualPositionOpen());
    }

    void windowButtons()
    {
        QVERIFY(open(kClientClaims));
        QCOMPARE(find<QPushButton>(QStringLiteral("minimizeButton"))->text(), QStringLiteral(" MIN"));
        QCOMPARE(find<QPushButton>(QStringLiteral("minimizeButton"))->toolTip(), QStringLiteral("Minimize"));
        QTest::mouseClick(find(QStringLiteral("minimizeButton")), Qt::LeftButton);
        QTest::mouseClick(find(QStringLiteral("exitButton")), Qt::LeftButton);
        // Each button must reach its own callback exactly once.
        QCOMPARE(m_minimized, 1);
        QCOMPARE(m_closed, 1);
        QCOMPARE(find<QPushButton>(QStringLiteral("logoutButton"))->text(), QStringLiteral(" LOGOUT"));
        QTest::mouseClick(find(QStringLiteral("logoutButton")), Qt::LeftButton);
        // Signing out takes effect within the click, without waiting for the server.
        QVERIFY(!m_auth->isAuthenticated());
    }

    void updateIndicator_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("available");
        QTest::newRow("newer version") << QStringLiteral("9.0.0") << true;
        QTest::newRow("same version") << QStringLiteral("1.0.0") << false;
    }

    void updateIndicator()
    {
        QFETCH(QString, latest);
        QFETCH(bool, available);
        // Set before open(), because the version is fetched once the workspace is there.
        m_latestVersion = latest;
        QVERIFY(open(staffClaims(QStringLiteral("ROLE_ADMIN"), {QStringLiteral("APP_UPDATE_READ")})));
        HeaderIconButton *updates = m_workspace->header()->updatesButton();
        // Until the check has finished, the dot says nothing about the version, so the test waits
        // for it first.
        QTRY_VERIFY(!m_updates->checking());
        QCOMPARE(updates->isDotVisible(), available);
        if (available)
            shoot(m_workspace->header(), QStringLiteral("workspace-header-update"));
        QCOMPARE(updates->toolTip(), available ? QStringLiteral("Update Available!") : QStringLiteral("Notifications"));

        // It activates app-update: highlighted, its panel open; the settings button is not this user's.
        QTest::mouseClick(updates, Qt::LeftButton);
        QVERIFY(updates->isHighlighted());
        QVERIFY(panelShows(QStringLiteral("app-update")));
        // This user has only APP_UPDATE_READ, so pressing the settings button must have no effect:
        // the button is not highlighted and the active tab stays.
        QTest::mouseClick(m_workspace->header()->settingsButton(), Qt::LeftButton);
        QVERIFY(!m_workspace->header()->settingsButton()->isHighlighted());
        QCOMPARE(nav().activeTab(), QStringLiteral("app-update"));
    }

    void lagMarkShowsWhileTheScreenLags()
    {
        QVERIFY(open(staffClaims(QStringLiteral("ROLE_ADMIN"), {})));
        auto *mark = find(QStringLiteral("lagMark"));
        QVERIFY(mark);
        QVERIFY(!mark->isVisible());
        // A minute of probes (five a second) of which a few are very late: the p99 goes above 50 ms.
        auto probe = [this](qint64 delayMs) {
            // Each probe moves the time on by 200 ms, written in nanoseconds, while recordDelay()
            // takes the delay in microseconds: 4 ms becomes 4000.
            m_lagNowNs += 200LL * 1000 * 1000;
            m_lagMeter->recordDelay(m_lagNowNs, delayMs * 1000);
        };
        // 290 quick probes and 10 late ones make 300, or 60 seconds at five a second. The late
        // ones are 3.3 percent, more than the one percent above the p99, so the p99 becomes 80 ms
        // while the p50 stays at 4. Two late probes would be only 0.7 percent and leave the p99 at
        // 4.
        for (int i = 0; i < 290; ++i)
            probe(4);
        for (int i = 0; i < 10; ++i)
            probe(80);
        // Checked without waiting: the mark has to react to the probe itself.
        QVERIFY(mark->isVisible());
        // On the status strip, at its right end, clear of the tabs.
        QCOMPARE(mark->parentWidget(), static_cast<QWidget *>(bar()));
        QVERIFY(bar()->rect().contains(mark->geometry()));
        // Its right edge lies within the last 40 pixels of the bar. The same check is made again
        // after the window has become narrower.
        QVERIFY(mark->geometry().right() > bar()->width() - 40);
        for (const QString &id : bar()->tabIds())
            QVERIFY(!bar()->tabRect(id).intersects(mark->geometry()));
        // Sent as if the pointer were resting on the mark, and before the text is read, so the
        // tooltip can be filled with the current figures.
        QHelpEvent help(QEvent::ToolTip, mark->rect().center(), mark->mapToGlobal(mark->rect().center()));
        QApplication::sendEvent(mark, &help);
        QCOMPARE(mark->toolTip(),
                 QStringLiteral("The screen is slow to respond. Event-loop delay over the last "
                                "minute: p50 4 ms, p99 80 ms, max 80 ms."));
        shoot(m_workspace.get(), QStringLiteral("workspace-lag-mark"));
        // It follows the bar when the window is resized.
        m_workspace->resize(1100, 860);
        QTRY_VERIFY(mark->geometry().right() > bar()->width() - 40);

        // A quiet minute later it goes.
        for (int i = 0; i < 300; ++i)
            probe(4);
        // 300 more probes of 4 ms cover another full minute, so the late ones have dropped out of
        // the window and the p99 is back at 4 ms.
        QVERIFY(!mark->isVisible());
    }

    void navigatorEdgeDrag_data()
    {
        // Where the pointer ends up, measured from the left edge of the window and not from the
        // handle.
        QTest::addColumn<int>("windowX");
        QTest::addColumn<int>("width");
        QTest::newRow("inside the range") << 330 << 330;
        // 190 is still accepted as a drag but lies under the smallest width, so it is raised to
        // 200.
        QTest::newRow("190 sets the minimum") << 190 << 200;
        // Too far out, the move is ignored instead of being cut to a limit: the width stays at the
        // 280 it started with. The same goes for 120 in the next row.
        QTest::newRow("490 changes nothing") << 490 << 280;
        QTest::newRow("below 180 changes nothing") << 120 << 280;
    }

    void navigatorEdgeDrag()
    {
        QFETCH(int, windowX);
        QFETCH(int, width);
        QVERIFY(open(kClientClaims));
        NavigatorArea *area = m_workspace->navigatorArea();
        QCOMPARE(area->panelWidth(), 280);
        QVERIFY(find(QStringLiteral("navigatorView"))->isVisible());
        QWidget *handle = area->handle();
        const QPoint start(2, 20);
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // The height of the press in window coordinates is kept for the move, so the drag is
        // purely sideways.
        const int y = handle->mapTo(handle->window(), start).y();
        // The event is sent to the handle, so the target in the window has to be turned into the
        // handle's coordinates. It may well lie outside the handle or be negative, as happens in a
        // real drag.
        const QPoint target = handle->mapFrom(handle->window(), QPoint(windowX, y));
        sendMove(handle, target, handle->mapToGlobal(target));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, target);
        QCOMPARE(area->panelWidth(), width);
    }
};

// Supplies main() with a QApplication, which the widgets need. The include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"

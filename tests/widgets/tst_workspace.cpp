// The signed-in screen driven through its widgets, offscreen, against a loopback server: menu groups, the tab
// strip's actions, the bottom tab bar (toggle, close mark, unpin menu, drag to reorder), the panel and navigator
// resize handles, the header's buttons.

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

using namespace Qt::Literals::StringLiterals;

namespace {

const QJsonObject kClientClaims{{"userId", 101}, {"sub", "client1"}, {"roles", "ROLE_CLIENT"}, {"sid", "s1"}};

QJsonObject staffClaims(const QString &role, const QStringList &codes)
{
    return {{"userId", 1}, {"sub", "admin"}, {"roles", (QStringList{role} + codes).join(u',')}, {"sid", "s2"}};
}

/// Plain views that record which tab views exist.
class TestFactory : public WorkspaceViewFactory
{
public:
    using WorkspaceViewFactory::WorkspaceViewFactory;
    QList<QPointer<QWidget>> *created = nullptr;

    QWidget *createMainArea(QWidget *parent) override { return label(u"mainView"_s, parent); }
    QWidget *createNavigator(QWidget *parent) override { return label(u"navigatorView"_s, parent); }
    QWidget *createBottomView(const QString &tabId, QWidget *parent) override
    {
        QWidget *view = label(u"view_"_s + tabId, parent);
        if (created)
            created->append(view);
        return view;
    }

private:
    static QWidget *label(const QString &name, QWidget *parent)
    {
        auto *l = new QLabel(name, parent);
        l->setObjectName(name);
        return l;
    }
};

/// With QUORVEX_SCREENSHOTS set to a folder, the widget is saved there as a PNG for a look.
void shoot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (!dir.isEmpty())
        widget->grab().save(dir + u'/' + name + u".png"_s);
}

void sendMove(QWidget *w, const QPoint &local, const QPoint &global)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(global), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackServer> m_server;
    QByteArray m_me;
    QString m_latestVersion;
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
    QList<QPointer<QWidget>> m_views;
    int m_minimized = 0;
    int m_closed = 0;
    std::unique_ptr<Workspace> m_workspace;

    /// Signs in with the claims and builds the workspace at 1400x860.
    bool open(const QJsonObject &claims)
    {
        const QString token = makeToken(claims);
        m_server->setHandler([this, token](const LoopbackRequest &r) {
            if (r.path().endsWith("/auth/login"))
                return LoopbackResponse{200, envelope(QJsonObject{{"token", token}})};
            if (r.path().endsWith("/trader/me"))
                return LoopbackResponse{200, m_me};
            if (r.path().endsWith("/companies.json"))
                return LoopbackResponse{
                    200,
                    QJsonDocument(QJsonObject{{"companies", QJsonArray()}, {"latestVersion", m_latestVersion}})
                        .toJson()};
            return LoopbackResponse{404, envelope(QJsonValue(), false)};
        });
        std::optional<bool> ok;
        m_auth->login(claims.value("sub").toString(), u"pw"_s, QJsonValue(1), false, [&](bool r) { ok = r; });
        if (!QTest::qWaitFor([&] { return ok.has_value(); }, 5000) || !*ok)
            return false;
        m_updates = std::make_unique<UpdateChecker>(*m_directory, m_clock, 60 * 60 * 1000, u"1.0.0"_s);
        WorkspaceServices services{
            *m_rest,  *m_live, *m_auth,    *m_trading, *m_quotes,  **m_settings, *m_settings->preferences,
            m_sounds, m_clock, *m_brokers, *m_updates, *m_windows, *m_accounts};
        services.minimize = [this] { ++m_minimized; };
        services.close = [this] { ++m_closed; };
        auto factory = std::make_unique<TestFactory>(services);
        factory->created = &m_views;
        m_workspace = std::make_unique<Workspace>(services, std::move(factory));
        // A client's funding flags are asked for at once; their answer is awaited here.
        const bool client = claims.value("roles").toString() == u"ROLE_CLIENT";
        QSignalSpy loaded(&m_workspace->funding(), &WorkspaceFunding::flagsLoaded);
        m_workspace->resize(1400, 860);
        m_workspace->show();
        if (!QTest::qWaitForWindowExposed(m_workspace.get()))
            return false;
        return !client || !loaded.isEmpty() || loaded.wait(5000);
    }

    WorkspaceNavigation &nav() { return m_workspace->navigation(); }
    BottomTabBar *bar() { return m_workspace->bottomTabBar(); }
    template <typename T = QWidget>
    T *find(const QString &name)
    {
        return m_workspace->findChild<T *>(name);
    }
    QString stored() { return m_settings->preferences->value(WorkspaceNavigation::kPinnedKey); }
    void clickTab(const QString &id, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(bar(), button, {}, bar()->tabRect(id).center());
    }
    bool panelShows(const QString &id)
    {
        return m_workspace->bottomPanel()->isVisible() && m_workspace->shownBottomView() == id &&
            find(u"view_"_s + id) != nullptr;
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_server = std::make_unique<LoopbackServer>();
        m_me = envelope(QJsonObject{{"depositAllowed", true}, {"withdrawalAllowed", true}});
        m_latestVersion = u"1.0.0"_s;
        m_settings = std::make_unique<TestSettings>();
        m_directory = std::make_unique<DirectoryFetch>(m_network, m_server->url(u"/companies/companies.json"_s));
        m_brokers = std::make_unique<BrokerStore>(*m_directory, **m_settings);
        const QString base = m_server->url(u"/demo1/api"_s).toString();
        SettingsStorage &settings = **m_settings;
        m_rest = std::make_unique<RestClient>(
            m_network, [base] { return base; }, [&settings] { return settings.readToken(); }, [] {});
        m_auth = std::make_unique<AuthStore>(*m_rest, settings, m_sounds);
        m_auth->initialize();
        m_live =
            std::make_unique<LiveChannel>([] { return QString(); }, [] { return QString(); }, [] { return QString(); });
        AuthStore *auth = m_auth.get();
        m_quotes = std::make_unique<QuoteBook>(*m_rest, *m_live);
        m_trading = std::make_unique<TradingStore>(*m_rest, *m_live, *m_quotes, settings, m_sounds, m_clock,
                                                   [auth] { return auth->user(); });
        m_windows = std::make_unique<WorkspaceWindows>();
        m_accounts = std::make_unique<AccountList>(*m_rest);
        m_views.clear();
        m_minimized = m_closed = 0;
    }

    void cleanup()
    {
        m_workspace.reset();
        m_accounts.reset();
        m_trading.reset();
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
        QVERIFY(open(staffClaims(u"ROLE_SUPER_ADMIN"_s, {u"RISK_READ"_s, u"REPORT_READ"_s, u"AUDIT_READ"_s})));
        QCOMPARE(find<QLabel>(u"userLine"_s)->text(), u"admin / SUPER_ADMIN"_s);
        QVERIFY(find(u"group_home"_s)->isVisible());
        QVERIFY(find(u"group_administration"_s)->isVisible());
        QVERIFY(find(u"group_help"_s)->isVisible());
        QVERIFY(!find(u"group_view"_s)->isVisible());
        QCOMPARE(find<QPushButton>(u"group_home"_s)->property("highlighted").toBool(), true);
        QVERIFY(!m_workspace->header()->activeClientBadge()->isVisible());

        // Administration opens its first item's panel; the strip lists the items the codes allow.
        QTest::mouseClick(find(u"group_administration"_s), Qt::LeftButton);
        QVERIFY(panelShows(u"risk"_s));
        QCOMPARE(find<QPushButton>(u"group_administration"_s)->property("highlighted").toBool(), true);
        QVERIFY(find(u"item_risk"_s) && find(u"item_audit"_s) && find(u"item_live-transactions"_s) &&
                find(u"item_reports"_s));
        QVERIFY(!find(u"item_settings"_s));
        QVERIFY(!find(u"newPositionButton"_s));
        QVERIFY(!find(u"manualPositionButton"_s));
        QCOMPARE(bar()->tabIds().last(), u"risk"_s);
        QPointer<QWidget> riskView = m_views.last();

        // A second click closes it again; its view is gone.
        QTest::mouseClick(find(u"group_administration"_s), Qt::LeftButton);
        QVERIFY(!m_workspace->bottomPanel()->isVisible());
        QTRY_VERIFY(riskView.isNull());
        // Staff never ask for the funding flags.
        for (const LoopbackRequest &r : m_server->requests())
            QVERIFY(!r.path().endsWith("/trader/me"));
    }

    void bottomTabOpensClosesAndReplacesItsView()
    {
        QVERIFY(open(kClientClaims));
        QCOMPARE(bar()->tabIds(), (QStringList{u"positions"_s, u"orders"_s, u"client-history"_s}));
        QCOMPARE(bar()->tabText(u"positions"_s), u"Positions (0)"_s);
        QCOMPARE(bar()->tabText(u"client-history"_s), u"History"_s);
        QVERIFY(!m_workspace->bottomPanel()->isVisible());

        clickTab(u"orders"_s);
        QVERIFY(panelShows(u"orders"_s));
        QCOMPARE(m_workspace->bottomPanel()->height(), 260);
        QVERIFY(find<QPushButton>(u"item_orders"_s)->property("highlighted").toBool());
        QPointer<QWidget> orders = m_views.last();

        clickTab(u"positions"_s);
        QVERIFY(panelShows(u"positions"_s));
        QTRY_VERIFY(orders.isNull());

        // The close mark closes the panel and keeps the tab.
        QTest::mouseClick(bar(), Qt::LeftButton, {}, bar()->closeRect(u"positions"_s).center());
        QVERIFY(!m_workspace->bottomPanel()->isVisible());
        QVERIFY(bar()->tabIds().contains(u"positions"_s));
        QVERIFY(bar()->closeRect(u"positions"_s).isEmpty());

        // Clicking the open tab itself closes it too.
        clickTab(u"orders"_s);
        clickTab(u"orders"_s);
        QVERIFY(!m_workspace->bottomPanel()->isVisible());
        QCOMPARE(m_workspace->shownBottomView(), QString());
    }

    void resizeBarClamps_data()
    {
        QTest::addColumn<QList<int>>("moves"); // vertical pointer offsets from the press, in order
        QTest::addColumn<int>("height");

        QTest::newRow("up 90") << QList<int>{-40, -90} << 350;
        QTest::newRow("down 100") << QList<int>{100} << 160;
        QTest::newRow("far up stops at 700") << QList<int>{-300, -1200} << 700;
        QTest::newRow("far down stops at 100") << QList<int>{900} << 100;
    }

    void resizeBarClamps()
    {
        QFETCH(QList<int>, moves);
        QFETCH(int, height);
        QVERIFY(open(kClientClaims));
        clickTab(u"positions"_s);
        PanelResizeBar *handle = m_workspace->bottomPanel()->resizeBar();
        const QPoint start(handle->width() / 2, 2);
        const QPoint global = handle->mapToGlobal(start);
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        for (int dy : moves)
            sendMove(handle, start + QPoint(0, dy), global + QPoint(0, dy));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, moves.last()));
        QCOMPARE(nav().panelHeight(), height);
        QTRY_COMPARE(m_workspace->bottomPanel()->height(), height);
        // Released: moving no longer resizes.
        sendMove(handle, start, global + QPoint(0, -50));
        QCOMPARE(nav().panelHeight(), height);
    }

    void unpinFromTheContextMenu()
    {
        QVERIFY(open(kClientClaims));
        clickTab(u"orders"_s);

        // Unpinning another tab leaves the open one.
        clickTab(u"client-history"_s, Qt::RightButton);
        ContextMenu *menu = bar()->contextMenu();
        QVERIFY(menu && menu->isOpen());
        QCOMPARE(menu->shownEntries().size(), 1);
        QCOMPARE(menu->shownEntries().first().label, u"Unpin Tab"_s);
        QVERIFY(menu->shownEntries().first().danger);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(0).center());
        QVERIFY(!menu->isOpen());
        QVERIFY(panelShows(u"orders"_s));
        QCOMPARE(stored(), u"[\"positions\",\"orders\",\"reports\"]"_s);

        // Unpinning the open tab closes the panel.
        clickTab(u"orders"_s, Qt::RightButton);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(0).center());
        QVERIFY(!m_workspace->bottomPanel()->isVisible());
        QCOMPARE(bar()->tabIds(), QStringList{u"positions"_s});
        QCOMPARE(stored(), u"[\"positions\",\"reports\"]"_s);

        // Choosing an unpinned item in the strip pins it at the end and opens it.
        QTest::mouseClick(find(u"item_client-history"_s), Qt::LeftButton);
        QVERIFY(panelShows(u"client-history"_s));
        QCOMPARE(bar()->tabIds(), (QStringList{u"positions"_s, u"client-history"_s}));
        QCOMPARE(stored(), u"[\"positions\",\"reports\",\"client-history\"]"_s);
    }

    void dragReordersAndSavesAtOnce()
    {
        QVERIFY(open(kClientClaims));
        const QRect from = bar()->tabRect(u"positions"_s);
        const QRect past = bar()->tabRect(u"client-history"_s);
        QTest::mousePress(bar(), Qt::LeftButton, {}, from.center());
        const QList<QPoint> path{from.center() + QPoint(12, 0), QPoint(past.center().x(), from.center().y()),
                                 QPoint(past.right() + 10, from.center().y())};
        for (const QPoint &p : path)
            sendMove(bar(), p, bar()->mapToGlobal(p));
        QTest::mouseRelease(bar(), Qt::LeftButton, {}, path.last());
        QCOMPARE(bar()->tabIds(), (QStringList{u"orders"_s, u"client-history"_s, u"positions"_s}));
        // The stored Reports (not shown to a client) keeps its slot.
        QCOMPARE(stored(), u"[\"orders\",\"client-history\",\"positions\",\"reports\"]"_s);
        // A drag is not a click: no panel opened.
        QVERIFY(!m_workspace->bottomPanel()->isVisible());
    }

    void keyboardOnTheBottomBar()
    {
        QVERIFY(open(kClientClaims));
        bar()->setFocus();
        QTest::keyClick(bar(), Qt::Key_Right);
        QTest::keyClick(bar(), Qt::Key_Space);
        QVERIFY(panelShows(u"orders"_s));
        QTest::keyClick(bar(), Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(bar()->tabIds(), (QStringList{u"positions"_s, u"client-history"_s, u"orders"_s}));
        QCOMPARE(stored(), u"[\"positions\",\"client-history\",\"orders\",\"reports\"]"_s);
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
        m_me = envelope(QJsonObject{{"depositAllowed", deposit}, {"withdrawalAllowed", withdrawal}});
        QVERIFY(open(kClientClaims));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        shoot(m_workspace.get(), u"workspace-strip-"_s + tag);
        QCOMPARE(find(u"depositButton"_s) != nullptr, deposit);
        QCOMPARE(find(u"withdrawButton"_s) != nullptr, withdrawal);
        QVERIFY(find(u"newPositionButton"_s)->isVisible());
        QVERIFY(find(u"item_dashboard"_s)->isVisible());
        if (deposit)
            QVERIFY(find(u"depositButton"_s)->isVisible());
        if (deposit)
            QCOMPARE(find<QPushButton>(u"depositButton"_s)->text(), u" DEPOSIT"_s);
        if (withdrawal) {
            // Without a broker page the trader funds window opens.
            QCOMPARE(find<QPushButton>(u"withdrawButton"_s)->text(), u" WITHDRAW"_s);
            QTest::mouseClick(find(u"withdrawButton"_s), Qt::LeftButton);
            QCOMPARE(m_windows->traderFundsType(), u"WITHDRAW"_s);
            // The funds window is modal over the workspace: close it before using the strip again.
            m_windows->closeTraderFunds();
        }
        // Pressed directly: the windows that just opened and closed may still be fading over the strip.
        auto *create = find<QPushButton>(u"newPositionButton"_s);
        QCOMPARE(create->text(), u" NEW POSITION"_s);
        create->click();
        QVERIFY(m_windows->isTicketOpen());
        create->click();
        QVERIFY(!m_windows->isTicketOpen());
        // Help has no actions; a client never gets the Administration group.
        // The funds window fades out over the workspace before the strip takes clicks again.
        QWidget *help = find(u"group_help"_s);
        QTRY_COMPARE(QApplication::widgetAt(help->mapToGlobal(help->rect().center())), help);
        QTest::mouseClick(find(u"group_help"_s), Qt::LeftButton);
        QVERIFY(!find(u"newPositionButton"_s));
        QVERIFY(!find(u"group_administration"_s)->isVisible());
    }

    void failedFundingFlagsHideTheButtons()
    {
        m_me = QByteArray("oops");
        QVERIFY(open(kClientClaims));
        QVERIFY(!find(u"depositButton"_s));
        QVERIFY(!find(u"withdrawButton"_s));
        QVERIFY(find(u"newPositionButton"_s));
    }

    void manualPositionForItsCode()
    {
        QVERIFY(open(staffClaims(u"ROLE_DEALER"_s, {u"MANUAL_TRADE_EXECUTE"_s})));
        QTest::mouseClick(find(u"group_administration"_s), Qt::LeftButton);
        // No item is visible (the code opens no tab) but the group shows its action.
        QCOMPARE(nav().activeTab(), QString());
        QCOMPARE(m_workspace->tabStrip()->group(), u"home"_s);
        QVERIFY(!find(u"manualPositionButton"_s));

        QVERIFY(open(staffClaims(u"ROLE_DEALER"_s, {u"MANUAL_TRADE_EXECUTE"_s, u"AUDIT_READ"_s})));
        QTest::mouseClick(find(u"group_administration"_s), Qt::LeftButton);
        auto *manual = find<QPushButton>(u"manualPositionButton"_s);
        QVERIFY(manual);
        QCOMPARE(manual->text(), u" MANUAL POSITION"_s);
        QTest::mouseClick(manual, Qt::LeftButton);
        QVERIFY(m_windows->isManualPositionOpen());
    }

    void windowButtons()
    {
        QVERIFY(open(kClientClaims));
        QCOMPARE(find<QPushButton>(u"minimizeButton"_s)->text(), u" MIN"_s);
        QCOMPARE(find<QPushButton>(u"minimizeButton"_s)->toolTip(), u"Minimize"_s);
        QTest::mouseClick(find(u"minimizeButton"_s), Qt::LeftButton);
        QTest::mouseClick(find(u"exitButton"_s), Qt::LeftButton);
        QCOMPARE(m_minimized, 1);
        QCOMPARE(m_closed, 1);
        QCOMPARE(find<QPushButton>(u"logoutButton"_s)->text(), u" LOGOUT"_s);
        QTest::mouseClick(find(u"logoutButton"_s), Qt::LeftButton);
        QVERIFY(!m_auth->isAuthenticated());
    }

    void updateIndicator_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<bool>("available");
        QTest::newRow("newer version") << u"9.0.0"_s << true;
        QTest::newRow("same version") << u"1.0.0"_s << false;
    }

    void updateIndicator()
    {
        QFETCH(QString, latest);
        QFETCH(bool, available);
        m_latestVersion = latest;
        QVERIFY(open(staffClaims(u"ROLE_ADMIN"_s, {u"APP_UPDATE_READ"_s})));
        HeaderIconButton *updates = m_workspace->header()->updatesButton();
        QTRY_VERIFY(!m_updates->checking());
        QCOMPARE(updates->isDotVisible(), available);
        if (available)
            shoot(m_workspace->header(), u"workspace-header-update"_s);
        QCOMPARE(updates->toolTip(), available ? u"Update Available!"_s : u"Notifications"_s);

        // It activates app-update: highlighted, its panel open; the settings button is not this user's.
        QTest::mouseClick(updates, Qt::LeftButton);
        QVERIFY(updates->isHighlighted());
        QVERIFY(panelShows(u"app-update"_s));
        QTest::mouseClick(m_workspace->header()->settingsButton(), Qt::LeftButton);
        QVERIFY(!m_workspace->header()->settingsButton()->isHighlighted());
        QCOMPARE(nav().activeTab(), u"app-update"_s);
    }

    void navigatorEdgeDrag_data()
    {
        QTest::addColumn<int>("windowX");
        QTest::addColumn<int>("width");
        QTest::newRow("inside the range") << 330 << 330;
        QTest::newRow("190 sets the minimum") << 190 << 200;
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
        QVERIFY(find(u"navigatorView"_s)->isVisible());
        QWidget *handle = area->handle();
        const QPoint start(2, 20);
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        const int y = handle->mapTo(handle->window(), start).y();
        const QPoint target = handle->mapFrom(handle->window(), QPoint(windowX, y));
        sendMove(handle, target, handle->mapToGlobal(target));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, target);
        QCOMPARE(area->panelWidth(), width);
    }
};

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"

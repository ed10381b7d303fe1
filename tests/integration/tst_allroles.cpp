// Every seeded login of the demo broker in turn, in one program on one machine: each opens every view and window
// its permissions let it reach, and the terminal's own calls never end its session (a 401 or 403 restarts the
// program). The remembered client of one user must not sign the next one out.

#include "admin/appupdate/appupdateview.h"
#include "admin/kite/kitebridgeview.h"
#include "admin/policies/clientpoliciesview.h"
#include "admin/roles/dealerconfigurationview.h"
#include "app/appupdate/appupdatemodel.h"
#include "app/history/historymodel.h"
#include "app/kite/kitebridgemodel.h"
#include "app/marketwatch/marketwatchmodel.h"
#include "app/policies/policiesmodel.h"
#include "app/ticket/ticketmodel.h"
#include "app/trading/tradingstore.h"
#include "app/workspace/workspacenavigation.h"
#include "app/workspace/workspacewindows.h"
#include "clients/history/historyview.h"
#include "core/applicationroot.h"
#include "core/brokerstore.h"
#include "core/memorycredentialstore.h"
#include "core/settingsstorage.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "net/rest/restclient.h"
#include "screens/startup/rootview.h"
#include "shell/application.h"
#include "shell/desktopservices.h"
#include "shell/mainwindow.h"
#include "shell/runcontext.h"
#include "trading/marketwatch/marketwatchview.h"
#include "trading/ticket/ticketwindow.h"
#include "ui/kit/overlaylayer.h"
#include "ui/kit/theme.h"
#include "workspace/workspace.h"

#include "demobrokerprocess.h"
#include "testprogram.h"

#include <QApplication>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

constexpr int kWaitMs = 20000;

/// The "[API] ... Logging out..." lines of the forced logout, kept to say which call ended a session.
QStringList g_sessionEnds;
QtMessageHandler g_previousHandler = nullptr;

void recordSessionEnds(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QStringLiteral("Session potentially invalid")))
        g_sessionEnds.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

struct Login
{
    QString user;
    QString password;
    QString client = {}; ///< the client a staff user picks in the navigator; empty: none
};

/// One program start on a data folder that all sign-ins of the test share.
struct Program : TestProgram
{
    Program(DemoBrokerProcess &broker, const QString &dataDir, MemoryCredentialStore &credentials)
        : TestProgram(broker, dataDir, credentials, 20)
    {
    }

    /// Waits until no request of the run is under way (or the run was restarted, which ends the wait too).
    bool settle()
    {
        for (int round = 0; round < 2; ++round) {
            if (!QTest::qWaitFor(
                    [this] { return restarted() || run().rest().findChildren<QNetworkReply *>().isEmpty(); }, kWaitMs))
                return false;
            QCoreApplication::processEvents();
        }
        return !restarted();
    }

    Workspace *signIn(const Login &login) { return TestProgram::signIn(login.user, login.password); }

    /// Waits until no dialog layer covers the window (a closing dialog keeps its layer while it fades out).
    bool dialogsGone()
    {
        return QTest::qWaitFor(
            [this] {
                const auto layers = app->window().findChildren<OverlayLayer *>();
                return std::none_of(layers.cbegin(), layers.cend(),
                                    [](const OverlayLayer *l) { return l->isVisible(); });
            },
            kWaitMs);
    }

    bool signOut(Workspace *workspace)
    {
        if (!dialogsGone())
            return false;
        QTest::mouseClick(workspace->findChild<QPushButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);
        return QTest::qWaitFor(
                   [this] { return restarted() || run().root().screen() == ApplicationRoot::Screen::Login; },
                   kWaitMs) &&
            !restarted();
    }
};

} // namespace

class TestAllRoles : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MemoryCredentialStore> m_credentials;

    /// Fails with the call that ended the session, if one did.
    bool sessionKept(Program &program, const QString &step)
    {
        const bool settled = program.settle();
        if (settled && !program.run().rest().forcedLogoutTriggered())
            return true;
        qWarning().noquote() << step << "ended the session:" << g_sessionEnds.join(QStringLiteral("; "));
        return false;
    }

    /// The history view shows the journal of the user's account (or of the chosen client) without a sync error.
    bool historyLoaded(Workspace *workspace, const QString &who)
    {
        auto *view = workspace->findChild<HistoryView *>();
        if (!view || !QTest::qWaitFor([view] { return !view->viewModel()->loading(); }, kWaitMs))
            return false;
        if (!view->viewModel()->syncError().isEmpty()) {
            qWarning().noquote() << who << "history:" << view->viewModel()->syncError();
            return false;
        }
        return true;
    }

    /// The Kite bridge view shows the backend's bridge status.
    bool kiteLoaded(Workspace *workspace, const QString &who)
    {
        auto *view = workspace->findChild<KiteBridgeView *>();
        if (!view || !QTest::qWaitFor([view] { return !view->viewModel()->loading(); }, kWaitMs))
            return false;
        if (!view->viewModel()->status()) {
            qWarning().noquote() << who << "Kite: no status";
            return false;
        }
        return true;
    }

    /// The release registry reads the broker's records; only a holder of APP_UPDATE_MANAGE gets the form.
    bool releasesLoaded(Program &program, Workspace *workspace, const QString &who)
    {
        auto *view = workspace->findChild<AppUpdateView *>();
        if (!view || !QTest::qWaitFor([view] { return !view->model()->loading(); }, kWaitMs))
            return false;
        const bool manages = program.run().auth().hasPermission(Permission::AppUpdateManage);
        if (view->model()->records().isEmpty() || view->model()->canManage() != manages) {
            qWarning().noquote() << who << "app update: no records, or the form of the wrong user";
            return false;
        }
        return true;
    }

    /// The policy views: the first policy's editor (which reads its assigned clients) and the margins mode.
    bool walkPolicies(Program &program, Workspace *workspace, const QString &tabId, const QString &who)
    {
        if (auto *view = workspace->findChild<ClientPoliciesView *>();
            view && tabId == QLatin1String("client-policy")) {
            if (!QTest::qWaitFor([view] { return !view->policies()->loading(); }, kWaitMs) ||
                view->policies()->policies().isEmpty())
                return false;
            view->openEditor(view->policies()->policies().first().id);
            const bool kept = sessionKept(program, who + QStringLiteral(": policy editor"));
            view->editor()->setOpen(false);
            return kept;
        }
        if (auto *view = workspace->findChild<DealerConfigurationView *>();
            view && tabId == QLatin1String("dealer-policy")) {
            view->setMode(DealerConfigurationView::Mode::Margins);
            return QTest::qWaitFor([view] { return !view->policiesModel()->loading(); }, kWaitMs) &&
                sessionKept(program, who + QStringLiteral(": margins mode"));
        }
        return true;
    }

    /// Every bottom-panel view the user may use, opened and closed in turn.
    bool walkBottomTabs(Program &program, Workspace *workspace, const QString &who)
    {
        WorkspaceNavigation &nav = workspace->navigation();
        for (const WorkspaceTab &tab : WorkspaceNavigation::tabTable()) {
            if (!tab.isBottomPanel() || !nav.isBottomTabAvailable(tab.id))
                continue;
            nav.toggleBottomTab(tab.id);
            if (!QTest::qWaitFor([&] { return workspace->shownBottomView() == tab.id; }, kWaitMs)) {
                qWarning().noquote() << who << "could not open" << tab.id;
                return false;
            }
            if (!sessionKept(program, who + QStringLiteral(": ") + tab.id))
                return false;
            if (tab.id == QLatin1String("client-history") && !historyLoaded(workspace, who))
                return false;
            if (tab.id == QLatin1String("app-update") && !releasesLoaded(program, workspace, who))
                return false;
            if (!walkPolicies(program, workspace, tab.id, who))
                return false;
            if (tab.id == QLatin1String("kite") && !kiteLoaded(workspace, who))
                return false;
            nav.closeBottomPanel();
        }
        // The menu groups and their items.
        for (const QString &group : nav.visibleGroups()) {
            nav.chooseGroup(group);
            if (!sessionKept(program, who + QStringLiteral(": group ") + group))
                return false;
        }
        nav.closeBottomPanel();
        return true;
    }

    /// The ticket from the first market watch row; an order is pressed where the login may place one.
    bool walkTicket(Program &program, Workspace *workspace, const QString &who)
    {
        auto *watch = workspace->findChild<MarketWatchView *>();
        auto *ticket = program.app->window().findChild<TicketWindow *>();
        if (!watch || !ticket)
            return false;
        if (!QTest::qWaitFor([watch] { return !watch->model()->isLoading(); }, kWaitMs))
            return false;
        WorkspaceWindows &windows = program.run().windows();
        if (watch->model()->watchlist().isEmpty())
            windows.openTicket();
        else
            watch->model()->openTicket(0);
        if (!ticket->isVisible() || !sessionKept(program, who + QStringLiteral(": ticket")))
            return false;

        TicketModel &m = ticket->model();
        if (m.instrument() && m.account()) {
            m.setQuantity(m.instrument()->lotSize.value_or(1));
            m.place(QStringLiteral("BUY"));
            if (!QTest::qWaitFor([&m] { return !m.sending(); }, kWaitMs))
                return false;
            if (!m.canPlace() && m.errorText() != TicketModel::notPermittedText())
                return false;
            if (!sessionKept(program, who + QStringLiteral(": placing")))
                return false;
        }
        windows.closeTicket();
        return true;
    }

    bool walkWindows(Program &program, Workspace *workspace, const QString &who)
    {
        WorkspaceWindows &windows = program.run().windows();
        if (workspace->navigation().mayOpenManualPosition()) {
            windows.openManualPosition();
            if (!sessionKept(program, who + QStringLiteral(": manual position")))
                return false;
            windows.closeManualPosition();
        }
        if (workspace->navigation().isClient()) {
            for (const QString &type : {QStringLiteral("DEPOSIT"), QStringLiteral("WITHDRAW")}) {
                windows.openTraderFunds(type);
                if (!sessionKept(program, who + QStringLiteral(": funds ") + type))
                    return false;
                windows.closeTraderFunds();
            }
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        g_previousHandler = qInstallMessageHandler(recordSessionEnds);
    }

    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    void init()
    {
        g_sessionEnds.clear();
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

    void rememberedClientDoesNotSignOutAUserWhoCannotReadClients()
    {
        Program program(*m_broker, m_dir->path(), *m_credentials);
        Workspace *workspace = program.signIn({QStringLiteral("admin"), QStringLiteral("Admin@123")});
        QVERIFY(workspace);
        program.run().trading().setSelectedClient(QJsonValue(QStringLiteral("client-101")), QStringLiteral("client1"));
        QVERIFY(program.settle());
        QVERIFY(program.signOut(workspace));

        // Twice: the saved client stays, and every later sign-in of that user must work as the first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            workspace = program.signIn({QStringLiteral("riskdesk"), QStringLiteral("Dealer@123")});
            QVERIFY(workspace);
            QVERIFY(sessionKept(program, QStringLiteral("riskdesk signing in")));
            QVERIFY(!program.run().trading().hasSelectedClient());
            QCOMPARE(program.run().settings().readLastClient()->id, QStringLiteral("101"));
            QVERIFY(program.signOut(workspace));
        }

        // The user who may read clients gets it back.
        workspace = program.signIn({QStringLiteral("admin"), QStringLiteral("Admin@123")});
        QVERIFY(workspace);
        QTRY_COMPARE_WITH_TIMEOUT(program.run().trading().selectedClientId(), QStringLiteral("101"), kWaitMs);
        QCOMPARE(program.app->runCount(), 1);
    }

    void everyLoginWalksItsViews()
    {
        // One login of each role, riskdesk right after a staff user chose a client.
        const QList<Login> logins{{QStringLiteral("admin"), QStringLiteral("Admin@123"), QStringLiteral("101")},
                                  {QStringLiteral("riskdesk"), QStringLiteral("Dealer@123")},
                                  {QStringLiteral("ops1"), QStringLiteral("Admin@123"), QStringLiteral("112")},
                                  {QStringLiteral("manager1"), QStringLiteral("Manager@123"), QStringLiteral("121")},
                                  {QStringLiteral("dealer1"), QStringLiteral("Dealer@123"), QStringLiteral("102")},
                                  {QStringLiteral("subdealer1"), QStringLiteral("Dealer@123"), QStringLiteral("108")},
                                  {QStringLiteral("client1"), QStringLiteral("Client@123")},
                                  {QStringLiteral("riskdesk"), QStringLiteral("Dealer@123")}};
        Program program(*m_broker, m_dir->path(), *m_credentials);
        for (const Login &login : logins) {
            Workspace *workspace = program.signIn(login);
            QVERIFY2(workspace, qPrintable(login.user));
            QVERIFY(sessionKept(program, login.user + QStringLiteral(" signing in")));
            RunContext &run = program.run();

            // Staff pick a client of their own hierarchy, as a double-click in the navigator does.
            if (!login.client.isEmpty()) {
                QVERIFY(run.auth().hasPermission(Permission::ClientRead));
                run.trading().setSelectedClient(QJsonValue(QStringLiteral("client-") + login.client),
                                                login.user + QStringLiteral("-pick"));
                QVERIFY(sessionKept(program, login.user + QStringLiteral(" choosing a client")));
                QVERIFY2(run.trading().error().isEmpty(), qPrintable(login.user));
            }
            if (run.auth().isClient())
                QCOMPARE(run.trading().selectedClientId(), QStringLiteral("101"));
            else if (!run.auth().hasPermission(Permission::ClientRead))
                QVERIFY(!run.trading().hasSelectedClient());

            QVERIFY(walkBottomTabs(program, workspace, login.user));
            QVERIFY2(walkTicket(program, workspace, login.user), qPrintable(login.user));
            QVERIFY2(walkWindows(program, workspace, login.user), qPrintable(login.user));
            QVERIFY2(program.signOut(workspace), qPrintable(login.user));
            QCOMPARE(program.app->runCount(), 1);
        }
        QVERIFY2(g_sessionEnds.isEmpty(), qPrintable(g_sessionEnds.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestAllRoles)
#include "tst_allroles.moc"

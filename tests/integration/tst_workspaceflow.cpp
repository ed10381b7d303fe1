// The signed-in screen in the whole terminal against the demo broker: a client's funding buttons follow /trader/me,
// a staff user's workspace starts fresh at every sign-in while the pinned tabs and the last client survive a
// restart of the program, and nothing a workspace opened (ticket, editors, confirmations, menus) outlives it.

#include "app/trading/tradingstore.h"
#include "app/workspace/workspacefunding.h"
#include "app/workspace/workspacenavigation.h"
#include "app/workspace/workspacewindows.h"
#include "clients/navigator/navigatorpanel.h"
#include "core/applicationroot.h"
#include "core/brokerstore.h"
#include "core/memorycredentialstore.h"
#include "core/preferencesstorage.h"
#include "net/auth/authstore.h"
#include "screens/alerts/alertcard.h"
#include "screens/startup/rootview.h"
#include "shell/application.h"
#include "shell/desktopservices.h"
#include "shell/mainwindow.h"
#include "shell/runcontext.h"
#include "trading/positions/positionsview.h"
#include "trading/ticket/ticketwindow.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/dialogwindow.h"
#include "ui/kit/overlaylayer.h"
#include "ui/kit/theme.h"
#include "workspace/bottompanel.h"
#include "workspace/bottomtabbar.h"
#include "workspace/workspace.h"
#include "workspace/workspaceheader.h"

#include "demobrokerprocess.h"
#include "testprogram.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Upper bound for waits that depend on the broker process. The QTRY macros return as soon as their
// condition holds, so the full 20 seconds pass only when a test is about to fail.
constexpr int kWaitMs = 20000;

/// With QUORVEX_SCREENSHOTS set to a folder, the window is saved there as a PNG for a look.
void shoot(QWidget *window, const QString &name)
{
    // An unset variable reads as an empty string, so an ordinary run writes no pictures. The
    // result of save() is not looked at, so a folder that cannot be written does not fail a test.
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (!dir.isEmpty())
        window->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

/// One program start on a data folder that outlives it (the next start finds what this one saved).
using Program = TestProgram;

/// The visible widgets of a kind that float on the main window.
template <typename T>
QList<T *> shownOn(QWidget *window)
{
    // findChildren() walks the whole object tree, and isVisible() is true only when the ancestors
    // are shown too. A widget that is hidden but still alive is therefore not counted here;
    // allGone() is the check for that.
    QList<T *> out;
    for (T *w : window->findChildren<T *>())
        if (w->isVisible())
            out.append(w);
    return out;
}

/// Clicks a menu entry the way the user does.
bool clickEntry(ContextMenu *menu, const QString &label)
{
    // A label the menu does not have gives a negative index. Returning false lets the caller's
    // QVERIFY fail at that spot instead of clicking at a meaningless rectangle.
    const int i = menu->indexOfLabel(label);
    if (i < 0)
        return false;
    // The click is sent to the menu itself, in its own coordinates, so the entry is triggered by
    // the menu's mouse handling and not by a direct call.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(i).center());
    return true;
}

// Gives an empty string while the badge is hidden, so "no active client" and "this client" can
// both be tested by comparing one string. The label is found by object name, which has to stay as
// it is.
QString badgeText(Workspace *w)
{
    if (!w->header()->activeClientBadge()->isVisible())
        return QString();
    return w->findChild<QLabel *>(QStringLiteral("activeClientName"))->text();
}

} // namespace

// Every test function gets a fresh broker process, data folder and credential store from init().
// The Program objects are locals of the test functions and borrow these three, so two Programs in
// one test act as two starts of the program by the same user.
class TestWorkspaceFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<DemoBrokerProcess> m_broker;
    // Belongs to the test and not to a Program, because the restart test needs the folder to
    // outlive the first Program. QTemporaryDir removes the folder when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Outlives a Program for the same reason as the folder, and keeps the credentials in this
    // process.
    std::unique_ptr<MemoryCredentialStore> m_credentials;

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_broker = std::make_unique<DemoBrokerProcess>();
        // A failed check in init() makes Qt Test skip the test function, so no test runs without a
        // broker.
        QVERIFY2(m_broker->isReady(), qPrintable(m_broker->errorString()));
        m_dir = std::make_unique<QTemporaryDir>();
        m_credentials = std::make_unique<MemoryCredentialStore>();
    }

    void cleanup()
    {
        // Released in reverse order of creation. Any Program is already destroyed by then, even
        // after an early return from a failed check, since it lives on the test function's stack.
        m_credentials.reset();
        m_dir.reset();
        m_broker.reset();
    }

    void clientFundingFollowsTraderMe_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("deposit");
        QTest::addColumn<bool>("withdrawal");
        // The first row has both buttons, and the other two each lack a different one, so mixing
        // up the two flags would fail.
        QTest::newRow("client1: both") << QStringLiteral("client1") << true << true;
        QTest::newRow("client5: no withdrawals") << QStringLiteral("client5") << true << false;
        QTest::newRow("client6: no deposits") << QStringLiteral("client6") << false << true;
    }

    void clientFundingFollowsTraderMe()
    {
        QFETCH(QString, user);
        QFETCH(bool, deposit);
        QFETCH(bool, withdrawal);

        Program program(*m_broker, m_dir->path(), *m_credentials);
        Workspace *workspace = program.signIn(user, QStringLiteral("Client@123"));
        QVERIFY(workspace);
        // findChild() gives null for a button that was not built, so this compares existence and
        // not visibility or the enabled state. It polls because the answer of /trader/me may come
        // after the sign-in has finished.
        QTRY_COMPARE_WITH_TIMEOUT(workspace->findChild<QPushButton *>(QStringLiteral("withdrawButton")) != nullptr,
                                  withdrawal, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(workspace->findChild<QPushButton *>(QStringLiteral("depositButton")) != nullptr,
                                  deposit, kWaitMs);
        // The line joins login name and role, for example "client1 / CLIENT".
        QCOMPARE(workspace->findChild<QLabel *>(QStringLiteral("userLine"))->text(),
                 user + QStringLiteral(" / CLIENT"));
        // A client is its own active client.
        QTRY_COMPARE_WITH_TIMEOUT(badgeText(workspace), user.toUpper(), kWaitMs);
        // The button is present for a client too and merely hidden. The pointer is used without a
        // null check, so leaving the button out for clients would crash here and not fail cleanly.
        QVERIFY(!workspace->findChild<QPushButton *>(QStringLiteral("group_administration"))->isVisible());

        // The demo broker offers a deposit page: it opens with the username set.
        if (deposit) {
            QTest::mouseClick(workspace->findChild<QPushButton *>(QStringLiteral("depositButton")), Qt::LeftButton);
            // Checked straight after the click without polling: the address has to be handed over
            // while the click is being handled, and exactly once.
            QCOMPARE(program.opened.size(), 1);
            const QUrl page = program.opened.first();
            QVERIFY2(page.path().endsWith(QStringLiteral("/deposit")), qPrintable(page.toString()));
            // Reading the parameter through QUrlQuery keeps the check independent of other
            // parameters and their order.
            QCOMPARE(QUrlQuery(page).queryItemValue(QStringLiteral("username")), user);
        }

        if (user == u"client1") {
            BottomTabBar *bar = workspace->bottomTabBar();
            // The macro evaluates both sides anew on each try, so the expected count follows the
            // store while positions arrive. With three positions the tab has to read "Positions
            // (3)".
            QTRY_COMPARE_WITH_TIMEOUT(bar->tabText(QStringLiteral("positions")),
                                      QStringLiteral("Positions (%1)").arg(program.run().trading().positions().size()),
                                      kWaitMs);
            // Two zeros would satisfy the comparison above as well, so an empty list is ruled out
            // here.
            QVERIFY(!program.run().trading().positions().isEmpty());
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(QStringLiteral("positions")).center());
            QVERIFY(workspace->bottomPanel()->isVisible());
            shoot(&program.app->window(), QStringLiteral("workspace-client"));
        }
    }

    void staffWorkspaceStartsFreshAndKeepsWhatSurvives()
    {
        // A QPointer turns null when its object is deleted. That lets the test tell a destroyed
        // workspace from one that is only hidden.
        QPointer<Workspace> first;
        {
            // The inner block ends this Program before the second one is built on the same folder
            // and credentials, which makes the pair a real stop and start.
            Program program(*m_broker, m_dir->path(), *m_credentials);
            Workspace *workspace = program.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123"));
            QVERIFY(workspace);
            first = workspace;
            QCOMPARE(workspace->findChild<QLabel *>(QStringLiteral("userLine"))->text(),
                     QStringLiteral("admin / SUPER_ADMIN"));
            QVERIFY(workspace->findChild<QPushButton *>(QStringLiteral("group_administration"))->isVisible());
            // No funding for staff, and no active client yet.
            QVERIFY(!workspace->findChild<QPushButton *>(QStringLiteral("depositButton")));
            QCOMPARE(badgeText(workspace), QString());

            // Administration opens the Risk Monitor's panel and pins it; a client is picked (as the navigator does).
            QTest::mouseClick(workspace->findChild<QPushButton *>(QStringLiteral("group_administration")),
                              Qt::LeftButton);
            QCOMPARE(workspace->navigation().openBottomTab(), QStringLiteral("risk"));
            QVERIFY(workspace->bottomTabBar()->tabIds().contains(QStringLiteral("risk")));
            // The id goes in with its prefix, "client-101", while selectedClientId() further down
            // reads "101". The badge shows the name in capitals, so "client1" becomes "CLIENT1".
            program.run().trading().setSelectedClient(QJsonValue(QStringLiteral("client-101")),
                                                      QStringLiteral("client1"));
            QTRY_COMPARE_WITH_TIMEOUT(badgeText(workspace), QStringLiteral("CLIENT1"), kWaitMs);
            // Lets the picked client's data settle before the picture is taken and the sign-out
            // begins.
            QTRY_VERIFY_WITH_TIMEOUT(!program.run().trading().loading(), kWaitMs);
            shoot(&program.app->window(), QStringLiteral("workspace-admin"));

            // Sign out with the header's button: back at the login, the workspace gone.
            QTest::mouseClick(workspace->findChild<QPushButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(program.run().root().screen(), ApplicationRoot::Screen::Login, kWaitMs);
            // Polled because the workspace may be deleted a little later than the login screen
            // appears.
            QTRY_VERIFY(first.isNull());

            // Signing in again starts the workspace anew; the pinned tab stays.
            Workspace *again = program.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123"));
            QVERIFY(again);
            // An empty id means that no bottom tab is open. The risk tab was open at sign-out, so
            // this shows that the open tab is dropped while its pin is kept.
            QCOMPARE(again->navigation().openBottomTab(), QString());
            QCOMPARE(again->navigation().activeTab(), QStringLiteral("dashboard"));
            QVERIFY(!again->bottomPanel()->isVisible());
            QVERIFY(again->bottomTabBar()->tabIds().contains(QStringLiteral("risk")));
        }

        // The next start of the program: the last client and the pinned list are still there.
        Program program(*m_broker, m_dir->path(), *m_credentials);
        Workspace *workspace = program.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QVERIFY(workspace);
        // Nobody picks a client in this run, so the badge can only come from what the previous
        // Program saved.
        QTRY_COMPARE_WITH_TIMEOUT(badgeText(workspace), QStringLiteral("CLIENT1"), kWaitMs);
        QCOMPARE(program.run().trading().selectedClientId(), QStringLiteral("101"));
        QVERIFY(workspace->bottomTabBar()->tabIds().contains(QStringLiteral("risk")));
        // The risk tab was pinned after the others, so finding it last shows that the order of the
        // pins is kept as well.
        QCOMPARE(workspace->navigation().pinnedTabs().last(), QStringLiteral("risk"));
    }

    void threeSignInsGiveOneTicket()
    {
        Program program(*m_broker, m_dir->path(), *m_credentials);
        // The main window stays the same through all three sign-ins, so a ticket left over from an
        // earlier round would still be found under it.
        QWidget *window = &program.app->window();
        QList<QPointer<QWidget>> tickets;
        for (int round = 0; round < 3; ++round) {
            // A request answered 401 after the last sign-out may restart the program under a sign-in: sign in again.
            Workspace *workspace = nullptr;
            for (int attempt = 0; attempt < 3 && !workspace; ++attempt)
                workspace = program.signIn(QStringLiteral("client1"), QStringLiteral("Client@123"));
            QVERIFY(workspace);
            QTest::mouseClick(workspace->findChild<QPushButton *>(QStringLiteral("newPositionButton")), Qt::LeftButton);
            // Counts hidden tickets too, unlike shownOn(). A ticket of the previous round that was
            // closed but not yet deleted would make this 2.
            QCOMPARE(window->findChildren<TicketWindow *>().size(), 1);
            auto *ticket = window->findChild<TicketWindow *>();
            QVERIFY(ticket->isVisible());
            auto *quantity = ticket->findChild<QLineEdit *>(QStringLiteral("ticketQuantity"));
            QCOMPARE(quantity->text(), QString()); // nothing of the last sign-in
            // Leaves a value behind on purpose: if the next round got the same ticket or its saved
            // input, the empty check above would find "7".
            QTest::keyClicks(quantity, QStringLiteral("7"));
            if (round == 2)
                shoot(window, QStringLiteral("lifetimes-one-ticket"));

            // Remembered before the sign-out, since afterwards there would be nothing to find. The
            // pointers of all three rounds are checked together at the end.
            tickets.append(ticket);
            QTest::mouseClick(workspace->findChild<QPushButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(program.run().root().screen(), ApplicationRoot::Screen::Login, kWaitMs);
            // No ticket may be visible at the moment the login screen shows. Deletion may lag
            // behind, so it is polled after the loop.
            QVERIFY(shownOn<TicketWindow>(window).isEmpty());
        }
        QTRY_VERIFY(allGone(tickets));
    }

    void aForcedSignOutLeavesNothingOfTheSession()
    {
        Program program(*m_broker, m_dir->path(), *m_credentials);
        QWidget *window = &program.app->window();
        Workspace *workspace = program.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QVERIFY(workspace);
        // Read while signed in, because the DELETE request below names the session by this id.
        const QString session = program.run().auth().user()->sessionId;
        QVERIFY(!session.isEmpty());
        // The live channel has to be delivering before the session is ended; otherwise the notice
        // could be sent while nobody is listening.
        QVERIFY(waitListening(window));

        // The ticket, and the positions of client1.
        program.run().windows().openTicket();
        program.run().trading().setSelectedClient(QJsonValue(QStringLiteral("client-101")), QStringLiteral("client1"));
        // The position's menu further down uses positions().first(), which needs a list that is
        // not empty.
        QTRY_VERIFY_WITH_TIMEOUT(!program.run().trading().positions().isEmpty(), kWaitMs);
        // In a fresh workspace no bottom tab is open, so the toggle opens this one.
        workspace->navigation().toggleBottomTab(QStringLiteral("positions"));
        auto *positions = workspace->findChild<PositionsView *>();
        QVERIFY(positions);

        // An editor, and over it a confirmation, both from the navigator's menu.
        auto *navigator = workspace->findChild<NavigatorPanel *>();
        QVERIFY(navigator);
        // openMenu() gives false as long as it cannot open a menu for that client, for instance
        // before the client is listed. The macro evaluates its expression once more after it
        // succeeds, so the call has to stand being repeated.
        QTRY_VERIFY_WITH_TIMEOUT(navigator->openMenu(QStringLiteral("client-101"), QPoint(120, 300)), kWaitMs);
        QVERIFY(clickEntry(navigator->contextMenu(), QStringLiteral("Edit Client")));
        // Choosing an entry ends the menu, so it is opened again for the second one. No polling is
        // needed, as the client is known by now.
        QVERIFY(navigator->openMenu(QStringLiteral("client-101"), QPoint(120, 300)));
        QVERIFY(clickEntry(navigator->contextMenu(), QStringLiteral("Delete Client")));
        // One window is the editor and the other the confirmation. The open ticket is not counted
        // as a DialogWindow.
        QTRY_COMPARE(shownOn<DialogWindow>(window).size(), 2);

        // Last, a position's menu, left open.
        const QString row = QString::number(program.run().trading().positions().first().id);
        positions->openContextMenu(row, QPoint(500, 600));
        QVERIFY(positions->contextMenu()->isOpen());
        // Exactly one visible menu means that the navigator's menu did close after its entry was
        // clicked.
        QCOMPARE(shownOn<ContextMenu>(window).size(), 1);
        QCOMPARE(shownOn<TicketWindow>(window).size(), 1);
        shoot(window, QStringLiteral("lifetimes-before-signout"));
        QList<QPointer<QWidget>> left;
        // Taken before the sign-out and without a visibility filter, so hidden leftovers such as
        // the navigator's used menu are followed too.
        for (QWidget *w : window->findChildren<QWidget *>())
            if (qobject_cast<DialogWindow *>(w) || qobject_cast<ContextMenu *>(w) || qobject_cast<OverlayLayer *>(w) ||
                qobject_cast<TicketWindow *>(w))
                left.append(w);

        // The server ends the session: back at the login screen, nothing of the session is left on the window.
        const QString staffToken = m_broker->login(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        // Sent by the test with a token from its own login, so the program under test does not
        // start this sign-out and has to learn of it from outside.
        const auto ended = m_broker->api("DELETE", QStringLiteral("/sessions/") + session,
                                         QJsonValue(QJsonValue::Undefined), staffToken);
        QVERIFY2(ended.success(), qPrintable(ended.message()));
        QTRY_COMPARE_WITH_TIMEOUT(program.run().root().screen(), ApplicationRoot::Screen::Login, kWaitMs);
        // The four checks do not poll: nothing of the session may be visible once the login screen
        // is up. Only the deletion is given more time.
        QVERIFY(shownOn<DialogWindow>(window).isEmpty());
        QVERIFY(shownOn<ContextMenu>(window).isEmpty());
        QVERIFY(shownOn<OverlayLayer>(window).isEmpty());
        QVERIFY(shownOn<TicketWindow>(window).isEmpty());
        QTRY_VERIFY(allGone(left));
        shoot(window, QStringLiteral("lifetimes-forced-signout"));
    }

    void aRestartLeavesNothingOfTheOldRun()
    {
        Program program(*m_broker, m_dir->path(), *m_credentials);
        QWidget *window = &program.app->window();
        Workspace *workspace = program.signIn(QStringLiteral("admin"), QStringLiteral("Admin@123"));
        QVERIFY(workspace);
        program.run().windows().openTicket();
        program.run().windows().openManualPosition();
        QTRY_COMPARE(shownOn<DialogWindow>(window).size(), 1);
        QList<QPointer<QWidget>> old;
        for (QWidget *w : window->findChildren<QWidget *>())
            if (qobject_cast<DialogWindow *>(w) || qobject_cast<OverlayLayer *>(w) || qobject_cast<TicketWindow *>(w))
                old.append(w);
        // allGone() is true for an empty list, so without this check the test could pass without
        // having watched anything.
        QVERIFY(!old.isEmpty());
        // The spy has to exist before the restart is asked for, or the signal could be missed.
        QSignalSpy restarted(program.app.get(), &Application::runStarted);
        program.run().root().requestRestart();
        QVERIFY(restarted.wait(kWaitMs));
        // Not polled, in contrast to the sign-out tests: the old widgets must be deleted by the
        // time the new run is announced.
        QVERIFY(allGone(old));
        QVERIFY(shownOn<DialogWindow>(window).isEmpty());
        QVERIFY(shownOn<TicketWindow>(window).isEmpty());
    }

private:
    // A null QPointer means the widget was destroyed, so one that is merely hidden still counts as
    // left. An empty list gives true.
    static bool allGone(const QList<QPointer<QWidget>> &widgets)
    {
        return std::all_of(widgets.cbegin(), widgets.cend(), [](const QPointer<QWidget> &w) { return w.isNull(); });
    }

    /// Waits until the live channel delivers session events to the workspace (a probe card shows).
    bool waitListening(QWidget *window)
    {
        // The card's title is built from the event below: username "probe" and role "ROLE_TEST"
        // give "probe (TEST)".
        const QString probe = QStringLiteral("probe (TEST)");
        const auto probeShown = [window, &probe] {
            for (AlertCard *card : window->findChildren<AlertCard *>())
                if (card->alert().title == probe)
                    return true;
            return false;
        };
        // The probe is published again in each round, because one sent before the channel is ready
        // may never arrive. 50 rounds of up to 200 ms give about 10 seconds before the wait gives
        // up.
        for (int attempt = 0; attempt < 50; ++attempt) {
            // The body is passed as a string that holds JSON and not as a nested object. The two
            // raw literals are joined into one.
            m_broker->control(QStringLiteral("publish"),
                              QJsonObject{{"broker", "demo1"},
                                          {"destination", "/topic/sessions"},
                                          {"body",
                                           R"({"type":"LOGIN","session":{"sessionId":"p","username":"probe",)"
                                           R"("role":"ROLE_TEST","ipAddress":"127.0.0.1"}})"}});
            // qWaitFor() keeps the event loop running between looks, which the channel needs to
            // receive the message at all.
            if (QTest::qWaitFor(probeShown, 200))
                return true;
        }
        return false;
    }
};

// QTEST_MAIN sets up a QApplication here, which the widgets and Theme::apply() need.
QTEST_MAIN(TestWorkspaceFlow)
#include "tst_workspaceflow.moc"

// The Live Sessions view offscreen, built by the workspace's view factory and hosted in the bottom panel of a window,
// against a scripted server: the frame and rows, selection by the first cell, the context menu per permission set,
// forcing sessions out through the confirmation, and a client's row made the active client.

#include "admin/sessions/forcelogoutdialog.h"
#include "admin/sessions/sessionsview.h"
#include "app/navigator/navigatorstore.h"
#include "app/sessions/sessionsmodel.h"
#include "app/table/kittablemodel.h"
#include "app/workspace/workspacenavigation.h"
#include "app/workspace/workspacewindows.h"
#include "core/brokerstore.h"
#include "core/directoryfetch.h"
#include "core/updatechecker.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/theme.h"
#include "workspace/bottompanel.h"
#include "workspace/workspaceservices.h"
#include "workspace/workspaceviewfactory.h"

#include "bottomviewhost.h"
#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// The three sessions differ on purpose. One login time is an array of numbers and the others are
// ISO strings, and s-client2 has no ipAddress at all. The ids, user ids and names are repeated as
// literals in the tests below, so a change here has to be carried there.
const char *kSessions = R"json([
    {"sessionId":"s-client1","userId":101,"username":"client1","role":"ROLE_CLIENT",
     "loginTime":[2026,1,5,14,3,9],"ipAddress":"49.36.112.87",
     "userAgent":"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36"},
    {"sessionId":"s-dealer1","userId":3,"username":"dealer1","role":"ROLE_DEALER",
     "loginTime":"2026-01-05T09:15:00","ipAddress":"10.0.0.8","userAgent":"QuorvexTerminal/2.4.1 (Windows NT 10.0)"},
    {"sessionId":"s-client2","userId":102,"username":"client2","role":"ROLE_CLIENT",
     "loginTime":"2026-01-05T08:00:00","userAgent":"Mozilla/5.0 (iPhone; CPU iPhone OS 17_6 like Mac OS X)"}
])json";

/// With QUORVEX_SCREENSHOTS set to a folder, the window is saved there as a PNG for a look.
void shoot(QWidget *widget, const QString &name)
{
    // An unset or empty variable gives an empty string, so an ordinary run grabs nothing and
    // writes no file.
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (!dir.isEmpty())
        widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace

// Each test function runs between init() and cleanup(), so it has its own server and window. The
// helpers that read m_view or the window work only after open() has returned true.
class TestSessionsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<>> f;
    // Declared after f, so on destruction the host goes first and f is still there while the
    // host's widgets are torn down.
    BottomViewHost<> m_host;
    SessionsView *m_view = nullptr;

    // Signs in with the given permission codes, opens the view and waits for its first load.
    // Answers that the load should see must be scripted before this call. False means that
    // sign-in, the opening or the wait failed, so callers wrap it in QVERIFY.
    bool open(const QStringList &codes)
    {
        if (!f->signIn(QStringLiteral("ROLE_ADMIN"), 1, QStringLiteral("admin"), codes))
            return false;
        // The cast yields null when the host hands back nothing or another kind of widget, and the
        // next check turns that into a failed open.
        m_view = qobject_cast<SessionsView *>(m_host.open(*f, QStringLiteral("live-sessions")));
        if (!m_view)
            return false;
        // The tester rechecks the model whenever it signals a change, and in QtTest mode a broken
        // model rule fails the running test. The view is its parent and deletes it.
        new QAbstractItemModelTester(m_view->model()->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_view);
        // qWaitFor keeps the event loop running, so the server's reply can arrive during the wait.
        // It gives up with false after ten seconds.
        return QTest::qWaitFor([this] { return !m_view->model()->loading(); }, 10000);
    }
    template <typename T>
    T *find(const QString &name) const
    {
        return m_host.window->findChild<T *>(name);
    }
    // Finds the centre of a cell in viewport coordinates, which is why the mouse events below go
    // to the viewport and not to the table. The row number comes from the view model's table and
    // is used on the widget's model, so both must number their rows alike.
    QPoint cellPoint(const QString &id, int column) const
    {
        const QRect r = m_view->table()->visualRect(m_view->table()->model()->index(rowOf(id), column));
        return r.center();
    }
    int rowOf(const QString &id) const { return m_view->model()->table()->rowOf(id); }
    void click(const QString &id, int column)
    {
        QTest::mouseClick(m_view->table()->viewport(), Qt::LeftButton, {}, cellPoint(id, column));
    }
    // A simulated right-button click is only a press and a release, and the context menu event
    // normally comes from the platform, so it is built by hand. sendEvent() returns after it was
    // handled, which lets the event live on the stack.
    void rightClick(const QString &id)
    {
        const QPoint p = cellPoint(id, SessionsModel::UsernameColumn);
        QContextMenuEvent event(QContextMenuEvent::Mouse, p, m_view->table()->viewport()->mapToGlobal(p));
        QApplication::sendEvent(m_view->table()->viewport(), &event);
    }
    // Entries with an empty label are kept, so a comparison also checks their position in the
    // menu.
    QStringList menuLabels() const
    {
        QStringList out;
        for (const ContextMenuEntry &e : m_view->contextMenu()->shownEntries())
            out.append(e.label);
        return out;
    }
    // Counts over all paths, so one number covers the requests for several sessions.
    int deletes() const
    {
        int n = 0;
        for (const LoopbackRequest &r : f->server.requests())
            n += r.method == "DELETE" ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    // Applied once, before any test creates a widget.
    void initTestCase() { Theme::apply(*qApp); }
    void init()
    {
        // A new run for each test keeps requests counted in one test out of the next. The answers
        // set here are defaults that a test may replace before it calls open().
        f = std::make_unique<ScriptedRun<>>();
        f->answer("/sessions/active", kSessions);
        f->answers.insert("/directory.json", LoopbackResponse{200, R"({"companies":[],"latestVersion":"1.0.0"})"});
    }
    void cleanup()
    {
        // The view was opened on *f, so the window has to go before the run it uses.
        m_host.close();
        f.reset();
    }

    void frameRowsAndFooter()
    {
        QVERIFY(open({"SESSION_READ", "SESSION_MANAGE"}));
        QCOMPARE(m_view->panel()->title(), QStringLiteral("Live Sessions"));
        QCOMPARE(m_view->panel()->subtitle(),
                 QStringLiteral("REAL-TIME USER CONNECTIVITY MONITOR")); // the frame's style
        QCOMPARE(m_view->table()->model()->rowCount(), 3);
        const QAbstractItemModel *t = m_view->table()->model();
        // The array [2026,1,5,14,3,9] has to come out as 14:03:09, with single digits padded to
        // two.
        QCOMPARE(t->index(rowOf("s-client1"), SessionsModel::LoginTimeColumn).data().toString(),
                 QStringLiteral("2026-01-05 14:03:09"));
        // The user agent says "iPhone OS 17_6"; the column shows the system name and turns the
        // underscore into a dot.
        QCOMPARE(t->index(rowOf("s-client2"), SessionsModel::DeviceColumn).data().toString(),
                 QStringLiteral("iOS 17.6"));
        QCOMPARE(t->index(rowOf("s-client2"), SessionsModel::IpColumn).data().toString(), QStringLiteral("0.0.0.0"));
        QCOMPARE(find<QLabel>("sessionsCount")->text(), QStringLiteral("Active Users: 3"));
        QVERIFY(!find<QLabel>("sessionsSelected")->isVisible());
        QVERIFY(!find<KitButton>("forceLogoutButton")->isVisible());
        // isVisibleTo() leaves out whether the window itself is shown, so the label must be hidden
        // by itself or by a parent inside the window.
        QVERIFY(!find<QLabel>("sessionsError")->isVisibleTo(m_host.window.get()));
        shoot(m_host.window.get(), QStringLiteral("sessions"));
    }

    void emptyList()
    {
        // Replaces the default from init(), and has to come before open(), which does the loading.
        f->answer("/sessions/active", "[]");
        QVERIFY(open({"SESSION_READ"}));
        QCOMPARE(m_view->table()->stateText(), QStringLiteral("NO ACTIVE USERS CONNECTED"));
        QCOMPARE(find<QLabel>("sessionsCount")->text(), QStringLiteral("Active Users: 0"));
    }

    void theFirstCellSelects()
    {
        QVERIFY(open({"SESSION_READ", "SESSION_MANAGE"}));
        // A click outside the selection column must leave the selection alone.
        click("s-dealer1", SessionsModel::UsernameColumn);
        QCOMPARE(m_view->model()->selectedCount(), 0);
        click("s-dealer1", SessionsModel::SelectColumn);
        click("s-client2", SessionsModel::SelectColumn);
        // The expected order fits both the order of the clicks and the order of the sessions in
        // kSessions.
        QCOMPARE(m_view->model()->selectedIds(), (QStringList{"s-dealer1", "s-client2"}));
        // The style is read through column 1 and not the clicked cell, because the selected look
        // belongs to the row. The role carries the enum as an integer.
        QCOMPARE(KitRowStyle(
                     m_view->table()->model()->index(rowOf("s-dealer1"), 1).data(KitTableModel::RowStyleRole).toInt()),
                 KitRowStyle::Selected);
        auto *force = find<KitButton>("forceLogoutButton");
        QVERIFY(force->isVisible());
        QCOMPARE(force->text(), QStringLiteral(" FORCE LOGOUT (2)"));
        QCOMPARE(find<QLabel>("sessionsSelected")->text(), QStringLiteral("2 sessions selected"));
        shoot(m_host.window.get(), QStringLiteral("sessions-selected"));
        // A second click on the same cell takes the row out again, so the count on the button
        // falls from 2 to 1.
        click("s-dealer1", SessionsModel::SelectColumn);
        QCOMPARE(force->text(), QStringLiteral(" FORCE LOGOUT (1)"));
    }

    // Each row runs the test once with its own init() and cleanup(). The whole label list is
    // compared, so order matters too: a reader loses only the force-logout entry.
    void contextMenuByPermission_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("manager") << QStringList{"SESSION_READ", "SESSION_MANAGE"}
                                 << QStringList{"Force Logout: client1", "Session Security", "", "Export to CSV…"};
        QTest::newRow("reader") << QStringList{"SESSION_READ"} << QStringList{"Session Security", "", "Export to CSV…"};
    }
    void contextMenuByPermission()
    {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, labels);
        QVERIFY(open(codes));
        rightClick("s-client1");
        QVERIFY(m_view->contextMenu()->isOpen());
        QCOMPARE(menuLabels(), labels);
        // a reader selecting rows still gets no force-logout button
        click("s-client1", SessionsModel::SelectColumn);
        QCOMPARE(find<KitButton>("forceLogoutButton")->isVisible(), codes.contains("SESSION_MANAGE"));
    }

    void forceLogoutOfTheSelection()
    {
        // The answers are held back for 150 ms, which leaves time to see the busy state before the
        // sessions are gone.
        f->answer("/sessions/s-client1", QJsonValue(), 200, 150);
        f->answer("/sessions/s-client2", QJsonValue(), 200, 150);
        QVERIFY(open({"SESSION_READ", "SESSION_MANAGE"}));
        click("s-client1", SessionsModel::SelectColumn);
        click("s-client2", SessionsModel::SelectColumn);
        QTest::mouseClick(find<KitButton>("forceLogoutButton"), Qt::LeftButton);
        ForceLogoutDialog *dialog = m_view->dialog();
        QVERIFY(dialog && dialog->isOpen());
        QCOMPARE(dialog->title(), QStringLiteral("Force Termination"));
        QCOMPARE(dialog->dialogWidth(), 400);
        QCOMPARE(dialog->messageLabel()->text(),
                 QStringLiteral("Are you sure you want to forcibly logout 2 selected sessions?"));
        QStringList listed;
        for (QLabel *l : dialog->findChild<QWidget *>("forceLogoutList")->findChildren<QLabel *>())
            listed.append(l->text());
        QCOMPARE(listed, (QStringList{"CLIENT1", "49.36.112.87", "CLIENT2", "0.0.0.0"}));
        QCOMPARE(dialog->findChild<QLabel *>("forceLogoutWarning")->text(),
                 QStringLiteral("Critical: This will immediately invalidate the user's secure token."));
        QCOMPARE(dialog->okButton()->text(), QStringLiteral("CONFIRM TERMINATE"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("CANCEL"));
        shoot(m_host.window.get(), QStringLiteral("sessions-confirm"));

        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        // Checked without running the event loop in between, so the click itself must mark both
        // sessions and the button as busy.
        QVERIFY(m_view->model()->isBusy("s-client1") && m_view->model()->isBusy("s-client2"));
        QVERIFY(dialog->isOkBusy());
        QTRY_COMPARE(deletes(), 2);
        // Once closed, the dialog may be gone or merely hidden, and either counts.
        QTRY_VERIFY(!m_view->dialog() || !m_view->dialog()->isOpen());
        QVERIFY(!m_view->model()->anyBusy());
        QCOMPARE(m_view->model()->selectedCount(), 0);
        QVERIFY(!find<KitButton>("forceLogoutButton")->isVisible());
    }

    void aFailedLogoutShowsTheErrorLine()
    {
        // The failure comes as an envelope with its own message and status 404. The error line
        // must show that message word for word.
        f->answerRaw("/sessions/s-dealer1", envelope(QJsonValue(), false, "Session not found or already ended"), 404);
        QVERIFY(open({"SESSION_READ", "SESSION_MANAGE"}));
        rightClick("s-dealer1");
        // Nothing is selected here: the menu entry acts on the row under the pointer. The index is
        // negative when the label is missing, so it is checked before entryRect() uses it.
        const int at = m_view->contextMenu()->indexOfLabel(QStringLiteral("Force Logout: dealer1"));
        QVERIFY(at >= 0);
        QTest::mouseClick(m_view->contextMenu(), Qt::LeftButton, {}, m_view->contextMenu()->entryRect(at).center());
        QVERIFY(m_view->dialog() && m_view->dialog()->isOpen());
        // A single session is asked about by name, where several are given as a count.
        QCOMPARE(m_view->dialog()->messageLabel()->text(),
                 QStringLiteral("Are you sure you want to forcibly logout dealer1?"));
        QTest::mouseClick(m_view->dialog()->okButton(), Qt::LeftButton);
        auto *error = find<QLabel>("sessionsError");
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Session not found or already ended"));
        // The dialog closes after a failure as well, leaving the error line in the view to tell
        // the user.
        QTRY_VERIFY(!m_view->dialog() || !m_view->dialog()->isOpen());
        shoot(m_host.window.get(), QStringLiteral("sessions-error"));
    }

    void aClientRowBecomesTheActiveClient()
    {
        QVERIFY(open({"SESSION_READ"}));
        // A dealer's row must not change the active client. It goes first, while nothing is
        // selected in the navigator.
        QTest::mouseDClick(m_view->table()->viewport(), Qt::LeftButton, {},
                           cellPoint("s-dealer1", SessionsModel::UsernameColumn));
        QVERIFY(!m_host.navigator->selectedNode());
        QTest::mouseDClick(m_view->table()->viewport(), Qt::LeftButton, {},
                           cellPoint("s-client1", SessionsModel::UsernameColumn));
        QVERIFY(m_host.navigator->selectedNode());
        // User id 101 becomes the node id "client-101", while the store below keeps the plain
        // "101". Both use the same label, with the name in capitals.
        QCOMPARE(m_host.navigator->selectedNode()->id, QStringLiteral("client-101"));
        QCOMPARE(m_host.navigator->selectedNode()->label, QStringLiteral("101: CLIENT1"));
        QCOMPARE(f->store->selectedClientId(), QStringLiteral("101"));
        QCOMPARE(f->store->selectedClientName(), QStringLiteral("101: CLIENT1"));
    }

    void closingTheViewClosesItsDialog()
    {
        QVERIFY(open({"SESSION_READ", "SESSION_MANAGE"}));
        m_view->confirmForceLogout({"s-client1"}, false);
        // QPointer turns null when the dialog is deleted, so the last check proves deletion and
        // not just hiding. It waits, since the deletion may come on a later turn of the event
        // loop.
        QPointer<ForceLogoutDialog> dialog = m_view->dialog();
        QVERIFY(dialog && dialog->isOpen());
        m_host.panel->setView(nullptr); // the tab closes
        QTRY_VERIFY(!dialog);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSessionsView)
#include "tst_sessions.moc"

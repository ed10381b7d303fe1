// The Audit Logs view offscreen, hosted in a window as the bottom panel hosts it, against a scripted server: the
// frame, the action-type and text filters with the footer and the empty texts, the badges in their type's colour,
// refresh and loading, a failed refresh, and a view closed while its journal still loads.

#include "admin/audit/auditcelldelegate.h"
#include "admin/audit/auditlogsview.h"
#include "app/audit/auditmodel.h"
#include "app/table/kittablemodel.h"
#include "app/workspace/workspacenavigation.h"
#include "ui/kit/datatable.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/theme.h"
#include "workspace/bottompanel.h"

#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Newest entry first. The tests address entries by row, so the order matters: row 0 is id 42, row
// 2 the Devanagari user, row 3 the switch, row 4 id 38. The count of 5 is also written into the
// footer texts below, so adding an entry means changing those too.
const char *kJournal = R"([
  {"id":42,"timestamp":"2026-12-16T09:15:00","userId":"dealer1","action":"ORDER_PLACED","module":"TRADING",
   "ipAddress":"10.0.7.41"},
  {"id":41,"timestamp":"2026-12-16T09:10:05","userId":"ops1","action":"FORCE_LOGOUT","module":"AUTH",
   "ipAddress":"10.0.4.23"},
  {"id":40,"timestamp":"2026-12-16T09:01:00","userId":"श्रीनिवासरामानुजन_वेंकटसुब्रमण्यम_अय्यंगार","action":"LOGIN",
   "module":"AUTH","ipAddress":"198.51.100.144"},
  {"id":39,"timestamp":"2026-12-15T17:20:00","userId":"admin","action":"KILL_SWITCH_TOGGLE","module":"SETTINGS",
   "ipAddress":"10.0.4.11"},
  {"id":38,"timestamp":"2026-12-15T11:47:31","userId":"SYSTEM","action":"LIQUIDATION","module":"RISK",
   "ipAddress":"internal"}])";

} // namespace

// One object serves the whole run, and init() and cleanup() give each test its own server and
// window. A test opens the view with open() when it needs the rows, or with host() when it wants
// to look at the view while the journal is still loading.
class TestAuditView : public QObject
{
    Q_OBJECT
    std::unique_ptr<ScriptedRun<>> f;
    // Handed to the bottom panel by reference, so it has to outlive m_window.
    std::unique_ptr<WorkspaceNavigation> m_nav;
    // Owns the panel and what is hosted in it through Qt parenthood; resetting it takes them down
    // together.
    std::unique_ptr<QWidget> m_window;
    // Borrowed from m_window: set by host(), and dangling from cleanup() until the next host().
    BottomPanel *m_panel = nullptr;

    /// Signs in and opens the view in a window like the workspace's: something above, the bottom panel below.
    AuditLogsView *host(int width = 1200)
    {
        // Sign-in has to succeed first, because the navigation below dereferences the signed-in
        // user.
        if (!f->signIn(QStringLiteral("ROLE_ADMIN"), 1, QStringLiteral("admin"), {QStringLiteral("AUDIT_READ")}))
            return nullptr;
        m_nav = std::make_unique<WorkspaceNavigation>(*f->auth->user(), *f->settings.preferences);
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 700);
        auto *lay = new QVBoxLayout(m_window.get());
        lay->setContentsMargins(0, 0, 0, 0);
        // The filler has the only stretch, so it takes the height that the panel's fixed 360
        // leaves of the window's 700.
        lay->addWidget(new QWidget(m_window.get()), 1);
        m_panel = new BottomPanel(*m_nav, m_window.get());
        m_panel->setFixedHeight(360);
        lay->addWidget(m_panel);
        auto *view = new AuditLogsView(*f->rest, m_panel);
        // Checks the model's consistency whenever it signals a change and reports a violation as a
        // failure of the running test. Parented to the view, it ends with it.
        new QAbstractItemModelTester(view->viewModel()->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     view);
        m_panel->setView(view);
        m_window->show();
        m_window->activateWindow();
        // The tests send keys and set focus, which needs an active window. A timeout gives null,
        // which the callers' QVERIFY turns into a failure.
        return QTest::qWaitForWindowActive(m_window.get()) ? view : nullptr;
    }
    AuditLogsView *open(int width = 1200)
    {
        // host() may return in the middle of the load; here the view is handed out only once
        // loading has ended. Null means that hosting failed or that 10 seconds were not enough.
        AuditLogsView *view = host(width);
        return view && QTest::qWaitFor([view] { return !view->viewModel()->loading(); }, 10000) ? view : nullptr;
    }
    /// Chooses an action type with the keyboard, as a user does on the closed list.
    static void chooseType(QComboBox *box, const QString &value)
    {
        // Home goes to the first entry, then Down steps until the entry's data is the wanted code:
        // LOGOUT, seventh in the list, takes six steps. The loop is bounded by the count, so an
        // unknown code stops at the end of the list instead of hanging, and the caller's check of
        // actionType() catches it.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentData().toString() != value; ++i)
            QTest::keyClick(box, Qt::Key_Down);
    }
    // Counts since init(), the load on opening included, so an opened view already stands at 1.
    static int requests(const ScriptedRun<> &run) { return int(run.requestsTo("/audit/logs").size()); }
    /// Whether the cell shows a pixel near `color` (text and marks are antialiased: a small tolerance).
    static bool cellShows(DataTable *table, int row, int column, const QColor &color)
    {
        // The grabbed image is in device pixels while visualRect() is in logical ones, hence the
        // scaling: at a ratio of 2, a cell starting at y 40 is searched from pixel row 80. One
        // pixel with all three channels less than 12 away is enough. An index outside the model
        // has an empty rectangle and gives false.
        const QImage image = table->viewport()->grab().toImage();
        const QRect cell = table->visualRect(table->model()->index(row, column));
        const qreal dpr = image.devicePixelRatio();
        for (int y = int(cell.top() * dpr); y < int(cell.bottom() * dpr); ++y) {
            for (int x = int(cell.left() * dpr); x < int(cell.right() * dpr); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - color.red()) < 12 && std::abs(c.green() - color.green()) < 12 &&
                    std::abs(c.blue() - color.blue()) < 12)
                    return true;
            }
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        // A fresh run starts the request count at zero; the journal must be scripted before a view
        // is opened.
        f = std::make_unique<ScriptedRun<>>();
        f->answer("/audit/logs", kJournal);
    }

    void cleanup()
    {
        // From user to used: the view was built on the run's REST client and the panel on the
        // navigation, so the window goes first and the run last.
        m_window.reset();
        m_nav.reset();
        f.reset();
    }

    void frameRowsAndFooter()
    {
        AuditLogsView *view = open();
        QVERIFY(view);
        QCOMPARE(view->panel()->title(), QStringLiteral("Audit Logs"));
        QCOMPARE(view->panel()->subtitle(), QStringLiteral("SYSTEM ACTIVITY JOURNAL"));
        QCOMPARE(view->panel()->searchField()->placeholderText(), QStringLiteral("Filter events..."));
        QCOMPARE(view->refreshButton()->toolTip(), QStringLiteral("Refresh"));
        QStringList offered;
        for (int i = 0; i < view->typeFilter()->count(); ++i)
            offered.append(view->typeFilter()->itemText(i));
        // The list shows the codes with blanks for underscores, while chooseType() compares the
        // codes kept as item data.
        QCOMPARE(offered,
                 (QStringList{"ALL ACTIVITIES", "SETTLEMENT RUN", "ORDER PLACED", "ORDER CANCELLED", "LIQUIDATION",
                              "LOGIN", "LOGOUT", "TOGGLE"}));
        QCOMPARE(view->table()->model()->rowCount(), 5);
        QCOMPARE(view->table()->model()->index(2, AuditModel::UserColumn).data().toString(),
                 QStringLiteral("श्रीनिवासरामानुजन_वेंकटसुब्रमण्यम_अय्यंगार"));
        // Without a filter the footer has only the count; the "/ 5 entries" part appears once a
        // type or a text narrows the rows.
        QCOMPARE(view->footerLabel()->text(), QStringLiteral("Showing: 5"));
        QCOMPARE(requests(*f), 1);
    }

    void filtersFooterAndEmptyTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("state");
        auto row = [](const char *name, const char *type, const char *search, const QStringList &ids,
                      const char *footer, const char *state) {
            QTest::newRow(name) << QString::fromUtf8(type) << QString::fromUtf8(search) << ids
                                << QString::fromUtf8(footer) << QString::fromUtf8(state);
        };
        // The two LOG rows pin how types match: LOGIN finds only id 40, while LOGOUT also takes in
        // FORCE_LOGOUT, id 41.
        row("LOGIN is not LOGOUT", "LOGIN", "", {"40"}, "Showing: 1 [LOGIN] / 5 entries", "");
        row("a forced logout is a LOGOUT", "LOGOUT", "", {"41"}, "Showing: 1 [LOGOUT] / 5 entries", "");
        row("module in lower case", "ALL", "risk", {"38"}, "Showing: 1 / 5 entries", "");
        row("Devanagari user", "ALL", "अय्यंगार", {"40"}, "Showing: 1 / 5 entries", "");
        // "auth" alone would find ids 41 and 40 by their module, and ORDER_PLACED alone id 42.
        // Together nothing is left, and the empty text names the type.
        row("type and text both hold", "ORDER_PLACED", "auth", {}, "Showing: 0 [ORDER PLACED] / 5 entries",
            "NO \"ORDER PLACED\" EVENTS FOUND");
        row("no match without a type", "ALL", "nobody", {}, "Showing: 0 / 5 entries", "NO AUDIT LOGS FOUND");
    }

    void filtersFooterAndEmptyTexts()
    {
        QFETCH(QString, type);
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        QFETCH(QString, footer);
        QFETCH(QString, state);
        AuditLogsView *view = open();
        QVERIFY(view);
        chooseType(view->typeFilter(), type);
        // Makes sure the keys reached the wanted entry before the rows are judged.
        QCOMPARE(view->viewModel()->actionType(), type);
        view->panel()->searchField()->setFocus();
        view->panel()->searchField()->insert(search); // typed in one go: the test keyboard knows no Devanagari
        QStringList shown;
        const KitTableModel *rows = view->viewModel()->table();
        for (int r = 0; r < rows->dataRowCount(); ++r)
            shown.append(rows->rowId(r));
        QCOMPARE(shown, ids);
        QCOMPARE(view->footerLabel()->text(), footer);
        QCOMPARE(view->table()->stateText(), state);
        QCOMPARE(requests(*f), 1); // filtering never asks the server
    }

    void badgesInTheirTypesColour_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QColor>("badge");
        QTest::addColumn<QColor>("mark");
        // The first column is the row in kJournal. The mark has a colour of its own, apart from
        // the badge's, and differs only for the switch.
        QTest::newRow("ORDER_PLACED: sky") << 0 << Theme::Badge::sky() << Theme::profit();
        QTest::newRow("FORCE_LOGOUT: the LOGOUT slate") << 1 << Theme::Badge::slate() << Theme::profit();
        QTest::newRow("LOGIN: emerald") << 2 << Theme::Badge::emerald() << Theme::profit();
        QTest::newRow("a switch: orange with a warning mark") << 3 << Theme::Badge::orange() << Theme::warning();
        QTest::newRow("LIQUIDATION: rose") << 4 << Theme::Badge::rose() << Theme::profit();
    }

    void badgesInTheirTypesColour()
    {
        QFETCH(int, row);
        QFETCH(QColor, badge);
        QFETCH(QColor, mark);
        AuditLogsView *view = open();
        QVERIFY(view);
        // darker(115) divides the colour's brightness by 1.15; that shade is the one looked for in
        // the cell, not the plain theme colour.
        QVERIFY(cellShows(view->table(), row, AuditModel::ActionColumn, badge.darker(115)));
        QVERIFY(cellShows(view->table(), row, AuditModel::ActionColumn, mark));
        // the code with blanks, as the badge reads
        QCOMPARE(view->table()->model()->index(3, AuditModel::ActionColumn).data().toString(),
                 QStringLiteral("KILL SWITCH TOGGLE"));
    }

    void refreshKeepsRowsWhileItSpins()
    {
        AuditLogsView *view = open();
        QVERIFY(view);
        // The 300 ms delay keeps the answer away long enough to see the old five rows beside the
        // spinning button. The new journal has one entry, so the swap shows in the row count.
        f->answer("/audit/logs", QJsonArray{QJsonObject{{"id", 50}, {"action", "SETTLEMENT_RUN"}}}, 200, 300);
        QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
        QVERIFY(view->refreshButton()->isSpinning());
        QCOMPARE(view->table()->model()->rowCount(), 5);
        QCOMPARE(view->table()->stateText(), QString());
        QTRY_VERIFY(!view->refreshButton()->isSpinning());
        QCOMPARE(view->table()->model()->rowCount(), 1);
        QCOMPARE(requests(*f), 2);
    }

    void loadingAnEmptyJournal()
    {
        // Must replace the answer before host() opens the view, and the delay has to outlast the
        // wait for the window to become active, or the loading state would be over before it is
        // checked.
        f->answer("/audit/logs", kJournal, 200, 300);
        AuditLogsView *view = host();
        QVERIFY(view);
        QVERIFY(view->table()->isLoading());
        QCOMPARE(view->table()->stateText(), QStringLiteral("Loading Logs..."));
        QTRY_COMPARE(view->table()->model()->rowCount(), 5);
        QVERIFY(!view->table()->isLoading());
    }

    void failedRefreshKeepsTheJournal()
    {
        AuditLogsView *view = open();
        QVERIFY(view);
        f->answerRaw("/audit/logs", envelope(QJsonValue(), false, QStringLiteral("Journal unavailable")), 500);
        // Registered before the click, since the warning comes during the refresh. QtTest also
        // fails the test if the expected message never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to fetch audit logs")));
        QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
        QTRY_VERIFY(!view->refreshButton()->isSpinning());
        QCOMPARE(view->table()->model()->rowCount(), 5);
        QCOMPARE(view->footerLabel()->text(), QStringLiteral("Showing: 5"));
    }

    void closedWhileLoading()
    {
        f->answer("/audit/logs", kJournal, 200, 200);
        // QPointer turns null when the view is destroyed, which is how the test notices its end.
        QPointer<AuditLogsView> view = host();
        QVERIFY(view);
        // the tab closes while the journal loads: the view goes, and the answer arrives for nobody
        m_panel->setView(nullptr);
        QTRY_VERIFY(view.isNull());
        QTRY_COMPARE(requests(*f), 1);
        // Longer than the 200 ms delay, so the late answer arrives while the test still runs and a
        // callback into the destroyed view would show.
        QTest::qWait(300);
        QVERIFY(m_window->findChildren<QWidget *>(QStringLiteral("auditTable")).isEmpty());
    }

    void titleRowFitsANarrowWindow()
    {
        AuditLogsView *view = open(1024);
        QVERIFY(view);
        // The button's right edge, carried into the view's coordinates: past the view's width it
        // would be cut off.
        const int right =
            view->panel()->maximizeButton()->mapTo(view, QPoint(view->panel()->maximizeButton()->width(), 0)).x();
        QVERIFY(right <= view->width());
        QVERIFY(view->typeFilter()->isVisible() && view->refreshButton()->isVisible());
        QVERIFY(view->typeFilter()->width() >= view->typeFilter()->fontMetrics().horizontalAdvance("ORDER CANCELLED"));
    }
};

QTEST_MAIN(TestAuditView)
#include "tst_audit.moc"

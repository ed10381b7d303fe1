// The Reports view offscreen, in a window as the bottom panel hosts it, against a loopback REST server: the empty
// view and its right-click menu, the configuration dialog (dealers of the navigator tree, the username in capitals,
// presets and date fields, Generate), the table with search, the CSV export with its card, RE-CONFIGURE after a
// cancelled dialog, the double-click into the navigator, the view of a user without navigator, and closing.

#include "admin/reports/reportcelldelegate.h"
#include "admin/reports/reportconfigdialog.h"
#include "admin/reports/reportsview.h"
#include "app/navigator/navigatorstore.h"
#include "app/reports/reportsmodel.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/downloadcard.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/theme.h"

#include "fixedclock.h"
#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <ctime>

namespace {

// The second dealer hangs under the first by parentId. The dealer list of the dialog is counted
// against these two records, so a dealer added here changes the expected size of 3.
const char *kUsers = R"([{"id":3,"username":"dealer1","roles":["DEALER"]},
                         {"id":5,"username":"subdealer","roles":["DEALER"],"parentId":3}])";
// One client sits under dealer 3 and one has no parent, so the tree is built from both kinds.
const char *kClients = R"([{"id":101,"username":"client1","parentId":3},
                           {"id":105,"username":"walkin","parentId":null}])";

// The rows are picked for the search test: "buy" matches 501 by its side and 503 by its symbol
// although that one is a SELL, while 502 matches nowhere. Row 503 also lacks clientUsername and
// userType, so the table has to cope with absent fields.
const char *kTrades = R"([
  {"id":501,"updatedAt":"2026-12-16T09:15:02","clientUsername":"client1","userType":"CLIENT","symbol":"SBIN",
   "side":"BUY","quantity":10,"price":812.5,"type":"MARKET"},
  {"id":502,"updatedAt":"2026-12-16T09:20:00","clientUsername":"walkin","symbol":"INFY","side":"SELL",
   "quantity":5,"price":1520,"type":"LIMIT"},
  {"id":503,"updatedAt":"2026-12-16T09:25:00","symbol":"BUYBACKETF","side":"SELL","quantity":1,"price":10.5,
   "type":"MARKET"}])";

// Row 0 is a dealer and row 1 a client, and the double-click tests rely on that order. The ids 3
// and 101 repeat those of the user and client lists, so both rows can be found in the navigator
// tree.
const char *kReportUsers = R"([
  {"id":3,"username":"dealer1","email":"d1@example.in","walletBalance":0,"creditBalance":0,"enabled":true},
  {"id":101,"username":"client1","mobile":"9800000001","walletBalance":250000,"creditBalance":5000,"enabled":true}])";

/// A real double-click: press, release, double-click, release.
void doubleClick(QWidget *w, const QPoint &pos)
{
    // The position is in the coordinates of `w`. For a table that has to be the viewport, which is
    // where item views take their mouse input and what visualRect() refers to.
    QTest::mousePress(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
}

void rightClick(QWidget *w, const QPoint &pos)
{
    // The event is built by hand and delivered with sendEvent(), which returns after it has been
    // handled, so callers can look at the menu on the next line. Mouse clicks simulated on a
    // widget do not produce a context menu event by themselves.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &event);
}

} // namespace

// Drives the Reports view through real clicks and keys and checks the result in three places: the
// widgets, the view model's configuration and the requests that reached the scripted server. A
// test calls open() first, then usually configure() to get a settled dialog and generate() to load
// the report. Answers must be scripted before the step that requests them. The fixture, navigator,
// window and download folder are built anew for each test, so neither a selection nor an exported
// file carries over.
class TestReportsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<FixedClock>> f;
    // Stays null when a test opens the view without a navigator. It is built on references into
    // `f`, so it must be destroyed before `f`.
    std::unique_ptr<NavigatorStore> m_navigator;
    std::unique_ptr<QWidget> m_window;
    // The view writes its CSV exports here, and the tests read them back from the same path.
    std::unique_ptr<QTemporaryDir> m_downloads;
    // The window owns the view as its child. This pointer turns null when the view is deleted,
    // whether by the window or by a test directly.
    QPointer<ReportsView> m_view;

    /// Signs in a manager with REPORT_READ and opens the view in a window as the bottom panel hosts it.
    bool open(bool withNavigator = true)
    {
        if (withNavigator)
            m_navigator = std::make_unique<NavigatorStore>(*f->rest, *f->auth, *f->accounts);
        // The fixture reports a failed sign-in as false, and passing that on lets the test stop at
        // QVERIFY(open()) before it touches a view that was never made.
        if (!f->signIn(QStringLiteral("ROLE_MANAGER"), 2, QStringLiteral("manager1"),
                       {QStringLiteral("REPORT_READ"), QStringLiteral("USER_READ"), QStringLiteral("CLIENT_READ")}))
            return false;
        // The tests read the dealer list and double-click into the tree soon after opening, so the
        // tree has to be filled by then. With no navigator there is nothing to wait for.
        if (m_navigator && !QTest::qWaitFor([this] { return !m_navigator->treeData().isEmpty(); }, 10000))
            return false;
        m_window = std::make_unique<QWidget>();
        m_window->resize(1024, 420);
        // A null navigator pointer is how the view learns that the user has none.
        m_view =
            new ReportsView(*f->rest, f->clock, m_navigator.get(), *f->store, m_downloads->path(), m_window.get(), 0);
        // The window has no layout, so the view is sized by hand. Without this, row positions and
        // clicks would not fall inside a usable area.
        m_view->setGeometry(m_window->rect());
        // From here on the tester checks the model at every change and reports broken model rules
        // as failures of the running test. As a child of the view it goes away with it.
        new QAbstractItemModelTester(m_view->viewModel()->table(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, m_view);
        // The tests ask isVisible(), which is true just for widgets whose window is shown, so the
        // view must be on screen before open() returns.
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }
    QString text(const char *name) const
    {
        // A missing label gives a text such as "<no reportsFooter>", so a comparison fails with a
        // readable message instead of a null dereference.
        auto *label = m_window->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }
    QStringList menuLabels() const
    {
        // Separators become "-", which lets a test compare order and grouping of the menu in one
        // list.
        QStringList out;
        for (const ContextMenuEntry &e : m_view->menu()->shownEntries())
            out.append(e.separator ? QStringLiteral("-") : e.label);
        return out;
    }
    void chooseMenuEntry(const QString &label)
    {
        // The menu must already be open. An unknown label fails the test, but QVERIFY2 returns
        // from this helper and not from its caller, which then runs on.
        ContextMenu *menu = m_view->menu();
        const int i = menu->indexOfLabel(label);
        QVERIFY2(i >= 0, qPrintable(label));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(i).center());
    }
    /// Right-click on the empty view, choose `type`, and wait for the dialog.
    ReportConfigDialog *configure(const QString &type)
    {
        // Before the first report the hint covers the area and takes the right-click; once a table
        // is shown, its viewport does. Picking the visible one lets the helper work in both
        // states.
        auto *hint = m_window->findChild<QLabel *>(QStringLiteral("reportsHint"));
        QWidget *target = hint && hint->isVisible() ? static_cast<QWidget *>(hint) : m_view->table()->viewport();
        rightClick(target, QPoint(10, 10));
        if (!m_view->menu()->isOpen())
            return nullptr;
        chooseMenuEntry(type);
        ReportConfigDialog *dialog = m_view->configDialog();
        // The result is null if the menu stayed shut, no dialog came up or it did not settle
        // within 5 seconds. Callers have to check it before use.
        return dialog && QTest::qWaitFor([dialog] { return dialog->isSettled(); }, 5000) ? dialog : nullptr;
    }
    /// Presses "Generate Report" and waits until the report is in.
    bool generate(ReportConfigDialog *dialog)
    {
        // The wait ends at once if loading() is false, so the click itself has to start the load.
        // True means that loading has ended, not that rows arrived.
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        return QTest::qWaitFor([this] { return !m_view->viewModel()->loading(); }, 10000);
    }
    QPoint rowCenter(int row) const
    {
        // The index comes from the model that the table shows, since visualRect() is empty for
        // indexes of another model. The point is in viewport coordinates, ready for doubleClick()
        // and rightClick().
        const QModelIndex idx = m_view->viewModel()->table()->index(row, 1);
        return m_view->table()->visualRect(idx).center();
    }
    /// The decoded query parameters of the last request to `path`.
    QHash<QString, QString> lastQuery(const QByteArray &path) const
    {
        // Empty both when the path was never requested and when the last request had no
        // parameters, so a test that must tell them apart looks at requestsTo().
        QHash<QString, QString> out;
        const QList<LoopbackRequest> list = f->requestsTo(path);
        if (list.isEmpty())
            return out;
        // Each pair is cut at its first "=", and pairs without a name or without "=" are dropped.
        // Values are percent-decoded, so "18%3A30" reads "18:30"; a "+" stays a plus.
        for (const QByteArray &pair : list.last().query().split('&')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0)
                out.insert(QString::fromLatin1(pair.left(eq)), QUrl::fromPercentEncoding(pair.mid(eq + 1)));
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The expected UTC strings assume local time of UTC+5:30. tzset() makes the C library take
        // up the changed variable, and this runs before any test creates a date.
        qputenv("TZ", "Asia/Kolkata");
        tzset();
        Theme::apply(*qApp);
    }
    void init()
    {
        // The scripted answers must stand before open() signs in, because sign-in and the
        // navigator start asking the server. A test may replace one later with another answer()
        // for the same path.
        f = std::make_unique<ScriptedRun<FixedClock>>();
        f->clock.at = QDateTime(QDate(2026, 12, 18), QTime(4, 30), Qt::UTC); // 10:00 in India
        f->answer("/users", kUsers);
        f->answer("/clients", kClients);
        f->answer("/sessions/active", "[]");
        f->answer("/reports/trade-book", kTrades);
        f->answer("/reports/users", kReportUsers);
        // An empty folder for each test keeps the export names predictable: a leftover file would
        // push the first export to a "(1)" name.
        m_downloads = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // The order matters: the view in the window holds references to the navigator, the store,
        // the clock and the REST client, and the navigator holds references into `f`. Users go
        // first, then what they use.
        m_window.reset();
        m_navigator.reset();
        f.reset();
        m_downloads.reset();
    }

    void rightClickConfigureAndGenerate()
    {
        QVERIFY(open());
        QCOMPARE(m_view->panel()->title(), QStringLiteral("Reports"));
        QCOMPARE(m_view->panel()->subtitle(), QStringLiteral("SYSTEM REPORTS"));
        QVERIFY(m_view->panel()->maximizeButton()->isVisible());
        // Search and RE-CONFIGURE make sense with a report on show, so both must be hidden here;
        // the same two are checked as visible after Generate.
        QVERIFY(!m_view->panel()->searchField()->isVisible());
        QVERIFY(!m_window->findChild<KitButton *>(QStringLiteral("reportsReconfigure"))->isVisible());
        QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("reportsDot"))->isVisible());
        QVERIFY(text("reportsHint").contains(QStringLiteral("No Data Available")));
        QVERIFY(text("reportsHint").contains(QStringLiteral("Right-click on this area to select a report type")));
        QCOMPARE(text("reportsFooter"), QStringLiteral("Right-click anywhere to generate a report"));

        rightClick(m_window->findChild<QLabel *>(QStringLiteral("reportsHint")), QPoint(5, 5));
        QVERIFY(m_view->menu()->isOpen());
        // The menu has no export entry while there is no data. The same list is compared again at
        // the end, when the export stands between two separators.
        QCOMPARE(menuLabels(),
                 (QStringList{"Login Report", "Money Transaction Report", "Trade Book", "Deleted Transactions", "-",
                              "Users Report"}));
        QVERIFY(m_view->menu()->shownEntries().at(3).danger);
        chooseMenuEntry(QStringLiteral("Trade Book"));
        QVERIFY(!m_view->menu()->isOpen());
        ReportConfigDialog *dialog = m_view->configDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isSettled());
        QVERIFY(f->requestsTo("/reports/trade-book").isEmpty()); // nothing loaded yet
        QCOMPARE(dialog->title(), QStringLiteral("Report Configuration"));
        QCOMPARE(dialog->subtitle(), QStringLiteral("TRADE BOOK (ORDER EXECUTION)"));
        QCOMPARE(dialog->okButton()->text(), QStringLiteral("Generate Report"));
        QCOMPARE(dialog->dialogWidth(), 420);

        QComboBox *dealer = dialog->dealerField();
        QStringList dealers;
        for (int i = 0; i < dealer->count(); ++i)
            dealers.append(dealer->itemText(i));
        QCOMPARE(dealers.first(), QStringLiteral("ALL NODES"));
        QCOMPARE(dealers.size(), 3); // dealer 3 stands under DEALERS and CLIENTS, listed once; and dealer 5
        // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice by the
        // user, so the signal is sent by hand to act as one.
        dealer->setCurrentIndex(1);
        Q_EMIT dealer->activated(1);
        QCOMPARE(m_view->viewModel()->config().dealerId, std::optional<qint64>(dealer->itemData(1).toLongLong()));

        QLineEdit *user = dialog->usernameField();
        QCOMPARE(user->placeholderText(), QStringLiteral("Specific Client..."));
        // The capitals come from the font alone. The field's text, the configuration and later the
        // query all keep "Client1" as typed.
        QTest::keyClicks(user, QStringLiteral("Client1"));
        QCOMPARE(user->font().capitalization(), QFont::AllUppercase);
        QCOMPARE(m_view->viewModel()->config().targetUsername, QStringLiteral("Client1"));

        QPushButton *yesterday = dialog->presetButton(ReportDatePreset::Yesterday);
        QCOMPARE(yesterday->text(), QStringLiteral("YESTERDAY"));
        QTest::mouseClick(yesterday, Qt::LeftButton);
        QVERIFY(yesterday->isChecked());
        QVERIFY(!dialog->presetButton(ReportDatePreset::Custom)->isChecked());
        // The clock stands at 10:00 on 18 December in India, so yesterday starts at local midnight
        // on the 17th. Less 5:30 that is 18:30 UTC on the 16th, the value expected in the
        // configuration.
        QCOMPARE(dialog->fromField()->dateTime(), QDateTime(QDate(2026, 12, 17), QTime(0, 0)));
        QCOMPARE(m_view->viewModel()->config().startDate, QStringLiteral("2026-12-16T18:30:00.000Z"));

        // Changing a date by hand must move the selection from YESTERDAY to Custom. 15:45 local
        // time less 5:30 gives 10:15 UTC.
        dialog->toField()->setDateTime(QDateTime(QDate(2026, 12, 17), QTime(15, 45)));
        QVERIFY(dialog->presetButton(ReportDatePreset::Custom)->isChecked());
        QVERIFY(!yesterday->isChecked());
        QCOMPARE(m_view->viewModel()->config().endDate, QStringLiteral("2026-12-17T10:15:00.000Z"));

        QVERIFY(generate(dialog));
        // generate() waits for the load and not for the dialog, so its closing is awaited
        // separately.
        QTRY_VERIFY(!dialog->isOpen());
        const QHash<QString, QString> query = lastQuery("/reports/trade-book");
        QCOMPARE(query.value("targetUsername"), QStringLiteral("Client1"));
        QCOMPARE(query.value("startDate"), QStringLiteral("2026-12-16T18:30:00.000Z"));
        QCOMPARE(query.value("endDate"), QStringLiteral("2026-12-17T10:15:00.000Z"));

        QCOMPARE(m_view->panel()->subtitle(), QStringLiteral("TRADE BOOK (ORDER EXECUTION)"));
        QVERIFY(m_view->table()->isVisible());
        QCOMPARE(m_view->viewModel()->table()->dataRowCount(), 3);
        // Row 1 is trade 502 and column 2 the client, which shows that the rows keep the order of
        // the answer.
        QCOMPARE(m_view->viewModel()->table()->index(1, 2).data().toString(), QStringLiteral("walkin"));
        QCOMPARE(text("reportsFooter"), QStringLiteral("Status: Ready [3 records found]"));
        QVERIFY(m_view->panel()->searchField()->isVisible());
        QCOMPARE(m_view->panel()->searchField()->placeholderText(), QStringLiteral("Search in report..."));
        QVERIFY(m_window->findChild<KitButton *>(QStringLiteral("reportsReconfigure"))->isVisible());

        rightClick(m_view->table()->viewport(), rowCenter(0));
        QCOMPARE(menuLabels(),
                 (QStringList{"Login Report", "Money Transaction Report", "Trade Book", "Deleted Transactions", "-",
                              "Export to CSV", "-", "Users Report"}));
        m_view->menu()->closeMenu();
    }

    void searchAndExport()
    {
        QVERIFY(open());
        ReportConfigDialog *dialog = configure(QStringLiteral("Trade Book"));
        QVERIFY(dialog);
        QVERIFY(generate(dialog));
        // Trades 501 and 503 remain, one found by side and one by symbol. The footer is polled
        // because the filter need not take effect with the last key.
        QTest::keyClicks(m_view->panel()->searchField(), QStringLiteral("buy"));
        QTRY_COMPARE(text("reportsFooter"), QStringLiteral("Status: Ready [2 records found]"));

        rightClick(m_view->table()->viewport(), rowCenter(0));
        chooseMenuEntry(QStringLiteral("Export to CSV"));
        const QString name = QStringLiteral("Report_TRADE_BOOK_2026-12-18.csv");
        QTRY_VERIFY(m_view->downloadCard()->isVisible());
        QCOMPARE(m_view->downloadCard()->fileName(), name);
        QFile file(m_downloads->filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The header and two found rows make three parts. A line break after the last row would
        // add a fourth, empty one, so the file must end without it.
        QCOMPARE(lines.size(), 3);
        // Comparing the end of the line leaves room for bytes ahead of the header, such as a byte
        // order mark.
        QVERIFY(lines.at(0).endsWith("Order ID,Time,Client,User Type,Symbol,Side,Qty,Price,Type"));
        QCOMPARE(lines.at(1),
                 QByteArray(R"("501","2026-12-16T09:15:02","client1","CLIENT","SBIN","BUY","10","812.5","MARKET")"));

        // A second export never overwrites the first.
        QVERIFY(m_view->exportCsv());
        QVERIFY(QFile::exists(m_downloads->filePath(QStringLiteral("Report_TRADE_BOOK_2026-12-18 (1).csv"))));

        // With nothing found, the menu offers no export.
        m_view->panel()->setSearchText(QStringLiteral("nothing like it"));
        QTRY_COMPARE(text("reportsFooter"), QStringLiteral("Status: Ready [0 records found]"));
        // No row is left to aim at, so a fixed point inside the viewport is used.
        rightClick(m_view->table()->viewport(), QPoint(20, 60));
        QVERIFY(m_view->menu()->isOpen());
        QVERIFY(!menuLabels().contains(QStringLiteral("Export to CSV")));
    }

    void reconfigureAndRefreshUseTheCancelledChanges()
    {
        QVERIFY(open());
        ReportConfigDialog *dialog = configure(QStringLiteral("Trade Book"));
        QVERIFY(dialog);
        QVERIFY(generate(dialog));
        // Nothing was set in the dialog, so the query is empty: unset filters are left out and not
        // sent as blank values.
        QCOMPARE(f->requestsTo("/reports/trade-book").last().target, QByteArray("/api/reports/trade-book?"));

        QTest::mouseClick(m_window->findChild<KitButton *>(QStringLiteral("reportsReconfigure")), Qt::LeftButton);
        dialog = m_view->configDialog();
        QTRY_VERIFY(dialog && dialog->isSettled());
        QCOMPARE(dialog->subtitle(), QStringLiteral("TRADE BOOK (ORDER EXECUTION)"));
        // Cancel closes the dialog and sends no request, yet the typed name stays in the
        // configuration. The refresh further down proves it by asking for "walkin".
        QTest::keyClicks(dialog->usernameField(), QStringLiteral("walkin"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog->isOpen());
        QCOMPARE(f->requestsTo("/reports/trade-book").size(), 1);

        f->answer("/reports/trade-book", kTrades, 200, 300);
        auto *refresh = m_window->findChild<RefreshButton *>(QStringLiteral("reportsRefresh"));
        QTest::mouseClick(refresh, Qt::LeftButton);
        // The spinner and the footer are checked right after the click, while the load is still
        // running. The count stays at 3 because the old rows remain until the new ones arrive.
        QVERIFY(refresh->isSpinning());
        QCOMPARE(text("reportsFooter"), QStringLiteral("Status: Syncing Data... [3 records found]"));
        QTRY_VERIFY(!refresh->isSpinning());
        QCOMPARE(lastQuery("/reports/trade-book").value("targetUsername"), QStringLiteral("walkin"));
    }

    void doubleClickOpensTheRowsUser()
    {
        QVERIFY(open());
        ReportConfigDialog *dialog = configure(QStringLiteral("Users Report"));
        QVERIFY(dialog);
        QVERIFY(generate(dialog));
        QCOMPARE(m_view->viewModel()->table()->rowCount(), 2);
        const QString clientBefore = f->store->selectedClientId();

        // A dealer row selects the node in the navigator but must leave the store's selected
        // client alone, hence the id saved beforehand.
        doubleClick(m_view->table()->viewport(), rowCenter(0)); // dealer1
        QTRY_VERIFY(m_navigator->selectedNode().has_value());
        QVERIFY(m_navigator->selectedNode()->isDealer());
        QCOMPARE(f->store->selectedClientId(), clientBefore);

        doubleClick(m_view->table()->viewport(), rowCenter(1)); // client1
        // A node is already selected from the step before, so the test waits for its kind to
        // change and not merely for a selection.
        QTRY_VERIFY(m_navigator->selectedNode()->isClient());
        QCOMPARE(f->store->selectedClientId(), QStringLiteral("101"));
    }

    void moneyStatusIsABadge()
    {
        f->answer(
            "/reports/money",
            R"([{"id":1,"createdAt":"2026-12-16T09:00:00","amount":-500,"status":"PENDING","type":"WITHDRAWAL"}])");
        QVERIFY(open());
        ReportConfigDialog *dialog = configure(QStringLiteral("Money Transaction Report"));
        QVERIFY(dialog);
        QVERIFY(generate(dialog));
        auto *delegate = qobject_cast<ReportCellDelegate *>(m_view->table()->itemDelegate());
        // The badge column and the loss tone are checked by fixed positions, 6 and 5, so a new
        // column order in the money report has to be followed here.
        QCOMPARE(delegate->badgeColumn(), 6);
        QCOMPARE(ReportCellDelegate::statusColor(QStringLiteral("PENDING")), Theme::Badge::amber());
        QCOMPARE(m_view->viewModel()->table()->index(0, 5).data(KitTableModel::ToneRole).toInt(), int(KitTone::Loss));
    }

    void withoutNavigatorOnlyAllNodesAndNoJump()
    {
        QVERIFY(open(false));
        ReportConfigDialog *dialog = configure(QStringLiteral("Users Report"));
        QVERIFY(dialog);
        QCOMPARE(dialog->dealerField()->count(), 1);
        QCOMPARE(dialog->dealerField()->itemText(0), QStringLiteral("ALL NODES"));
        QVERIFY(generate(dialog));
        const QString clientBefore = f->store->selectedClientId();
        // Row 1 is client1, the row that does change the selected client when a navigator exists.
        // Pending events are processed first, so that a late change would still be caught.
        doubleClick(m_view->table()->viewport(), rowCenter(1));
        QCoreApplication::processEvents();
        QCOMPARE(f->store->selectedClientId(), clientBefore);
    }

    void closingTheViewTakesItsWindowsAlong()
    {
        QVERIFY(open());
        f->answer("/reports/trade-book", kTrades, 200, 300);
        ReportConfigDialog *dialog = configure(QStringLiteral("Trade Book"));
        QVERIFY(dialog);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        // This opens the dialog again while the first load is still running, so the view is
        // deleted with a dialog, a menu and a request outstanding.
        QTest::mouseClick(m_window->findChild<KitButton *>(QStringLiteral("reportsReconfigure")), Qt::LeftButton);
        QPointer<ReportConfigDialog> open = m_view->configDialog();
        QPointer<ContextMenu> menu = m_view->menu();
        QVERIFY(open);
        // Deleting a child takes it off its parent's list, so the window does not delete it a
        // second time in cleanup().
        delete m_view;
        QVERIFY(!open);
        QVERIFY(!menu);
        // The answer to the load arrives for nobody.
        const int asked = f->server.requestCount();
        // Waits until the server has answered all requests counted so far, then lets the event
        // loop deliver what came in. A reply handler that still used the deleted view would run
        // here.
        QTRY_COMPARE(f->server.answeredCount(), asked);
        QCoreApplication::processEvents();
    }
};

// Creates the QApplication that the widgets need and runs the private slots in order, with init()
// and cleanup() around each test.
QTEST_MAIN(TestReportsView)
#include "tst_reports.moc"

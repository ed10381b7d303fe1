// The Script Management view offscreen, in a window as the bottom panel hosts it, against a loopback REST server:
// the in-place editor walking the cells with Tab and Shift+Tab across rows and saving once per cell, Escape
// restoring what the row showed before, and the read-only view of a user who may only read scripts.

#include "admin/scripts/scriptformwindow.h"
#include "admin/scripts/scriptmanagementview.h"
#include "app/scripts/scriptgridmodel.h"
#include "app/scripts/scriptmanagementmodel.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/selectallheader.h"
#include "ui/kit/theme.h"

#include "fixedclock.h"
#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>

namespace {

// Two scripts whose largest quantity is lot size times largest lot: 50 x 200 = 10000 and 100 x 10
// = 1000. The tests change one factor and expect the product to follow. The second has an empty
// trading symbol, which the Tab test needs to show that an empty symbol is not saved.
const char *kPage = R"({"content":[
  {"id":11,"tradingsymbol":"NIFTY25DECFUT","exchange":"NFO","lotSize":50,"minLot":1,"maxLot":200,"minQty":50,
   "maxQty":10000,"active":true},
  {"id":12,"tradingsymbol":"","name":"Crude Oil","exchange":"MCX","lotSize":100,"minLot":1,"maxLot":10,
   "minQty":100,"maxQty":1000,"active":false}],"totalElements":2,"totalPages":1})";

} // namespace

class TestScriptsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<FixedClock>> f;
    // Owns the view as its parent, so resetting the window deletes the view.
    std::unique_ptr<QWidget> m_window;
    // Turns null by itself when the window deletes the view.
    QPointer<ScriptManagementView> m_view;

    /// Signs in with these codes and opens the view in a window as the bottom panel hosts it.
    bool open(const QStringList &codes)
    {
        if (!f->signIn(QStringLiteral("ROLE_MANAGER"), 2, QStringLiteral("manager1"), codes))
            return false;
        m_window = std::make_unique<QWidget>();
        m_window->resize(1200, 420);
        // The view does not look at the sign-in itself: the right to edit is handed over as a
        // flag, true when the codes include SYMBOL_MANAGE.
        m_view = new ScriptManagementView(*f->rest, codes.contains(QStringLiteral("SYMBOL_MANAGE")), m_window.get());
        m_view->setGeometry(m_window->rect());
        // Checks the grid model during the whole test and fails it on a broken model rule. As a
        // child of the view, it ends with it.
        new QAbstractItemModelTester(m_view->viewModel()->grid(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, m_view);
        m_window->show();
        // Waits for the first page of scripts. The exchanges come from a request of their own and
        // may still be under way, so tests that need them wait again.
        return QTest::qWaitForWindowExposed(m_window.get()) &&
            QTest::qWaitFor([this] { return !m_view->viewModel()->loading(); }, 10000);
    }
    ScriptGridModel *grid() const { return m_view->viewModel()->grid(); }
    // Clicks the middle of the cell as the table lays it out, so the cell has to be within the
    // visible part.
    void clickCell(int row, int column)
    {
        DataTable *table = m_view->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(grid()->index(row, column)).center());
    }
    // Finds a widget by its object name and gives null when there is none. Without a template
    // argument it returns a plain QWidget, enough for checks of visibility or enabled state.
    template <typename T = QWidget>
    T *child(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    QString shown(int row, int column) const { return grid()->index(row, column).data().toString(); }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }
    void init()
    {
        f = std::make_unique<ScriptedRun<FixedClock>>();
        // The same path serves the list and the creation of a script, so this one answer covers
        // both, and a test that counts creations must look at the method.
        f->answer("/symbols", kPage);
        f->answer("/market/exchanges", R"(["NSE","NFO","MCX"])");
        // Saves succeed with no data in the answer.
        f->answer("/symbols/11", QJsonValue());
        f->answer("/symbols/12", QJsonValue());
        f->answer("/symbols/bulk", QJsonValue());
    }
    void cleanup()
    {
        // The view uses the run's REST client, so it is destroyed while the run still exists.
        m_window.reset();
        f.reset();
    }

    void tabWalksTheCellsAcrossRows()
    {
        QVERIFY(open({QStringLiteral("SYMBOL_READ"), QStringLiteral("SYMBOL_MANAGE")}));
        QLineEdit *editor = m_view->cellEditor();
        // The largest quantity is the last editable cell of a row, so the next Tab has to cross
        // into the row below.
        clickCell(0, ScriptGridModel::MaxQtyColumn);
        QTRY_VERIFY(editor->isVisible());
        QCOMPARE(editor->text(), QStringLiteral("10000"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(grid()->edit()->id, 12);
        QCOMPARE(grid()->edit()->field, ScriptField::TradingSymbol);
        // The editor shows the stored symbol, which is empty, and not the name "Crude Oil" that
        // the record also has.
        QCOMPARE(editor->text(), QString());
        // Going back from the first cell of row 1 returns to the last cell of row 0. Leaving the
        // empty symbol sends nothing.
        QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(grid()->edit()->id, 11);
        QCOMPARE(grid()->edit()->field, ScriptField::MaxQty);
        QCOMPARE(editor->text(), QStringLiteral("10000"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QTest::keyClick(editor, Qt::Key_Tab);
        // Two Tabs lead from the end of row 0 through the symbol of row 1 to its lot size; the
        // exchange between them is not edited.
        QCOMPARE(grid()->edit()->field, ScriptField::LotSize);
        // The typed text replaces the old 100, and the letter is refused, which leaves 20.
        QTest::keyClicks(editor, QStringLiteral("2x0"));
        QCOMPARE(editor->text(), QStringLiteral("20"));
        // The quantity is recalculated during typing, before anything is saved: 20 x 10 = 200.
        QCOMPARE(shown(1, ScriptGridModel::MaxQtyColumn), QStringLiteral("200"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!editor->isVisible());
        // Row 0 saved by the first and third Tab, row 1 by Enter; the empty symbol saved nothing.
        QTRY_COMPARE(f->requestsTo("/symbols/12").size(), 1);
        QTRY_COMPARE(f->requestsTo("/symbols/11").size(), 2);
        // The recalculated quantity is sent along, although the edited cell was the lot size.
        QCOMPARE(f->lastBody("/symbols/12").value(QLatin1String("maxQty")).toDouble(), 200.0);
        // Leaves time for a surplus save to arrive, so that the count of two is final.
        QTest::qWait(100);
        QCOMPARE(f->requestsTo("/symbols/11").size(), 2);
    }

    void escapeRestoresTheRow()
    {
        QVERIFY(open({QStringLiteral("SYMBOL_READ"), QStringLiteral("SYMBOL_MANAGE")}));
        QLineEdit *editor = m_view->cellEditor();
        clickCell(0, ScriptGridModel::LotColumn);
        QTRY_VERIFY(editor->isVisible());
        QTest::keyClicks(editor, QStringLiteral("75"));
        // 75 x 200 = 15000, shown while the edit is still open.
        QCOMPARE(shown(0, ScriptGridModel::MaxQtyColumn), QStringLiteral("15000"));
        // Escape must undo the calculated quantity as well as the typed lot size, and send
        // nothing.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        QCOMPARE(shown(0, ScriptGridModel::LotColumn), QStringLiteral("50"));
        QCOMPARE(shown(0, ScriptGridModel::MaxQtyColumn), QStringLiteral("10000"));
        QTest::qWait(100);
        QVERIFY(f->requestsTo("/symbols/11").isEmpty());
    }

    void bulkBarAsksBeforeSetting()
    {
        QVERIFY(open({QStringLiteral("SYMBOL_READ"), QStringLiteral("SYMBOL_MANAGE")}));
        QVERIFY(!child("scriptDeactivateExpired")->isVisible());
        // The button for expired scripts depends on this status filter and appears at once; the
        // page for the new filter is still loading.
        m_view->viewModel()->setStatus(QStringLiteral("ACTIVE_EXPIRED"));
        QVERIFY(child("scriptDeactivateExpired")->isVisible());
        QVERIFY(child("scriptAddButton")->isVisible());
        QTRY_VERIFY(!m_view->viewModel()->loading()); // a new page clears the ticks

        auto *header = child<SelectAllHeader>("scriptHeader");
        // The box in the header ticks the whole page, and a second click clears it.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->boxRect().center());
        QCOMPARE(grid()->tickedIds(), (QList<qint64>{11, 12}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->boxRect().center());
        QVERIFY(grid()->tickedIds().isEmpty());
        clickCell(1, ScriptGridModel::CheckColumn);
        QCOMPARE(grid()->tickedIds(), QList<qint64>{12});
        // Row 11 was not clicked in this test, so it was selected from the start, and ticking row
        // 12 must leave it so.
        QCOMPARE(grid()->selectedId(), std::optional<qint64>(11)); // the box does not select
        // The bulk bar takes the place of the add button while something is ticked.
        QVERIFY(!child("scriptAddButton")->isVisible());
        QCOMPARE(child<KitButton>("scriptBulkDelete")->text(), QStringLiteral(" DELETE (1)"));
        auto *status = child<KitButton>("scriptBulkStatus");
        QCOMPARE(status->text(), QStringLiteral("Set Status"));
        // Without a status or a field value there is nothing to set, so the button stays disabled.
        QVERIFY(!child("scriptBulkSet")->isEnabled());
        // The first click moves the button from its neutral text, which leaves the status alone,
        // to Inactive.
        QTest::mouseClick(status, Qt::LeftButton);
        QCOMPARE(status->text(), QStringLiteral("Inactive"));
        QTest::keyClicks(child<QLineEdit>("scriptBulkFieldMaxL"), QStringLiteral("300"));
        QTest::mouseClick(child<KitButton>("scriptBulkSet"), Qt::LeftButton);
        auto *confirm = child<ConfirmDialog>("scriptConfirm");
        QVERIFY(confirm);
        QTRY_VERIFY(confirm->isOpen());
        QCOMPARE(confirm->message(),
                 QStringLiteral("Are you sure you want to update 1 symbols with the specified values?"));
        // The open question alone sends nothing; the request follows the confirmation.
        QVERIFY(f->requestsTo("/symbols/bulk").isEmpty());
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f->requestsTo("/symbols/bulk").size(), 1);
        // The body names the ticked script and carries just the two values that were set. Fields
        // left empty are absent, so the server does not overwrite them.
        QCOMPARE(f->lastBody("/symbols/bulk"),
                 QJsonDocument::fromJson(R"({"ids":[12],"details":{"active":false,"maxLot":300}})").object());
        QTRY_VERIFY(child("scriptAddButton")->isVisible()); // the ticks are cleared

        // The dialog that asked is used again as an alert to report the result.
        QTRY_COMPARE(confirm->message(), QStringLiteral("Bulk update successful"));
        QVERIFY(confirm->isAlertOnly());
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!confirm->isOpen() && !confirm->isVisible());
    }

    void createDialogFollowsLotSizeAndMaxLot()
    {
        QVERIFY(open({QStringLiteral("SYMBOL_READ"), QStringLiteral("SYMBOL_MANAGE")}));
        // The form takes its exchange from this list, so the list must have arrived before the
        // dialog is opened. NSE is its first entry.
        QTRY_COMPARE(m_view->viewModel()->exchanges().size(), 3);
        QTest::mouseClick(child<KitButton>("scriptAddButton"), Qt::LeftButton);
        auto *form = child<ScriptFormWindow>("scriptFormWindow");
        QVERIFY(form);
        QTRY_VERIFY(form->isOpen());
        QCOMPARE(form->form().exchange, QStringLiteral("NSE"));
        QTest::keyClicks(child<QLineEdit>("scriptFormSymbol"), QStringLiteral("crudeoil"));
        QCOMPARE(child<QLineEdit>("scriptFormSymbol")->text(), QStringLiteral("CRUDEOIL"));
        auto *lot = child<QLineEdit>("scriptFormLotSize");
        // Selects the preset number so that typing replaces it instead of adding to it.
        lot->selectAll();
        QTest::keyClicks(lot, QStringLiteral("75"));
        auto *maxLot = child<QLineEdit>("scriptFormMaxLot");
        maxLot->selectAll();
        QTest::keyClicks(maxLot, QStringLiteral("200"));
        // Filled in by the form itself: 75 x 200 = 15000.
        QCOMPARE(child<QLineEdit>("scriptFormMaxQty")->text(), QStringLiteral("15000"));
        // Taken before submitting, because earlier loads of the list are counted under the same
        // path.
        const int loads = int(f->requestsTo("/symbols").size());
        QVERIFY(form->submit());
        QTRY_VERIFY(!form->isOpen());
        QList<LoopbackRequest> posts;
        // List requests and creations share the path, so the creation is picked out by its method.
        for (const LoopbackRequest &r : f->requestsTo("/symbols")) {
            if (r.method == "POST")
                posts.append(r);
        }
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(posts.constFirst().body).object();
        QCOMPARE(body.value(QLatin1String("tradingsymbol")).toString(), QStringLiteral("CRUDEOIL"));
        QCOMPARE(body.value(QLatin1String("maxQty")).toDouble(), 15000.0);
        QTRY_COMPARE(int(f->requestsTo("/symbols").size()), loads + 2); // the create and the reload
    }

    void navigatorSetsTheExchange()
    {
        QVERIFY(open({QStringLiteral("SYMBOL_READ")}));
        auto *navigator = child<QTreeWidget>("scriptNavigator");
        QTRY_COMPARE(m_view->viewModel()->exchanges().size(), 3);
        QCOMPARE(navigator->currentItem()->text(0), QStringLiteral("Unified Feed"));
        // The recursive flag makes the search go below the top-level entries of the tree.
        const QList<QTreeWidgetItem *> mcx = navigator->findItems(QStringLiteral("MCX"), Qt::MatchRecursive);
        QCOMPARE(mcx.size(), 1);
        QTest::mouseClick(navigator->viewport(), Qt::LeftButton, {}, navigator->visualItemRect(mcx.first()).center());
        // The model and its subtitle change directly with the click, while the request for the new
        // feed follows and is waited for below.
        QCOMPARE(m_view->viewModel()->exchange(), QStringLiteral("MCX"));
        QCOMPARE(m_view->viewModel()->subtitle(), QStringLiteral("MCX Feed"));
        QCOMPARE(navigator->currentItem(), mcx.first());
        QTRY_VERIFY(f->requestsTo("/symbols").constLast().query().contains("exchange=MCX"));
    }

    void aReaderSeesTheGridReadOnly()
    {
        QVERIFY(open({QStringLiteral("SYMBOL_READ")}));
        clickCell(0, ScriptGridModel::LotColumn);
        // For a user with SYMBOL_MANAGE the first of these clicks would open the editor. Here both
        // clicks may do no more than select the row.
        clickCell(0, ScriptGridModel::StatusColumn);
        QVERIFY(!m_view->cellEditor()->isVisible());
        QCOMPARE(grid()->selectedId(), std::optional<qint64>(11));
        // The button is not created for a reader, whereas the bulk bar merely hides it from a
        // manager.
        QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("scriptAddButton")));
        QTest::qWait(100);
        QVERIFY(f->requestsTo("/symbols/11").isEmpty());
    }
};

// The include below brings in the moc output that the Q_OBJECT class in this file needs.
QTEST_MAIN(TestScriptsView)
#include "tst_scripts.moc"

// The Risk Monitor view offscreen, in a window as the bottom panel hosts it, against a loopback REST server: the
// frame, title-row actions, table and footer; force close asked, cancelled, sent and refused; the view of a user
// who may only watch; and closing, which leaves nothing behind.

#include "admin/risk/livedot.h"
#include "admin/risk/riskmonitorview.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/confirmdialog.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/theme.h"

#include "fixedclock.h"
#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace {

// Three positions chosen so the footer figures can be checked by hand. Exposure adds up to 565010
// + 137970 + 128160 = 831140, shown as 831.1K. Row 7 alone has a negative pnl, which matches one
// violation and two of three rows, 66.7%, within the margin. Row 9 covers a pnl of exactly zero.
// Changing a row here means changing the expected texts below.
const char *kRows = R"([
    {"id":7,"clientId":106,"clientName":"Asha Rao","symbol":"CRUDEOIL25DECFUT","quantity":100,"buyPrice":5632.45,
     "currentPrice":5650.1,"exposure":565010,"pnl":-1765},
    {"id":8,"clientId":112,"clientName":"Vikram Iyer","symbol":"SBIN","quantity":140,"buyPrice":980,
     "currentPrice":985.5,"exposure":137970,"pnl":770},
    {"id":9,"clientId":124,"clientName":"Meera Nair","symbol":"TATAMOTORS","quantity":180,"buyPrice":712,
     "currentPrice":712,"exposure":128160,"pnl":0}])";

} // namespace

class TestRiskView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<FixedClock>> f;
    // Owns the view as its parent widget, so resetting it deletes the view too.
    std::unique_ptr<QWidget> m_window;
    // A QPointer, because the window or a test may delete the view; it then reads null instead of
    // dangling.
    QPointer<RiskMonitorView> m_view;

    /// Signs in with these codes and opens the view in a window as the bottom panel hosts it.
    bool open(const QStringList &codes, QSize size = QSize(1024, 420))
    {
        // A failed sign-in returns before any window exists. Tests wrap the call in QVERIFY, so
        // they stop there and do not go on to a null view.
        if (!f->signIn(QStringLiteral("ROLE_MANAGER"), 2, QStringLiteral("manager1"), codes))
            return false;
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        m_view = new RiskMonitorView(*f->rest, *f->live, *f->auth, f->clock, m_window.get(), 600000, 20, 0);
        m_view->setGeometry(m_window->rect());
        // Watches the table model for the rest of the test and reports a broken model rule as a
        // test failure. It is a child of the view and goes away with it.
        new QAbstractItemModelTester(m_view->viewModel()->table(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, m_view);
        m_window->show();
        // The view counts as open once the window is exposed, so that mouse clicks land, and the
        // first list has been answered, which sets the update time. Tests therefore start with one
        // load already counted.
        return QTest::qWaitForWindowExposed(m_window.get()) &&
            QTest::qWaitFor([this] { return m_view->viewModel()->lastUpdate().isValid(); }, 10000);
    }
    // A missing label yields a text such as "<no riskViolations>", so the comparison fails with
    // the label's name in the output instead of crashing on a null pointer.
    QString text(const char *name) const
    {
        auto *label = m_window->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }
    // The view supplies the button's rectangle within the table, so the click goes to the table's
    // viewport at that spot and not to a button widget. The row id is the position's id as text.
    void clickForceClose(const QString &rowId)
    {
        QTest::mouseClick(m_view->table()->viewport(), Qt::LeftButton, {},
                          m_view->forceCloseButtonRect(rowId).center());
    }
    // Counts every list request since init(), including the one made by open(), so one reload is
    // expected as 2.
    int loads() const { return int(f->requestsTo("/risk/high-risk").size()); }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }
    // Each test gets a new server run and clock, so request counts start at zero and answers set
    // by one test do not reach the next.
    void init()
    {
        f = std::make_unique<ScriptedRun<FixedClock>>();
        // The view takes its time from this clock, which makes the update label exactly 09:05:07.
        f->clock.at = QDateTime(QDate(2026, 3, 10), QTime(9, 5, 7));
        f->answer("/risk/high-risk", kRows);
    }
    void cleanup()
    {
        // The window goes first: its view was built on the REST, live, auth and clock objects that
        // the run owns, so they must still exist while the view is destroyed.
        m_window.reset();
        f.reset();
    }

    void showsTheListWithItsFigures()
    {
        QVERIFY(open({QStringLiteral("RISK_READ"), QStringLiteral("RISK_MANAGE")}));
        QCOMPARE(m_view->panel()->title(), QStringLiteral("Risk Monitor"));
        QCOMPARE(m_view->panel()->subtitle(), QStringLiteral("REAL-TIME EXPOSURE & MARGIN WATCH"));
        QVERIFY(m_view->panel()->maximizeButton()->isVisible());
        QCOMPARE(text("riskLastUpdate"), QStringLiteral("09:05:07"));
        auto *refresh = m_window->findChild<RefreshButton *>(QStringLiteral("riskRefreshButton"));
        QCOMPARE(refresh->toolTip(), QStringLiteral("Refresh Now"));
        QVERIFY(m_window->findChild<LiveDot *>(QStringLiteral("riskLiveDot"))->isPulsing());

        const KitTableModel *table = m_view->viewModel()->table();
        QCOMPARE(table->dataRowCount(), 3);
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers.append(table->headerData(c, Qt::Horizontal).toString());
        // Action is present because this user holds RISK_MANAGE; the watcher's test below expects
        // the same columns without it.
        QCOMPARE(headers,
                 (QStringList{"Client ID", "Client Name", "Symbol", "Quantity", "Buy Price", "Current Price",
                              "Exposure", "PnL", "Action"}));
        QCOMPARE(table->rowId(0), QStringLiteral("7")); // the backend's order
        // The stored symbol CRUDEOIL25DECFUT is shown shortened, without the year digits and the
        // FUT ending.
        QCOMPARE(table->index(0, RiskMonitorModel::SymbolColumn).data().toString(), QStringLiteral("CRUDEOIL DEC"));
        // Zero takes the plus sign, like a gain.
        QCOMPARE(table->index(2, RiskMonitorModel::PnlColumn).data().toString(), QStringLiteral("+0"));
        QVERIFY(m_view->forceCloseButtonRect(QStringLiteral("8")).isValid());

        QCOMPARE(text("riskSafeMargin"), QStringLiteral("Safe Margin: 66.7%"));
        QCOMPARE(text("riskViolations"), QStringLiteral("Violations: 1"));
        QCOMPARE(text("riskTotalExposure"), QStringLiteral("Total Exposure: ₹831.1K"));
        QCOMPARE(text("riskAutoRefresh"), QStringLiteral("Auto ↺ 10s"));

        // The clock stands still unless moved, so without these 12 seconds the second load would
        // show the same time as the first and prove nothing.
        f->clock.at = f->clock.at.addSecs(12);
        QTest::mouseClick(refresh, Qt::LeftButton);
        // The request is seen by the server before its answer reaches the view, so the count and
        // the label are each waited for.
        QTRY_COMPARE(loads(), 2);
        QTRY_COMPARE(text("riskLastUpdate"), QStringLiteral("09:05:19"));
    }

    void anEmptyListIsTheNormalRange()
    {
        // Replaces the answer set in init(). It is held back long enough for the loading state to
        // be checked before it arrives.
        f->answer("/risk/high-risk", "[]", 200, 300);
        QVERIFY(f->signIn(QStringLiteral("ROLE_ADMIN"), 2, QStringLiteral("ops1"), {QStringLiteral("RISK_READ")}));
        // Built by hand rather than with open(), which returns after the first answer, when the
        // loading state is already over.
        m_window = std::make_unique<QWidget>();
        m_window->resize(1024, 420);
        m_view = new RiskMonitorView(*f->rest, *f->live, *f->auth, f->clock, m_window.get(), 600000, 20, 0);
        m_view->setGeometry(m_window->rect());
        m_window->show();
        // Until the first answer: no time, the table's loading mark, the refresh button turning.
        QVERIFY(!m_window->findChild<QLabel *>(QStringLiteral("riskLastUpdate"))->isVisible());
        QCOMPARE(m_view->table()->stateText(), QStringLiteral("Loading..."));
        QVERIFY(m_window->findChild<RefreshButton *>(QStringLiteral("riskRefreshButton"))->isSpinning());
        QTRY_COMPARE(m_view->table()->stateText(), QStringLiteral("RISK STATUS: NORMAL RANGE"));
        QVERIFY(m_window->findChild<QLabel *>(QStringLiteral("riskLastUpdate"))->isVisible());
        // With no rows there is nothing to take a share of: the margin reads a full 100.0% and the
        // exposure a plain zero without the K.
        QCOMPARE(text("riskSafeMargin"), QStringLiteral("Safe Margin: 100.0%"));
        QCOMPARE(text("riskViolations"), QStringLiteral("Violations: 0"));
        QCOMPARE(text("riskTotalExposure"), QStringLiteral("Total Exposure: ₹0"));
    }

    void forceCloseAsksFirst()
    {
        QVERIFY(open({QStringLiteral("RISK_READ"), QStringLiteral("RISK_MANAGE")}));
        f->answer("/risk/force-close/7", R"({"id":900,"status":"FILLED"})");
        // The view keeps one dialog, so this pointer serves both the cancelled round and the
        // confirmed one.
        ConfirmDialog *confirm = m_view->confirmDialog();

        clickForceClose(QStringLiteral("7"));
        // The dialog's buttons are clicked after it has settled, not as soon as it opens.
        QTRY_VERIFY(confirm->isSettled());
        QCOMPARE(confirm->title(), QStringLiteral("Force Close Position"));
        QCOMPARE(confirm->subtitle(), QStringLiteral("Critical Action Required"));
        QCOMPARE(confirm->severity(), ConfirmDialog::Severity::Danger);
        QCOMPARE(confirm->message(),
                 QStringLiteral("Are you sure you want to force close CRUDEOIL DEC for Asha Rao? "
                                "This will execute an immediate market exit."));
        QVERIFY(!confirm->isAlertOnly());
        QTest::mouseClick(confirm->dialogCancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!confirm->isOpen());
        // A request that should not happen cannot be waited for, so a stray one gets 100 ms to
        // reach the server before the check.
        QTest::qWait(100);
        QVERIFY(f->requestsTo("/risk/force-close/7").isEmpty());

        clickForceClose(QStringLiteral("7"));
        QTRY_VERIFY(confirm->isSettled());
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f->requestsTo("/risk/force-close/7").size(), 1);
        QTRY_COMPARE(loads(), 2); // the list loads again at once
        QTRY_VERIFY(!confirm->isOpen());
    }

    void aRefusedForceCloseIsShownAsAnAlert()
    {
        QVERIFY(open({QStringLiteral("RISK_READ"), QStringLiteral("RISK_MANAGE")}));
        // The raw form supplies the whole reply body, here with success false and the message that
        // the alert must show.
        f->answerRaw("/risk/force-close/8", R"({"success":false,"message":"Position 8 is already closed"})", 409);
        ConfirmDialog *confirm = m_view->confirmDialog();
        clickForceClose(QStringLiteral("8"));
        QTRY_VERIFY(confirm->isSettled());
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        // The question and the alert are the same dialog. Settled alone is already true of the
        // question, so the alert flag must be awaited with it.
        QTRY_VERIFY(confirm->isSettled() && confirm->isAlertOnly());
        QCOMPARE(confirm->title(), QStringLiteral("Force Close Failed"));
        QCOMPARE(confirm->message(), QStringLiteral("Position 8 is already closed"));
        QCOMPARE(confirm->severity(), ConfirmDialog::Severity::Danger);
        QVERIFY(!confirm->dialogCancelButton()->isVisible());
        QCOMPARE(loads(), 1); // not reloaded

        // Acknowledging the alert sends nothing.
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!confirm->isOpen());
        QTest::qWait(100);
        // Still the one refused request; a second would mean that the alert's button had repeated
        // the force close.
        QCOMPARE(f->requestsTo("/risk/force-close/8").size(), 1);
    }

    void aWatcherHasNoForceClose()
    {
        QVERIFY(open({QStringLiteral("RISK_READ")}, QSize(1024, 700)));
        // Column numbers start at zero, so the number of the last column equals the count of the
        // columns before it: the table ends just ahead of Action.
        QCOMPARE(m_view->viewModel()->table()->columnCount(), int(RiskMonitorModel::ActionColumn));
        QVERIFY(m_view->forceCloseButtonRect(QStringLiteral("7")).isNull());
        // Calls the view directly, past the missing button, to show that the view itself turns
        // down the request of a user without RISK_MANAGE.
        m_view->askForceClose(QStringLiteral("7"));
        QVERIFY(!m_view->confirmDialog()->isOpen());
    }

    void closingLeavesNothingBehind()
    {
        QVERIFY(open({QStringLiteral("RISK_READ"), QStringLiteral("RISK_MANAGE")}));
        QCOMPARE(f->live->queuedCount(), 1); // the /topic/risk listener, waiting for the connection
        QPointer<ConfirmDialog> confirm = m_view->confirmDialog();
        clickForceClose(QStringLiteral("7"));
        QTRY_VERIFY(confirm->isSettled());
        // From here the list is answered late, so the load below is still under way when the view
        // is deleted, with the dialog open as well.
        f->answer("/risk/high-risk", kRows, 200, 300);
        m_view->viewModel()->load();
        QTRY_COMPARE(loads(), 2);
        // Deleting the view takes it out of its parent window, so the reset in cleanup() does not
        // delete it a second time.
        delete m_view; // the panel closes the tab
        QVERIFY(confirm.isNull());
        // A listener is either queued for the connection or registered on the topic. The sum must
        // be zero, whichever state it was in.
        QCOMPARE(f->live->queuedCount() + f->live->listenerCount(RiskMonitorModel::topic()), 0);
        QTest::qWait(400); // the late answer finds no view
    }
};

// The class is declared in this .cpp file, so the moc output has to be included here for its slots
// and signals to link.
QTEST_MAIN(TestRiskView)
#include "tst_risk.moc"

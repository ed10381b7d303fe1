// The pending withdrawals and deposits views offscreen, built by the workspace's view factory and hosted in the
// bottom panel of a window, against a loopback REST server: the frame, table and footer; the actions cell (its clicks stay out of the row), the
// expanded row and the copy button; the decision dialog sent, refused and cancelled; the view of a user who may
// only read; a double-clicked request's client made the active client; and closing, which leaves nothing behind.

#include "admin/wallet/walletcelldelegate.h"
#include "admin/wallet/walletdecisiondialog.h"
#include "admin/wallet/walletqueueview.h"
#include "app/navigator/navigatorstore.h"
#include "app/table/kittablemodel.h"
#include "app/workspace/workspacenavigation.h"
#include "app/workspace/workspacewindows.h"
#include "core/brokerstore.h"
#include "core/directoryfetch.h"
#include "core/updatechecker.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/theme.h"
#include "workspace/bottompanel.h"
#include "workspace/workspaceservices.h"
#include "workspace/workspaceviewfactory.h"

#include "bottomviewhost.h"
#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// The two amounts give the footer's expected total: 1250.5 + 15000 = 16250.5. Request 41 names its
// clientId and has short details, while 42 has no clientId and details long enough to strain the
// row.
const char *kWithdrawals = R"([
    {"id":41,"clientId":104,"clientUsername":"client4","amount":1250.5,"withdrawalMethod":"UPI",
     "withdrawalDetails":"client4@okaxis","status":"PENDING","createdAt":"2025-12-01T14:05:00"},
    {"id":42,"clientUsername":"client9","amount":15000,"withdrawalMethod":"BANK",
     "withdrawalDetails":"State Bank of India, Fort Mumbai branch, A/C 00000032145678901, IFSC SBIN0000300, beneficiary Rajesh Venkataraman Iyer","referenceId":"WD-42",
     "status":"PENDING","createdAt":"2025-12-02T09:00:00"}
])";

// A single deposit. Its clientId 102 and name client2 are what the double-click test expects to
// find in the store afterwards.
const char *kDeposits = R"([
    {"id":51,"clientId":102,"clientUsername":"client2","amount":25000,"referenceId":"UTR4456120987",
     "status":"PENDING","createdAt":"2025-12-01T11:20:00"}
])";

// The default codes for open(). The reader test passes FINANCE_READ alone, and the approve and
// reject buttons must then be missing.
const QStringList kManage{QStringLiteral("FINANCE_READ"), QStringLiteral("FINANCE_MANAGE")};
using Action = WalletCellDelegate::Action;

} // namespace

// Drives the withdrawal and deposit queues the way a user does, with mouse and key events on a
// view hosted in the bottom panel. For each test init() scripts the server's answers, open() signs
// in and waits for the first load, and the test then reads the outcome from the view, its model,
// the store and the requests the server recorded. An answer can be replaced during a test, but
// only before the action that asks for it. cleanup() closes the host before the run it was opened
// on is destroyed.
class TestWalletView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<>> f;
    // Declared after f, so it is destroyed first even if cleanup() never ran.
    BottomViewHost<> m_host;
    // A guarded pointer because the panel side deletes the view: closingLeavesNothingBehind()
    // waits for it to turn null.
    QPointer<WalletQueueView> m_view;

    /// Signs in with these codes and opens the queue's tab in the bottom panel of a window like the workspace's.
    bool open(WalletQueueModel::Kind kind, const QStringList &codes = kManage)
    {
        // Role, id and name stay fixed, so what differs between two tests of the same queue comes
        // from the codes alone.
        if (!f->signIn(QStringLiteral("ROLE_MANAGER"), 2, QStringLiteral("manager1"), codes))
            return false;
        // The kind is turned into the tab's id, and the view comes from that id, so the tests also
        // cover the path from tab to view.
        const QString tab = kind == WalletQueueModel::Kind::Deposits ? QStringLiteral("pending-deposit")
                                                                     : QStringLiteral("pending-withdrawal");
        // The cast gives null when the tab produced no view or one of another type. open() then
        // returns false, and the test stops at its QVERIFY instead of using a null view.
        m_view = qobject_cast<WalletQueueView *>(m_host.open(*f, tab));
        if (!m_view)
            return false;
        // Checks the table model's signals and indexes on every later change and reports a breach
        // as a test failure. It is attached before the wait below, so a load still running is
        // checked too. The view is its parent and takes it along when it goes.
        new QAbstractItemModelTester(m_view->model()->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     m_view);
        // Returns only after the first load has ended, so every test starts from a filled table
        // and with one request already counted by loads().
        return QTest::qWaitFor([this] { return !m_view->model()->loading(); }, 10000);
    }
    QString text(const char *name) const
    {
        // A missing label comes back as a text such as "<no walletQueueCount>", so the comparison
        // fails with the label's name instead of crashing on null.
        auto *label = m_host.window->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }
    QPoint rowPoint(const QString &rowId, int column) const
    {
        // The row is looked up by its id because an expanded request adds a row to the table and
        // shifts the ones below it. The point is in viewport coordinates, which is where the mouse
        // events are sent.
        const int row = m_view->model()->table()->rowOf(rowId);
        return m_view->table()->visualRect(m_view->model()->table()->index(row, column)).center();
    }
    void click(qint64 id, Action action)
    {
        // A failed QVERIFY leaves only this helper. The calling test runs on, but is already
        // marked as failed.
        const QRect rect = m_view->actionRect(id, action);
        QVERIFY(rect.isValid());
        QTest::mouseClick(m_view->table()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    WalletDecisionDialog *settledDialog()
    {
        // Checks that the dialog exists before asking whether it has settled. The result is null
        // after five seconds without one, so callers verify it before use.
        if (!QTest::qWaitFor([this] { return m_view->dialog() && m_view->dialog()->isSettled(); }, 5000))
            return nullptr;
        return m_view->dialog();
    }
    // Counts from the start of the test, including the load made by open(): 1 means nothing was
    // loaded again, 2 means one reload.
    int loads(const QByteArray &path) const { return int(f->requestsTo(path).size()); }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }
    void init()
    {
        // The answers must be in place before open(), because the view loads its queue as soon as
        // it opens.
        f = std::make_unique<ScriptedRun<>>();
        f->answer("/wallet/withdrawals/pending", kWithdrawals);
        f->answer("/wallet/deposits/pending", kDeposits);
    }
    void cleanup()
    {
        // The view works on the services held by f, so it has to go first.
        m_host.close();
        f.reset();
    }

    void framesTheQueue_data()
    {
        // The enum travels through the data table as an int and is cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("total");
        QTest::newRow("withdrawals") << int(WalletQueueModel::Kind::Withdrawals) << "Pending Withdrawals"
                                     << "Client Fund Redemptions"
                                     << "2 pending requests"
                                     << "Total outflow: ₹16,250.5";
        QTest::newRow("deposits") << int(WalletQueueModel::Kind::Deposits) << "Pending Deposits"
                                  << "Client Fund Ingress"
                                  << "1 pending audits"
                                  << "Total inflow: ₹25,000";
    }
    void framesTheQueue()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, count);
        QFETCH(QString, total);
        QVERIFY(open(WalletQueueModel::Kind(kind)));
        QCOMPARE(m_view->panel()->title(), title);
        QCOMPARE(m_view->panel()->subtitle(), subtitle.toUpper());
        QVERIFY(m_view->panel()->maximizeButton()->isVisible());
        QCOMPARE(text("walletQueueCount"), count);
        QCOMPARE(text("walletQueueTotal"), total);
        auto *refresh = m_host.window->findChild<RefreshButton *>(QStringLiteral("walletQueueRefresh"));
        // open() has waited for the load to end, so the button must be at rest here.
        QVERIFY(refresh->isEnabled());
        QVERIFY(!refresh->isSpinning());

        // While a load runs the refresh button turns and cannot be pressed again.
        const QByteArray path =
            kind == int(WalletQueueModel::Kind::Deposits) ? "/wallet/deposits/pending" : "/wallet/withdrawals/pending";
        // The second answer is an empty list, held back for a moment so that the checks right
        // after the click still see the load running.
        f->answer(path, "[]", 200, 300);
        QTest::mouseClick(refresh, Qt::LeftButton);
        QVERIFY(refresh->isSpinning());
        QVERIFY(!refresh->isEnabled());
        QTRY_VERIFY(refresh->isEnabled());
        // One request from open() and one from the click.
        QCOMPARE(loads(path), 2);
        // The reload emptied the queue, so the table now shows the model's text for an empty list,
        // in capitals.
        QCOMPARE(m_view->table()->stateText(), m_view->model()->emptyText().toUpper());
    }

    void theActionsCellKeepsItsClicks()
    {
        QVERIFY(open(WalletQueueModel::Kind::Withdrawals));
        WalletCellDelegate *delegate = m_view->delegate();
        QCOMPARE(delegate->hoverTitle(Action::Approve), QStringLiteral("Approve Withdrawal"));
        QCOMPARE(delegate->hoverTitle(Action::Reject), QStringLiteral("Reject Withdrawal"));
        QCOMPARE(delegate->hoverTitle(Action::Copy), QStringLiteral("Copy row details"));

        // The clipboard is shared by the whole program. Clearing it keeps text from an earlier
        // copy from passing the check below.
        QGuiApplication::clipboard()->clear();
        click(41, Action::Copy);
        QVERIFY(!m_view->model()->expandedId()); // the row stays closed
        // Sections 0 to 1 are the first two lines. The rest of the copied text is not compared.
        QCOMPARE(QGuiApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 1),
                 QStringLiteral("Withdrawal Request #41\nUser:    client4"));
        QCOMPARE(m_view->model()->copiedId(), std::optional<qint64>(41));
        // Only row 41 is marked as copied, and the mark widens its button compared with the same
        // button on row 42.
        QVERIFY(m_view->actionRect(41, Action::Copy).width() > m_view->actionRect(42, Action::Copy).width());

        // A click elsewhere on the row expands it; the chevron collapses it again.
        QTest::mouseClick(m_view->table()->viewport(), Qt::LeftButton, {},
                          rowPoint(QStringLiteral("42"), WalletQueueModel::UserColumn));
        QCOMPARE(m_view->model()->expandedId(), std::optional<qint64>(42));
        // Two requests plus the row inserted for the expanded details make three.
        QCOMPARE(m_view->model()->table()->rowCount(), 3);
        click(42, Action::Chevron);
        QVERIFY(!m_view->model()->expandedId());
        // The copied mark clears itself after kCopiedMs. The extra second is slack for a slow
        // machine.
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->model()->copiedId(), WalletQueueModel::kCopiedMs + 1000);
    }

    void aDoubleClickChoosesTheClient()
    {
        QVERIFY(open(WalletQueueModel::Kind::Deposits));
        // Created after open(), so it counts only the choices made by the clicks below.
        QSignalSpy chosen(m_view->model(), &WalletQueueModel::clientChosen);
        QTest::mouseDClick(m_view->table()->viewport(), Qt::LeftButton, {},
                           rowPoint(QStringLiteral("51"), WalletQueueModel::UserColumn));
        // A double-click also delivers ordinary presses and releases, and together they must
        // choose the client just once.
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().at(0).toLongLong(), 102);
        QCOMPARE(chosen.first().at(1).toString(), QStringLiteral("client2"));
        QCOMPARE(f->store->selectedClientId(), QStringLiteral("102"));
        QCOMPARE(f->store->selectedClientName(), QStringLiteral("client2"));
        // Not from the buttons' cell.
        QTest::mouseDClick(m_view->table()->viewport(), Qt::LeftButton, {},
                           m_view->actionRect(51, Action::Approve).center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(f->store->selectedClientId(), QStringLiteral("102"));
    }

    void approvingAWithdrawal()
    {
        QVERIFY(open(WalletQueueModel::Kind::Withdrawals));
        // Scripted before the click and answered late, so the dialog can be seen in its processing
        // state.
        f->answer("/wallet/transactions/41/approve", QJsonObject{{"id", 41}}, 200, 300);
        click(41, Action::Approve);
        WalletDecisionDialog *dialog = settledDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Approve Withdrawal"));
        QCOMPARE(dialog->subtitle(), QStringLiteral("Transaction ID: #41"));
        QCOMPARE(dialog->dialogWidth(), 360);
        // Approving asks for no reason. The field exists only when rejecting, as the next test
        // shows.
        QVERIFY(!dialog->reasonField());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("walletDecisionQuestion"))->text(),
                 QStringLiteral("Ready to approve fund payout?"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("walletDecisionNote"))->text(),
                 QStringLiteral("This action will update the client's wallet status."));
        QCOMPARE(dialog->dismissButton()->text(), QStringLiteral("CANCEL"));
        QCOMPARE(dialog->decisionButton()->text(), QStringLiteral("APPROVE"));

        QTest::mouseClick(dialog->decisionButton(), Qt::LeftButton);
        QCOMPARE(dialog->decisionButton()->text(), QStringLiteral("PROCESSING..."));
        // With the button disabled the same decision cannot be sent twice while the first is on
        // its way.
        QVERIFY(!dialog->decisionButton()->isEnabled());
        QCOMPARE(m_view->model()->table()->index(0, 0).data(KitTableModel::RowStyleRole).toInt(),
                 int(KitRowStyle::Muted));
        // The dialog deletes itself once the server accepts, so from here on it is watched through
        // a guarded pointer.
        QPointer<WalletDecisionDialog> gone(dialog);
        QTRY_VERIFY(gone.isNull());
        // An accepted decision loads the queue again: the load from open() plus this one.
        QTRY_COMPARE(loads("/wallet/withdrawals/pending"), 2);
        // The path carries only the number 41. The kind of transaction goes in the query.
        QCOMPARE(QUrlQuery(QString::fromUtf8(f->requestsTo("/wallet/transactions/41/approve").first().query()))
                     .queryItemValue(QStringLiteral("type")),
                 QStringLiteral("WITHDRAWAL"));
    }

    void aRefusedRejectionStaysOpen()
    {
        QVERIFY(open(WalletQueueModel::Kind::Deposits));
        // The body says success false and the status is 409. The message inside it is what the
        // dialog must show word for word.
        f->answerRaw("/wallet/transactions/51/reject",
                     R"j({"success":false,"message":"Transaction 51 was already handled (APPROVED)"})j", 409);
        click(51, Action::Reject);
        WalletDecisionDialog *dialog = settledDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Reject Deposit"));
        QCOMPARE(dialog->decisionButton()->text(), QStringLiteral("REJECT"));
        QVERIFY(dialog->reasonField());
        QCOMPARE(dialog->reasonField()->placeholderText(), QStringLiteral("e.g. Invalid reference ID"));
        // Focus may arrive a little after the dialog has settled, so it is waited for.
        QTRY_VERIFY(dialog->reasonField()->hasFocus());
        QVERIFY(dialog->reasonField()->text().isEmpty());
        QVERIFY(!dialog->errorLabel()->isVisible());

        // The ampersand is deliberate. Put into the query unescaped it would end the value, and
        // the server would read only "UTR ".
        QTest::keyClicks(dialog->reasonField(), QStringLiteral("UTR & amount mismatch"));
        QTest::keyClick(dialog->reasonField(), Qt::Key_Return);
        QTRY_VERIFY(dialog->errorLabel()->isVisible());
        QCOMPARE(dialog->errorLabel()->text(), QStringLiteral("Transaction 51 was already handled (APPROVED)"));
        QVERIFY(dialog->isOpen());
        // After a refusal the dialog is ready for another try: the button has its label back and
        // is enabled, and the typed reason is kept.
        QCOMPARE(dialog->decisionButton()->text(), QStringLiteral("REJECT"));
        QVERIFY(dialog->decisionButton()->isEnabled());
        QCOMPARE(dialog->reasonField()->text(), QStringLiteral("UTR & amount mismatch"));
        QCOMPARE(QUrlQuery(QString::fromUtf8(f->requestsTo("/wallet/transactions/51/reject").first().query()))
                     .queryItemValue(QStringLiteral("reason"), QUrl::FullyDecoded),
                 QStringLiteral("UTR & amount mismatch"));
        // A refused decision changes nothing on the server, so the queue is not loaded again.
        QCOMPARE(loads("/wallet/deposits/pending"), 1);

        QPointer<WalletDecisionDialog> gone(dialog);
        QTest::mouseClick(dialog->dismissButton(), Qt::LeftButton);
        QTRY_VERIFY(gone.isNull());
        // Dismissing the dialog must also clear the decision held by the model, not just the
        // window.
        QVERIFY(!m_view->model()->decision());
    }

    void aReaderSeesNoDecisions()
    {
        QVERIFY(open(WalletQueueModel::Kind::Withdrawals, {QStringLiteral("FINANCE_READ")}));
        QVERIFY(m_view->actionRect(41, Action::Approve).isNull());
        QVERIFY(m_view->actionRect(41, Action::Reject).isNull());
        QVERIFY(m_view->actionRect(41, Action::Copy).isValid()); // copying reads only
        // Asks without going through a button, so the refusal has to come from behind the buttons
        // and not merely from their absence.
        m_view->askDecision(41, true);
        QVERIFY(!m_view->dialog());
        // The second sign-in needs a fresh run, so the pair is called by hand. The test
        // framework's own cleanup() then closes the second run.
        cleanup();

        init();
        QVERIFY(open(WalletQueueModel::Kind::Deposits, {QStringLiteral("FINANCE_READ")}));
        // Columns count from 0, so a count equal to ActionsColumn means that the columns before it
        // are there and the actions column is left out.
        QCOMPARE(m_view->model()->table()->columnCount(), int(WalletQueueModel::ActionsColumn));
        QVERIFY(m_view->actionRect(51, Action::Approve).isNull());
    }

    void closingLeavesNothingBehind()
    {
        QVERIFY(open(WalletQueueModel::Kind::Withdrawals));
        QCOMPARE(f->live->queuedCount(), 1); // the wallet listener, waiting for the connection
        click(42, Action::Reject);
        QPointer<WalletDecisionDialog> dialog = settledDialog();
        QVERIFY(dialog);
        // This answer comes late on purpose, so the tab closes while the load is still under way.
        f->answer("/wallet/withdrawals/pending", "[]", 200, 300);
        m_view->model()->walletUpdated();
        // Waits until the request has reached the server. Closing earlier could cancel the load
        // before it was ever sent.
        QTRY_COMPARE(loads("/wallet/withdrawals/pending"), 2);
        m_host.panel->setView(nullptr); // the tab closes
        // The panel deletes the view through the event loop, so it does not vanish within the
        // call.
        QTRY_VERIFY(m_view.isNull());
        QVERIFY(dialog.isNull());
        // The listener may be waiting for the connection or already registered. The sum is zero
        // only if it is in neither place.
        QCOMPARE(f->live->queuedCount() + f->live->listenerCount(WalletQueueModel::topic()), 0);
        // Longer than the 300 given to the answer above, so the answer arrives while the test is
        // still running and would show any use of the deleted view.
        QTest::qWait(400); // the late answer finds no view
    }
};

QTEST_MAIN(TestWalletView)
#include "tst_wallet.moc"

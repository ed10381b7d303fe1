// The Account History view offscreen, in a window as the bottom panel hosts it, against a loopback REST server:
// modes, the preset menu and custom dates, the context menu per permission set, both dialogs, and the exports.

#include "app/history/historycells.h"
#include "app/history/historyexporter.h"
#include "app/history/historymodel.h"
#include "clients/history/historydeletedialog.h"
#include "clients/history/historymodifydialog.h"
#include "clients/history/historyview.h"
#include "ui/kit/choiceswitch.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/downloadcard.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/toast.h"

#include "tst_positionsfixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

namespace {

// The orderRef "11" ties this trade to order 11 in kOrders; that link decides which rows the
// combined journal shows.
const char *kTrades = R"([{"id":1,"symbol":"CRUDEOIL25DECFUT","side":"BUY","quantity":2,"entryPrice":100,
    "exitPrice":110,"openTime":"2026-03-10T01:00:00","closeTime":"2026-03-10T02:00:00","realizedPnL":20,
    "brokerage":5,"orderRef":"11"}])";
// Order 11 is the filled one behind the trade. Order 12 was rejected and has no trade, so it keeps
// a row of its own and is the one record the REJECTED filter finds.
const char *kOrders = R"([{"id":11,"symbol":"CRUDEOIL25DECFUT","side":"BUY","type":"MARKET","status":"FILLED",
    "quantity":2,"averagePrice":100,"createdAt":"2026-03-10T01:00:00"},
    {"id":12,"symbol":"NIFTY25DEC24000CE","side":"SELL","type":"LIMIT","status":"REJECTED","quantity":1,
    "price":50,"createdAt":"2026-03-10T02:10:00"}])";
// A ledger entry carries no symbol, which is why the modify dialog is expected to show "N/A" for
// it.
const char *kLedger = R"([{"id":21,"type":"DEPOSIT","amount":1000,"createdAt":"2026-03-10T00:30:00"}])";

} // namespace

// Each test starts with a new fixture and download folder from init(), then builds the window and
// view, in most cases through open(). The tests drive the view by mouse, by keys or through its
// view model, and read the results from named child widgets, from the requests the fixture
// recorded, or from files in the folder.
class TestHistoryView : public QObject
{
    Q_OBJECT

    std::unique_ptr<TradingFixture> f;
    // Owns the view as its parent widget, so resetting it destroys the view too.
    std::unique_ptr<QWidget> m_window;
    // The exports are written here. QTemporaryDir deletes the folder when it is destroyed, which
    // happens when init() puts a new one in its place.
    std::unique_ptr<QTemporaryDir> m_downloads;
    // Not owned: the view belongs to m_window and is valid only as long as that window is. A test
    // that deletes the view itself has to clear this pointer.
    HistoryView *m_view = nullptr;

    // Signs in with the given comma separated roles, selects client 7 and shows the view with its
    // first load finished. The answers are registered first, because the view loads without being
    // told to. Returns false when the sign-in fails, the window does not become active or the load
    // is still running after 10 seconds, so callers wrap it in QVERIFY.
    bool open(const QString &roles)
    {
        f->answer("/orders/client/7", kOrders);
        f->answer("/history/trades/client/7", kTrades);
        f->answer("/transactions/client/7", kLedger);
        if (!f->signIn(roles, 3, QStringLiteral("dealer1")))
            return false;
        // The client is selected as "client-7", while the requests are expected under /client/7
        // and the footer reads "Workspace: 7".
        f->store->setSelectedClient(QJsonValue(QStringLiteral("client-7")), QStringLiteral("Asha Rao"));
        m_window = std::make_unique<QWidget>();
        m_window->resize(1400, 420);
        m_view = new HistoryView(*f->rest, *f->store, *f->auth, f->clock, m_downloads->path(), m_window.get());
        m_view->setGeometry(m_window->rect());
        // Watches the table model for as long as the view lives and turns each breach of the item
        // model rules, such as a wrong row count signal, into a test failure.
        new QAbstractItemModelTester(m_view->viewModel()->table(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, m_view);
        m_window->show();
        m_window->activateWindow();
        // The focus checks and key presses need an active window; without one hasFocus() stays
        // false.
        return QTest::qWaitForWindowActive(m_window.get()) &&
            QTest::qWaitFor([this] { return !m_view->viewModel()->loading(); }, 10000);
    }
    template <typename T>
    T *find(const QString &name) const
    {
        // The search goes through all levels below the window and gives null when either the name
        // or the type T does not match.
        return m_window->findChild<T *>(name);
    }
    QPoint rowPoint(const QString &key) const
    {
        // The row number found in the view model's table is used directly on the model of the
        // table widget, so both must number their rows alike. The result is the middle of column 2
        // in window coordinates; a caller that sends events to the viewport has to map it back.
        const int row = m_view->viewModel()->table()->rowOf(key);
        const QRect r = m_view->table()->visualRect(m_view->table()->model()->index(row, 2));
        return m_view->table()->viewport()->mapTo(m_window.get(), r.center());
    }
    // Separators become "--", so an expected list also fixes where the menu is divided.
    QStringList menuLabels() const
    {
        QStringList out;
        for (const ContextMenuEntry &e : m_view->contextMenu()->shownEntries())
            out.append(e.separator ? QStringLiteral("--") : e.label);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<TradingFixture>();
        m_downloads = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // The window goes first: its view was built on the fixture's rest, store and auth objects
        // and must be gone before they are.
        m_window.reset();
        f.reset();
    }

    // A client's records come from the /trader/ paths, not the /client/7 ones, so this test does
    // its own setup instead of calling open(). Only the orders request fails; the trades and the
    // ledger are answered normally, which shows that one failed part is enough to raise the card.
    void clientSyncErrorCardStaysUntilTheNextLoad()
    {
        f->answerRaw("/trader/orders", envelope(QJsonValue(), false, QStringLiteral("History service unavailable")),
                     503);
        f->answer("/trader/history/trades", kTrades);
        f->answer("/trader/transactions", kLedger);
        QVERIFY(f->signIn(QStringLiteral("ROLE_CLIENT"), 101, QStringLiteral("client1")));
        m_window = std::make_unique<QWidget>();
        m_window->resize(1024, 420);
        m_view = new HistoryView(*f->rest, *f->store, *f->auth, f->clock, m_downloads->path(), m_window.get());
        m_view->setGeometry(m_window->rect());
        m_window->show();
        QVERIFY(QTest::qWaitFor([this] { return !m_view->viewModel()->loading(); }, 10000));

        auto *card = find<Toast>("historySyncError");
        QVERIFY(card && card->isShown());
        QCOMPARE(card->heading(), QStringLiteral("Sync Error"));
        QCOMPARE(card->message(), QStringLiteral("History service unavailable"));
        // in the lower right corner of the view's body, over the table
        const QRect body = card->parentWidget()->rect();
        // Both sides use QRect::right(), which is inclusive, so the margin is the plain difference
        // and needs no correction by one.
        QCOMPARE(card->geometry().right(), body.right() - Toast::margin);
        QCOMPARE(card->geometry().bottom(), body.bottom() - Toast::margin);
        QTest::qWait(200); // no timer takes it away
        QVERIFY(card->isShown());

        f->answer("/trader/orders", kOrders);
        // The orders path now answers normally, and this load succeeding is what takes the card
        // away.
        m_view->viewModel()->refresh();
        QTRY_VERIFY(!card->isShown());
    }

    // Four records are served: trade 1, orders 11 and 12 and ledger entry 21. The opening journal
    // leaves out order 11 and shows 3 rows, ORDERS shows both orders and POSITIONS only the trade.
    void framesAndModes()
    {
        QVERIFY(open(QStringLiteral("ROLE_DEALER")));
        QCOMPARE(m_view->panel()->title(), QStringLiteral("Account History"));
        QCOMPARE(m_view->viewModel()->subtitle(), QStringLiteral("Operations Protocol: Asha Rao (Today)"));
        QCOMPARE(m_view->panel()->subtitle(), m_view->viewModel()->subtitle().toUpper()); // the frame's style
        QCOMPARE(m_view->table()->model()->rowCount(), 3); // the filled order behind the position is hidden
        QCOMPARE(find<QLabel>("historyEntries")->text(), QStringLiteral("3 Entries Recorded"));
        QCOMPARE(find<QLabel>("historyWorkspace")->text(), QStringLiteral("Workspace: 7"));
        auto *mode = find<ChoiceSwitch>("historyMode");
        QTest::mouseClick(mode->button(QStringLiteral("ORDERS")), Qt::LeftButton);
        QCOMPARE(m_view->table()->model()->rowCount(), 2);
        QTest::mouseClick(mode->button(QStringLiteral("POSITIONS")), Qt::LeftButton);
        QCOMPARE(m_view->table()->model()->rowCount(), 1);

        // the Filters bar narrows the journal and the footer follows
        QTest::mouseClick(mode->button(QStringLiteral("CLASSIC")), Qt::LeftButton);
        auto *filters = find<KitButton>("historyFiltersButton");
        QVERIFY(!find<QWidget>("historyFiltersBar")->isVisible());
        QTest::mouseClick(filters, Qt::LeftButton);
        QVERIFY(find<QWidget>("historyFiltersBar")->isVisible());
        // Of the records shown only order 12 is rejected, so one row remains. The footer keeps its
        // plural wording for a single entry.
        QTest::mouseClick(find<ChoiceSwitch>("historyStatus")->button(QStringLiteral("REJECTED")), Qt::LeftButton);
        QCOMPARE(m_view->table()->model()->rowCount(), 1);
        QCOMPARE(find<QLabel>("historyEntries")->text(), QStringLiteral("1 Entries Recorded"));

        // Ctrl+F focuses the filter box
        m_view->table()->setFocus();
        QTest::keyClick(m_view->table(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(find<QLineEdit>("historyFilter")->hasFocus());
    }

    void presetMenuAndCustomDates()
    {
        QVERIFY(open(QStringLiteral("ROLE_DEALER")));
        auto *preset = find<KitButton>("historyPresetButton");
        QCOMPARE(preset->text(), QStringLiteral("Today"));
        QVERIFY(!find<QWidget>("historyCustomDates")->isVisible());
        QTest::mouseClick(preset, Qt::LeftButton);
        ContextMenu *menu = m_view->presetMenu();
        QVERIFY(menu->isOpen());
        QStringList labels;
        for (const ContextMenuEntry &e : menu->shownEntries())
            labels.append(e.label);
        QCOMPARE(labels, (QStringList{"Today", "Yesterday", "This Week", "Last 30 Days", "Custom"}));

        // Counted before the click so that the load made by open() is left out; the choice must
        // add one request of its own.
        const int before = int(f->requestsTo("/orders/client/7").size());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(menu->indexOfLabel("Yesterday")).center());
        QTRY_COMPARE(int(f->requestsTo("/orders/client/7").size()), before + 1);
        QCOMPARE(preset->text(), QStringLiteral("Yesterday"));
        QVERIFY(m_view->viewModel()->subtitle().endsWith(QStringLiteral("(Yesterday)")));

        // The custom range begins at 2026-03-10, which is the fixture's today, and not at the
        // "Yesterday" chosen just before.
        m_view->viewModel()->setPreset(QStringLiteral("CUSTOM"));
        QVERIFY(find<QWidget>("historyCustomDates")->isVisible());
        auto *from = find<QDateEdit>("historyFromDate");
        QCOMPARE(from->date(), QDate(2026, 3, 10));
        // Changing the date is enough to apply it: the button, the subtitle and a new request
        // follow without a further click. The button joins the dates with a colon, the subtitle
        // with "to".
        from->setDate(QDate(2026, 3, 1));
        QCOMPARE(preset->text(), QStringLiteral("2026-03-01 : 2026-03-10"));
        QCOMPARE(m_view->viewModel()->subtitle(),
                 QStringLiteral("Operations Protocol: Asha Rao (2026-03-01 to 2026-03-10)"));
        QTRY_VERIFY(!m_view->viewModel()->loading());
        const QUrlQuery q(QString::fromLatin1(f->requestsTo("/orders/client/7").last().query()));
        // FullyDecoded turns percent-encoded colons back into plain ones, so the value can be
        // compared as written. The chosen day goes out as its midnight.
        QCOMPARE(q.queryItemValue("startDate", QUrl::FullyDecoded), QStringLiteral("2026-03-01T00:00:00"));
    }

    // "Delete Selected (1)" needs both a selection and HISTORY_DELETE: the "update only" row has a
    // selection without the permission, the "delete, nothing selected" row the permission without
    // a selection, and neither shows the entry.
    void contextMenuPerPermissions_data()
    {
        QTest::addColumn<QString>("roles");
        QTest::addColumn<bool>("selectFirst");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("no history permission")
            << "ROLE_DEALER" << true << QStringList{"Export as CSV", "Export as PDF"};
        QTest::newRow("update only") << "ROLE_DEALER,HISTORY_UPDATE" << true
                                     << QStringList{"Export as CSV", "Export as PDF", "--", "Update Transaction"};
        QTest::newRow("delete, nothing selected")
            << "ROLE_DEALER,HISTORY_DELETE" << false
            << QStringList{"Export as CSV", "Export as PDF", "--", "Delete Transaction"};
        QTest::newRow("both, one selected")
            << "ROLE_DEALER,HISTORY_UPDATE,HISTORY_DELETE" << true
            << QStringList{"Export as CSV",      "Export as PDF",      "--",
                           "Update Transaction", "Delete Transaction", "Delete Selected (1)"};
    }

    void contextMenuPerPermissions()
    {
        QFETCH(QString, roles);
        QFETCH(bool, selectFirst);
        QFETCH(QStringList, labels);
        QVERIFY(open(roles));
        if (selectFirst)
            m_view->viewModel()->toggleSelected(QStringLiteral("order-12"));
        // The menu is opened on transaction-21 while order-12 is the selected record, so the "(1)"
        // in the label counts the selection and not the row under the mouse.
        const QPoint at = m_view->table()->viewport()->mapFrom(m_window.get(), rowPoint("transaction-21"));
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, m_view->table()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(m_view->table()->viewport(), &event);
        QTRY_VERIFY(m_view->contextMenu()->isOpen());
        QCOMPARE(menuLabels(), labels);
        // the Delete key offers deletion only with HISTORY_DELETE
        m_view->contextMenu()->closeMenu();
        // Gives the Delete key something to act on in each data row: one record where selectFirst
        // was false, two where it was true. A dialog that stays away is then due to the missing
        // permission.
        m_view->viewModel()->toggleSelected(QStringLiteral("transaction-21"));
        m_view->table()->setFocus();
        QTest::keyClick(m_view->table(), Qt::Key_Delete);
        QCOMPARE(bool(m_view->deleteDialog()), roles.contains(QLatin1String("HISTORY_DELETE")));
    }

    void modifyDialog()
    {
        QVERIFY(open(QStringLiteral("ROLE_DEALER,HISTORY_UPDATE")));
        f->answer("/dealer/history/transaction/21/update", "{}", 400);
        // The body is replaced by an envelope that carries the message the dialog must show. The
        // map's keys include the "/api" prefix, which answer() is called without.
        f->answers["/api/dealer/history/transaction/21/update"].body =
            envelope(QJsonValue(), false, QStringLiteral("Period closed"));
        m_view->openModify(QStringLiteral("transaction-21"));
        HistoryModifyDialog *dialog = m_view->modifyDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isSettled());
        QCOMPARE(dialog->title(), QStringLiteral("Modify Transaction #21"));
        QVERIFY(dialog->dialogWidth() <= 400);
        QCOMPARE(find<QLabel>("modifyAccount")->text(), QStringLiteral("7: Asha Rao"));
        QCOMPARE(find<QLabel>("modifySymbol")->text(), QStringLiteral("N/A"));
        auto *amount = find<QLineEdit>("modifyAmount");
        QCOMPARE(amount->text(), QStringLiteral("1000.00"));
        QTest::mouseClick(find<QPushButton>("quickAmount5000"), Qt::LeftButton);
        QCOMPARE(amount->text(), QStringLiteral("5000.00"));
        // Ticking this disables the commission field, and the request must then carry a null
        // brokerage.
        QTest::mouseClick(find<QCheckBox>("modifyAutoCommission"), Qt::LeftButton);
        QVERIFY(!find<QLineEdit>("modifyCommission")->isEnabled());
        QCOMPARE(dialog->okButton()->text(), QStringLiteral("Update Record"));
        QTest::keyClick(amount, Qt::Key_Return);
        // Reads the recorded requests anew on each call, so QTRY_COMPARE can poll it until the
        // request has arrived.
        const auto sent = [this] { return f->requestsTo("/dealer/history/transaction/21/update"); };
        QTRY_COMPARE(int(sent().size()), 1);
        const QJsonObject body = QJsonDocument::fromJson(sent()[0].body).object();
        // The amount of a ledger entry is sent as "quantity" and its type as "side".
        QCOMPARE(body.value("quantity").toDouble(), 5000.0);
        QCOMPARE(body.value("side").toString(), QStringLiteral("DEPOSIT"));
        // A key that is absent gives an undefined value, for which isNull() is false, so the
        // request must really contain "brokerage" with null.
        QVERIFY(body.value("brokerage").isNull());
        QCOMPARE(body.value("createdAt").toString(), QStringLiteral("2026-03-10T00:30:00.000"));
        QTRY_COMPARE(dialog->errorLine()->text(), QStringLiteral("Period closed"));
        QVERIFY(dialog->isOpen()); // a refusal keeps it open

        // The same dialog is sent again, now with a good answer, which shows that a refusal leaves
        // it usable and that success closes it.
        f->answer("/dealer/history/transaction/21/update", "{}");
        QTest::keyClick(amount, Qt::Key_Return);
        QTRY_VERIFY(!m_view->modifyDialog());
    }

    void deleteDialogTexts_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("one") << QStringList{"order-12"} << "Delete Record"
                             << "Confirm Delete"
                             << "Reason is mandatory for deletion";
        QTest::newRow("several") << QStringList{"order-12", "transaction-21"} << "Bulk Delete — 2 Records"
                                 << "Confirm Delete (2)"
                                 << "Reason is mandatory for bulk deletions";
    }

    void deleteDialogTexts()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, refusal);
        QVERIFY(open(QStringLiteral("ROLE_DEALER,HISTORY_DELETE")));
        // The "several" row mixes an order with a ledger entry, and each kind has its own bulk
        // path, so both get an answer.
        f->answer("/dealer/history/order/bulk-delete", "{}");
        f->answer("/dealer/history/transaction/bulk-delete", "{}");
        for (const QString &k : keys)
            m_view->viewModel()->toggleSelected(k);
        m_view->openDelete(m_view->viewModel()->selectedKeys());
        HistoryDeleteDialog *dialog = m_view->deleteDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isSettled());
        QCOMPARE(dialog->title(), title);
        QCOMPARE(dialog->okButton()->text(), button);
        const int n = int(keys.size());
        QVERIFY(find<QLabel>("deleteWarning")->text().contains(HistoryDeleteDialog::warningText(n)));
        auto *reason = find<QPlainTextEdit>("deleteReason");
        // Blanks alone must count as no reason. Return in this multi-line box submits the dialog,
        // so the refusal can be read straight away.
        QTest::keyClicks(reason, QStringLiteral("   "));
        QTest::keyClick(reason, Qt::Key_Return);
        QCOMPARE(dialog->errorLine()->text(), refusal);
        // Gives a request sent by mistake the time to arrive; without the pause a count of zero
        // would prove little.
        QTest::qWait(30);
        QCOMPARE(int(f->requestsTo("/dealer/history/order/bulk-delete").size()), 0);

        QTest::keyClicks(reason, QStringLiteral("booked twice"));
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_view->deleteDialog());
        // Both data rows contain exactly one order, so one request on the order path is right for
        // each.
        QCOMPARE(int(f->requestsTo("/dealer/history/order/bulk-delete").size()), 1);
        QVERIFY(m_view->viewModel()->selection().isEmpty());
    }

    void exportsWriteFilesAndShowTheCard()
    {
        QVERIFY(open(QStringLiteral("ROLE_DEALER")));
        QTest::mouseClick(find<KitButton>("historyExportCsv"), Qt::LeftButton);
        const QString csv = QDir(m_downloads->path()).filePath("quorvex-history-2026-03-10-to-2026-03-10.csv");
        QTRY_VERIFY(QFile::exists(csv));
        auto *card = find<DownloadCard>("historyDownloadCard");
        QVERIFY(card->isVisible());

        // Created once the CSV export is done, so the first signal it records belongs to the PDF.
        QSignalSpy saved(m_view->exporter(), &HistoryExporter::saved);
        QTest::mouseClick(find<KitButton>("historyExportPdf"), Qt::LeftButton);
        // The PDF is not finished when the click returns, so the exporter must report itself busy
        // until saved() arrives.
        QVERIFY(m_view->exporter()->busy());
        QVERIFY(saved.wait(20000));
        QCOMPARE(saved.first().at(1).toBool(), true);
        QVERIFY(QFile::exists(QDir(m_downloads->path()).filePath("quorvex-history-2026-03-10-to-2026-03-10.pdf")));
    }

    void pdfAnswerAfterTheViewDiedDoesNothing()
    {
        QVERIFY(open(QStringLiteral("ROLE_DEALER")));
        m_view->exportPdf();
        // Deleting the view while its PDF is still under way is the point of the test. A child
        // widget leaves its parent when it is destroyed, so the later m_window.reset() does not
        // delete it a second time.
        delete m_view;
        m_view = nullptr;
        // Half a second for the late answer to arrive; it must neither reach the dead view nor
        // write the file.
        QTest::qWait(500);
        QVERIFY(!QFile::exists(QDir(m_downloads->path()).filePath("quorvex-history-2026-03-10-to-2026-03-10.pdf")));
    }
};

QTEST_MAIN(TestHistoryView)
#include "tst_history.moc"

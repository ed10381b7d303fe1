// The settlements view offscreen, hosted as the bottom panel hosts views, against a scripted server: the locked
// notice, the table cells and footer, the details window's tiles and trades, the history CSV, and the run dialog
// from configuration through preview to its results.

#include "admin/settlements/nodepickerwidget.h"
#include "admin/settlements/settlementdetailswindow.h"
#include "admin/settlements/settlementrunwindow.h"
#include "admin/settlements/settlementsview.h"
#include "app/settlements/settlementsmodel.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/theme.h"

#include "scriptedrun.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

// The two records cover opposite cases: 12 has a week, a zero adjustment and a processedBy, while
// 13 has no week, an adjustment of -3400 and no processedBy. Table rows are looked up by id, not
// by clientId, and run-bulk is answered with this same text.
const char *kRecords = R"([
  {"id":12,"clientId":101,"clientUsername":"asha","weekStart":"2026-12-01","weekEnd":"2026-12-05",
   "settlementType":"OPEN_POSITIONS","floatingPnlSettled":-1250.5,"adjustmentAmount":0,"walletBalanceAfter":98749.5,
   "status":"COMPLETED","processedAt":"2026-12-06T10:00:00","processedBy":"ops1"},
  {"id":13,"clientId":102,"clientUsername":"रवि कुमार","settlementType":"FULL","floatingPnlSettled":3400,
   "adjustmentAmount":-3400,"walletBalanceAfter":103400,"status":"PENDING","processedAt":"2026-12-06T10:00:05"}])";

// The ids tie the tree to the scripted paths: the 3 in dealer-hier-3 matches
// /settlements/dealer/3, and 101 and 102 match /positions/client/101 and /positions/client/102.
// Changing one side alone leaves a request without its answer.
NavigatorNode dealerNode()
{
    NavigatorNode n;
    n.id = QStringLiteral("dealer-hier-3");
    n.label = QStringLiteral("DEALER1");
    n.type = NavigatorNode::Type::Dealer;
    for (const char *id : {"client-101", "client-102"}) {
        NavigatorNode c;
        c.id = QString::fromLatin1(id);
        c.label = c.id;
        c.type = NavigatorNode::Type::Client;
        n.children.append(c);
    }
    return n;
}

} // namespace

class TestSettlementsView : public QObject
{
    Q_OBJECT
    std::unique_ptr<ScriptedRun<>> f;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QTemporaryDir> m_downloads;
    SettlementsView *m_view = nullptr;

    // Signs in with the given permission codes and only then builds the view, so the rights are in
    // place while it is constructed. Returns false if the sign-in fails or the window does not
    // become active, which the callers turn into a test failure through QVERIFY.
    bool open(const QStringList &codes)
    {
        if (!f->signIn(QStringLiteral("ROLE_ADMIN"), 1, QStringLiteral("admin"), codes))
            return false;
        m_view = new SettlementsView(*f->rest, *f->auth, nullptr, m_downloads->path(), m_window.get(), 0);
        m_view->setGeometry(m_window->rect());
        m_window->show();
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get());
    }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        f = std::make_unique<ScriptedRun<>>();
        f->answer("/settlements/dealer/3", kRecords);
        f->answer("/admin/trades/archives",
                  R"([{"id":9,"symbol":"infy","side":"LONG","quantity":10,"price":1500,"realizedPnL":-50}])");
        m_window = std::make_unique<QWidget>();
        m_window->resize(1300, 700);
        m_downloads = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        // The view in this window was built on f->rest and f->auth, so the window has to go before
        // f; the other order could leave the view with dangling references.
        m_window.reset();
        f.reset();
    }

    void listDetailsAndExport()
    {
        QVERIFY(open({QStringLiteral("SETTLEMENT_READ")}));
        QVERIFY(!m_window->findChild<KitButton *>(QStringLiteral("protocolButton"))); // no right to run
        auto *body = m_view->findChild<QStackedWidget *>();
        QCOMPARE(body->currentWidget()->objectName(), QStringLiteral("lockedNotice"));
        QCOMPARE(m_view->findChild<QLabel *>(QStringLiteral("nodeChip"))->text(), QStringLiteral("Global"));
        QVERIFY(!m_view->findChild<KitButton *>(QStringLiteral("exportCsvButton"))->isEnabled());

        // Choosing a node starts the load, and the rows come in through the event loop; hence the
        // QTRY before row 12 is looked up and dereferenced.
        m_view->model()->setNode(dealerNode());
        QTRY_COMPARE(m_view->rows()->dataRowCount(), 2);
        const KitRow *row = m_view->rows()->rowById(QStringLiteral("12"));
        QStringList texts;
        for (const KitCell &c : row->cells)
            texts.append(c.text);
        // The username is shown in capitals, -1250.5 gains a thousands separator and a second
        // decimal, and cells 4 and 5 hold dashes because the adjustment of record 12 is zero.
        QCOMPARE(texts.mid(0, 6), (QStringList{"SET-12", "ASHA", "01-Dec-2026 → 05-Dec-2026", "-1,250.50", "—", "—"}));
        QCOMPARE(row->cells.at(2).subText, QStringLiteral("POSS ONLY"));
        QCOMPARE(row->cells.at(7).subText, QStringLiteral("by ops1"));
        QCOMPARE(m_view->rows()->rowById(QStringLiteral("13"))->cells.at(5).text, QStringLiteral("Payable"));
        QCOMPARE(m_view->findChild<QLabel *>(QStringLiteral("totalLabel"))->text(), QStringLiteral("Total Records: 2"));

        m_view->openDetails(12);
        SettlementDetailsWindow *details = m_view->details();
        QCOMPARE(details->subtitle(), QStringLiteral("Record: SET-12 | Client: asha"));
        // The tiles are filled by the time openDetails() returns, so they are compared without
        // waiting, while the trades below need a request first. Unlike the table, the tile spells
        // out the zero adjustment as 0.00.
        QCOMPARE(details->tileTexts(), (QStringList{"-1,250.50", "0.00", "Payable", "✓ COMPLETED"}));
        QTRY_COMPARE(details->rows()->dataRowCount(), 1);
        QCOMPARE(details->rows()->rowById(QStringLiteral("9"))->cells.at(0).text, QStringLiteral("INFY"));
        QCOMPARE(details->rows()->rowById(QStringLiteral("9"))->cells.at(3).text, QStringLiteral("1,500.00"));
        details->setOpen(false);

        QVERIFY(m_view->exportCsv());
        const QStringList files = QDir(m_downloads->path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().startsWith(QStringLiteral("Settlement_History_")));
    }

    void runDialog()
    {
        QVERIFY(open({QStringLiteral("SETTLEMENT_READ"), QStringLiteral("SETTLEMENT_MANAGE")}));
        // Client 101 has one position with a floating P&L of 20 and client 102 has none; the
        // preview must still list 102, with 0.00.
        f->answer("/positions/client/101", R"([{"floatingPnl":20}])");
        f->answer("/positions/client/102", "[]");
        f->answer("/settlements/run-bulk", kRecords);
        m_window->findChild<KitButton *>(QStringLiteral("protocolButton"))->click();
        SettlementRunWindow *run = m_view->runWindow();
        QVERIFY(run && run->isOpen());
        QCOMPARE(run->title(), QStringLiteral("Settlement Protocol Manager"));
        QCOMPARE(run->primaryButton()->text(), QStringLiteral("Preview Settlement"));
        QVERIFY(!run->primaryButton()->isEnabled()); // no clients yet
        QVERIFY(!run->picker()->badge()->isVisible());

        run->model()->picker()->setTree({dealerNode()});
        // Checking the dealer checks its two clients, and the badge leaves out the dealer itself:
        // 2, not 3.
        run->model()->picker()->toggleCheck(QStringLiteral("dealer-hier-3"));
        QCOMPARE(run->picker()->badge()->text(), QStringLiteral("2 Selected"));
        // One primary button serves the whole dialog: it previews, then executes, then saves the
        // report. The test therefore waits for the new caption or title before it clicks again.
        run->primaryButton()->click();
        QTRY_COMPARE(run->primaryButton()->text(), QStringLiteral("Execute Settlement"));
        QCOMPARE(run->secondaryButton()->text(), QStringLiteral("Back to Config"));
        QCOMPARE(run->previewRows()->dataRowCount(), 2);
        // Preview rows are keyed by client id and the result rows further down by settlement id,
        // so 102 here and 13 there are the same client.
        QCOMPARE(run->previewRows()->rowById(QStringLiteral("102"))->cells.at(2).text, QStringLiteral("0.00"));

        QSignalSpy finished(run, &SettlementRunWindow::finished);
        run->primaryButton()->click();
        QTRY_COMPARE(run->title(), QStringLiteral("Protocol Results"));
        QCOMPARE(run->resultRows()->dataRowCount(), 2);
        QCOMPARE(run->resultRows()->rowById(QStringLiteral("13"))->cells.at(0).text, QStringLiteral("रवि कुमार"));
        run->primaryButton()->click(); // the report CSV
        QTRY_COMPARE(QDir(m_downloads->path()).entryList(QDir::Files).size(), 1);
        run->secondaryButton()->click(); // Finish
        QCOMPARE(finished.size(), 1);
        // runWindow() may turn null only once events have run, so this is polled; run must not be
        // used after this point.
        QTRY_VERIFY(!m_view->runWindow());
    }
};

QTEST_MAIN(TestSettlementsView)
#include "tst_settlements.moc"

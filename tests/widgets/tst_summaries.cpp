// The open and closed summaries offscreen, built by the workspace's view factory and hosted in the bottom panel of a
// window, against a scripted server: frames, rows, the live P&L following ticks, filters and footers, the empty
// pages, the periods, the export with its download card, a double-clicked row made the active client, and closing.

#include "admin/summaries/closedsummaryview.h"
#include "admin/summaries/opensummaryview.h"
#include "app/navigator/navigatorstore.h"
#include "app/table/kittablemodel.h"
#include "app/workspace/workspacenavigation.h"
#include "app/workspace/workspacewindows.h"
#include "core/brokerstore.h"
#include "core/directoryfetch.h"
#include "core/updatechecker.h"
#include "ui/kit/datatable.h"
#include "ui/kit/downloadcard.h"
#include "ui/kit/kitbutton.h"
#include "ui/kit/panelframe.h"
#include "ui/kit/refreshbutton.h"
#include "ui/kit/searchfield.h"
#include "ui/kit/theme.h"
#include "workspace/bottompanel.h"
#include "workspace/workspaceservices.h"
#include "workspace/workspaceviewfactory.h"

#include "bottomviewhost.h"
#include "fixedclock.h"
#include "scriptedrun.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// The rows differ in what they leave out: the third has no current price, and the short gives its
// size as netQuantity -130 instead of absQuantity. With no tick yet the total is (1540 - 1532.65)
// x 50 = 367.50 for RELIANCE plus (1004.5 - 1000.5) x 130 = 520 for HDFCBANK, while the unpriced
// option adds nothing: 887.50.
const char *kOpenRows = R"json([
    {"clientId":101,"clientUsername":"client1","symbol":"RELIANCE","instrumentToken":738561,"side":"LONG",
     "averagePrice":1532.65,"currentPrice":1540,"absQuantity":50,"productType":"NRML","openedAt":"2026-12-14T15:35:00"},
    {"clientId":112,"clientUsername":"client12","symbol":"HDFCBANK","instrumentToken":341249,"side":"SHORT",
     "averagePrice":1004.5,"currentPrice":1000.5,"netQuantity":-130,"productType":"NRML","openedAt":"2026-12-16T13:25:00"},
    {"clientId":131,"clientUsername":"श्रीनिवास","symbol":"NIFTY26DEC25900CE","instrumentToken":9001,"side":"LONG",
     "averagePrice":402.2,"absQuantity":150,"productType":"MIS","openedAt":"2026-12-17T10:20:00"}
])json";

// One win and one loss, taken from realizedPnL as sent: 2850 and -411 net 2439. Only the first row
// has a positionId.
const char *kClosedRows = R"json([
    {"clientId":101,"clientUsername":"client1","orderId":4401,"positionId":900,"symbol":"TATAMOTORS","exchange":"NSE",
     "side":"BUY","quantity":200,"entryPrice":690.65,"exitPrice":704.9,"realizedPnL":2850,"productType":"MIS",
     "openTime":"2026-12-09T09:20:00","closeTime":"2026-12-09T14:55:00","duration":"5h 35m"},
    {"clientId":102,"clientUsername":"client2","orderId":4402,"symbol":"HDFCBANK","exchange":"NSE","side":"SELL",
     "quantity":60,"entryPrice":1001.2,"exitPrice":994.35,"realizedPnL":-411,"productType":"MIS",
     "openTime":"2026-12-09T09:17:00","closeTime":"2026-12-09T09:47:00","duration":"30m 0s"}
])json";

/// With QUORVEX_SCREENSHOTS set to a folder, the window is saved there as a PNG for a look.
void shoot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVEX_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QCoreApplication::processEvents(); // the layout catches up with the last texts
    // The result of save() is not looked at: the folder has to exist, and if it does not, the
    // picture is missing but the test goes on.
    widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace

class TestSummariesView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRun<FixedClock>> f;
    BottomViewHost<FixedClock> m_host;
    // One folder path for the whole class. cleanup() removes the folder itself and not just its
    // files, so from the second test on the path does not exist until something creates it, and an
    // export has to do that.
    QTemporaryDir m_downloads;

    /// Signs in as staff with TRADING_READ and opens the tab in the bottom panel of a workspace-like window.
    QWidget *open(const QString &tabId)
    {
        // Without a sign-in there is no view. The null passes through the qobject_cast of
        // openSummary() and closedSummary() and ends in the test's QVERIFY.
        if (!f->signIn(QStringLiteral("ROLE_ADMIN"), 1, QStringLiteral("admin"), {QStringLiteral("TRADING_READ")}))
            return nullptr;
        return m_host.open(*f, tabId, 380, m_downloads.path());
    }
    OpenSummaryView *openSummary()
    {
        auto *view = qobject_cast<OpenSummaryView *>(open(QStringLiteral("open-summary")));
        if (!view)
            return nullptr;
        // Checks the model's signals and indexes on its own while the test runs and reports
        // breaches as QtTest failures. The view is its parent, so it goes when the view goes; it
        // is attached before the wait so that changes during the wait are checked too.
        new QAbstractItemModelTester(view->viewModel()->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     view);
        // A valid lastUpdate() serves as the sign that the rows have arrived. After ten seconds
        // without it the helper returns null, so the tests must check the pointer.
        return QTest::qWaitFor([view] { return view->viewModel()->lastUpdate().isValid(); }, 10000) ? view : nullptr;
    }
    ClosedSummaryView *closedSummary()
    {
        auto *view = qobject_cast<ClosedSummaryView *>(open(QStringLiteral("closed-summary")));
        if (!view)
            return nullptr;
        new QAbstractItemModelTester(view->viewModel()->table(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     view);
        return QTest::qWaitFor([view] { return !view->viewModel()->loading(); }, 10000) ? view : nullptr;
    }
    template <typename T>
    T *find(const QString &name) const
    {
        return m_host.window->findChild<T *>(name);
    }
    QString text(const char *name) const
    {
        auto *label = find<QLabel>(QLatin1String(name));
        // A missing label gives a text with its name in it, so the comparison fails and says which
        // label was not found, where a null pointer would crash the run.
        return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }
    static QStringList headers(const KitTableModel *table)
    {
        QStringList out;
        for (int c = 0; c < table->columnCount(); ++c)
            out.append(table->headerData(c, Qt::Horizontal).toString());
        return out;
    }
    void doubleClickRow(DataTable *table, int row)
    {
        // The row must be scrolled into view, because the click goes to a point in the viewport.
        // Item views receive their mouse events there, not on the table widget itself.
        const QRect r = table->visualRect(table->model()->index(row, 0));
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, r.center());
    }

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(*qApp);
        QVERIFY(m_downloads.isValid());
    }
    void init()
    {
        f = std::make_unique<ScriptedRun<FixedClock>>();
        // Several expected texts hang on this moment: the 15:40:12 of the open footer, the from
        // and to dates of the 7DAY request and the date in the exported file name.
        f->clock.at = QDateTime(QDate(2026, 12, 18), QTime(15, 40, 12));
        f->answer("/summary/open", kOpenRows);
        f->answer("/summary/closed", kClosedRows);
    }
    void cleanup()
    {
        // The hosted view works on what f provides, so the host closes before f is destroyed.
        m_host.close();
        f.reset();
        QDir(m_downloads.path()).removeRecursively();
    }

    void openSummaryFollowsTheTicks()
    {
        OpenSummaryView *view = openSummary();
        QVERIFY(view);
        QCOMPARE(view->panel()->title(), QStringLiteral("Exposure / Open Interest"));
        QCOMPARE(view->panel()->subtitle(), QStringLiteral("REAL-TIME CLIENT POSITION SUMMARY"));
        QVERIFY(view->panel()->maximizeButton()->isVisible());
        QCOMPARE(view->panel()->searchField()->placeholderText(), QStringLiteral("Filter Symbol/Client..."));
        QCOMPARE(find<RefreshButton>(QStringLiteral("openSummaryRefresh"))->toolTip(), QStringLiteral("Refresh"));
        const KitTableModel *table = view->viewModel()->table();
        QCOMPARE(headers(table),
                 (QStringList{"Client", "Symbol", "Side", "Qty", "Avg Price", "Bid", "Ask", "Live P&L", "Prd",
                              "Opened At"}));
        QCOMPARE(table->dataRowCount(), 3);
        QCOMPARE(table->index(2, OpenSummaryModel::ClientColumn).data().toString(), QStringLiteral("श्रीनिवास"));
        QCOMPARE(text("openSummaryCount"), QStringLiteral("3 Open"));
        QCOMPARE(text("openSummaryLong"), QStringLiteral("2 LONG"));
        QCOMPARE(text("openSummaryShort"), QStringLiteral("1 SHORT"));
        QCOMPARE(text("openSummaryMtm"), QStringLiteral("▲ +₹887.50"));
        QCOMPARE(text("openSummaryUpdated"), QStringLiteral("15:40:12"));
        QCOMPARE(text("openSummaryNote"), QStringLiteral("Exit Price = BID for LONG / ASK for SHORT"));
        shoot(m_host.window.get(), QStringLiteral("open-summary"));

        // HDFCBANK's ask jumps: the short loses, the total turns red.
        QVERIFY(f->quotes->ingest(QJsonObject{{"token", 341249}, {"ltp", 1030}, {"bid", 1029.9}, {"ask", 1030.1}}));
        // A short is closed at the ask: (1004.5 - 1030.1) x 130 = -3328. The bid would give -3302
        // and the last price -3315, so the figure shows which price was used.
        QCOMPARE(table->index(1, OpenSummaryModel::PnlColumn).data().toString(), QStringLiteral("-₹3,328.00"));
        // RELIANCE keeps its 367.50, so the total is 367.50 - 3328 = -2960.50.
        QCOMPARE(text("openSummaryMtm"), QStringLiteral("▼ -₹2,960.50"));

        // The filter hides rows, never the footer's figures.
        QTest::keyClicks(view->panel()->searchField(), QStringLiteral("RELI"));
        QTRY_COMPARE(table->dataRowCount(), 1);
        QCOMPARE(text("openSummaryCount"), QStringLiteral("3 Open"));
        QCOMPARE(text("openSummaryMtm"), QStringLiteral("▼ -₹2,960.50"));
        // keyClicks() types on after what is there, so the filter is now RELIzzz, which matches
        // none of the rows.
        QTest::keyClicks(view->panel()->searchField(), QStringLiteral("zzz"));
        QTRY_VERIFY(find<QWidget>(QStringLiteral("openSummaryEmptyPage"))->isVisible());
        QCOMPARE(text("openSummaryEmpty"), QStringLiteral("Empty Exposure"));
    }

    void aRowsClientBecomesTheActiveClient_data()
    {
        QTest::addColumn<QString>("tabId");
        QTest::newRow("open summary") << "open-summary";
        QTest::newRow("closed summary") << "closed-summary";
    }

    void aRowsClientBecomesTheActiveClient()
    {
        QFETCH(QString, tabId);
        // The two branches have different pointer types, so both are cast to QWidget for the
        // conditional to compile.
        QWidget *view = tabId == QLatin1String("open-summary") ? static_cast<QWidget *>(openSummary())
                                                               : static_cast<QWidget *>(closedSummary());
        QVERIFY(view);
        auto *table = view->findChild<DataTable *>();
        QTRY_VERIFY(table->model()->rowCount() >= 2);
        doubleClickRow(table, 1);
        QVERIFY(m_host.navigator->selectedNode());
        const bool open = tabId == QLatin1String("open-summary");
        // Index 1 is the second row: client 112 in the open data, 102 in the closed data. The node
        // id has the client- prefix, the label joins the number with the name in capitals, and the
        // store holds the bare number.
        QCOMPARE(m_host.navigator->selectedNode()->id,
                 open ? QStringLiteral("client-112") : QStringLiteral("client-102"));
        QCOMPARE(m_host.navigator->selectedNode()->label,
                 open ? QStringLiteral("112: CLIENT12") : QStringLiteral("102: CLIENT2"));
        QCOMPARE(f->store->selectedClientId(), open ? QStringLiteral("112") : QStringLiteral("102"));
    }

    void closedSummaryPeriodsFiltersAndTotals()
    {
        ClosedSummaryView *view = closedSummary();
        QVERIFY(view);
        QCOMPARE(view->panel()->title(), QStringLiteral("Account History / Closed Trades"));
        QCOMPARE(view->panel()->subtitle(), QStringLiteral("TRADE SUMMARY: TODAY"));
        QCOMPARE(view->panel()->searchField()->placeholderText(), QStringLiteral("Filter Symbol/ID..."));
        QCOMPARE(headers(view->viewModel()->table()),
                 (QStringList{"Client", "Order / Pos ID", "Symbol", "Side", "Qty", "Entry", "Exit", "Realized P&L",
                              "Prd", "Close Time", "Dur"}));
        QStringList periods;
        // The codes build the object names and are not always the captions: 7DAY is shown as 7D.
        for (const char *code : {"TODAY", "YDAY", "7DAY", "30DAY"}) {
            auto *b = find<QPushButton>(QStringLiteral("closedSummaryPeriod") + QLatin1String(code));
            QVERIFY(b);
            periods.append(b->text());
        }
        QCOMPARE(periods, (QStringList{"Today", "YDAY", "7D", "30D"}));
        QVERIFY(find<QPushButton>(QStringLiteral("closedSummaryPeriodTODAY"))->isChecked());
        QCOMPARE(text("closedSummaryCount"), QStringLiteral("Closed Trades: 2"));
        QCOMPARE(text("closedSummaryWins"), QStringLiteral("1W"));
        QCOMPARE(text("closedSummaryLosses"), QStringLiteral("1L"));
        // 2850 - 411 = 2439. The loss figure is shown as a plain amount, without its minus sign.
        QCOMPARE(text("closedSummaryNet"), QStringLiteral("+₹2,439.00"));
        QCOMPARE(text("closedSummaryProfit"), QStringLiteral("PROFIT: ₹2,850.00"));
        QCOMPARE(text("closedSummaryLoss"), QStringLiteral("LOSS: ₹411.00"));
        QCOMPARE(text("closedSummaryHint"), QStringLiteral("Double-click to select client"));

        QTest::mouseClick(find<QPushButton>(QStringLiteral("closedSummaryPeriod7DAY")), Qt::LeftButton);
        // The first request was made when the view opened, so the click has to bring the count to
        // two.
        QTRY_COMPARE(f->requestsTo("/summary/closed").size(), 2);
        const QUrlQuery query(QString::fromUtf8(f->requestsTo("/summary/closed").last().query()));
        // Both ends are included: 12 to 18 December is seven days with today as the last, so from
        // is today minus six.
        QCOMPARE(query.queryItemValue(QStringLiteral("from")), QStringLiteral("2026-12-12"));
        QCOMPARE(query.queryItemValue(QStringLiteral("to")), QStringLiteral("2026-12-18"));
        QTRY_COMPARE(view->panel()->subtitle(), QStringLiteral("TRADE SUMMARY: 7D"));

        auto *filters = find<KitButton>(QStringLiteral("closedSummaryFiltersButton"));
        QCOMPARE(filters->text(), QStringLiteral("Filters"));
        QVERIFY(!find<QWidget>(QStringLiteral("closedSummaryFilterBar"))->isVisible());
        QTest::mouseClick(filters, Qt::LeftButton);
        QVERIFY(find<QWidget>(QStringLiteral("closedSummaryFilterBar"))->isVisible());
        auto *clients = find<QComboBox>(QStringLiteral("closedSummaryClient"));
        QCOMPARE(clients->count(), 3);
        QCOMPARE(clients->itemText(0), QStringLiteral("All Clients"));
        QVERIFY(!find<QPushButton>(QStringLiteral("closedSummaryClearFilters"))->isVisible());
        QTest::mouseClick(find<QPushButton>(QStringLiteral("closedSummaryRangeLOSS")), Qt::LeftButton);
        QCOMPARE(filters->text(), QStringLiteral("Active Filters"));
        QCOMPARE(filters->variant(), KitButton::Variant::Primary);
        QVERIFY(find<QLabel>(QStringLiteral("closedSummaryMultiFilter"))->isVisible());
        // Here the footer counts what the filter leaves, unlike the open summary, whose footer
        // keeps the figures of the whole list. The change is there as soon as the click returns,
        // so nothing waits.
        QCOMPARE(text("closedSummaryCount"), QStringLiteral("Closed Trades: 1"));
        QCOMPARE(text("closedSummaryNet"), QStringLiteral("-₹411.00"));
        shoot(m_host.window.get(), QStringLiteral("closed-summary-filtered"));

        // The range is still LOSS. The text tata would match TATAMOTORS, but that is the winning
        // trade, so the two filters together leave nothing and the export has no rows to write.
        QTest::keyClicks(view->panel()->searchField(), QStringLiteral("tata"));
        QTRY_VERIFY(find<QWidget>(QStringLiteral("closedSummaryEmptyPage"))->isVisible());
        QCOMPARE(text("closedSummaryEmptyTitle"), QStringLiteral("No Results"));
        QCOMPARE(text("closedSummaryEmptyText"), QStringLiteral("Try adjusting your filters or date range"));
        QVERIFY(!find<KitButton>(QStringLiteral("closedSummaryExport"))->isEnabled());

        // One click resets the search text as well as the range, and the count returns to both
        // trades.
        QTest::mouseClick(find<QPushButton>(QStringLiteral("closedSummaryClearFilters")), Qt::LeftButton);
        QCOMPARE(view->panel()->searchText(), QString());
        QCOMPARE(filters->text(), QStringLiteral("Filters"));
        QVERIFY(find<QPushButton>(QStringLiteral("closedSummaryRangeALL"))->isChecked());
        QCOMPARE(text("closedSummaryCount"), QStringLiteral("Closed Trades: 2"));
    }

    void exportSavesTheFilteredRows()
    {
        ClosedSummaryView *view = closedSummary();
        QVERIFY(view);
        // Leaves the TATAMOTORS trade alone, since the other one lost.
        view->viewModel()->setRange(ClosedSummaryModel::Range::Profit);
        QTest::mouseClick(find<KitButton>(QStringLiteral("closedSummaryExport")), Qt::LeftButton);
        QTRY_VERIFY(view->downloadCard()->isShown());
        QCOMPARE(view->downloadCard()->fileName(), QStringLiteral("closed_summary_2026-12-18.csv"));
        QFile file(m_downloads.filePath(QStringLiteral("closed_summary_2026-12-18.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // A header and one row. The text has no final line feed, which would show up as an empty
        // third entry.
        QCOMPARE(lines.size(), 2);
        // Numbers are written as they came, 704.9 and 2850, without the currency sign and
        // separators of the footer.
        QCOMPARE(lines.at(1),
                 QByteArray("client1,101,4401,TATAMOTORS,BUY,200,690.65,704.9,2850,NSE,2026-12-09T09:20:00,"
                            "2026-12-09T14:55:00,5h 35m"));
        shoot(m_host.window.get(), QStringLiteral("closed-summary-export"));
        // A second export never overwrites the first.
        QVERIFY(view->exportCsv());
        QCOMPARE(view->downloadCard()->fileName(), QStringLiteral("closed_summary_2026-12-18 (1).csv"));
    }

    void closingLetsGoOfTheTicks()
    {
        OpenSummaryView *view = openSummary();
        QVERIFY(view);
        // The open model holds the instruments of its rows. RELIANCE is in one row, so there is
        // one holder, and the count must be back at zero once the model is gone.
        QCOMPARE(f->quotes->holders(738561), 1);
        // A QPointer, because the model dies with the tab: it becomes null then, where a plain
        // pointer would dangle.
        QPointer<OpenSummaryModel> model = view->viewModel();
        // Scripts a slow answer, so that the load() below is still waiting for it when the tab
        // closes.
        f->answer("/summary/open", kOpenRows, 200, 300);
        model->load();
        m_host.panel->setView(nullptr); // the tab closes
        QTRY_VERIFY(model.isNull());
        QCOMPARE(f->quotes->holders(738561), 0);
        // A tick for the released instrument must still be taken in, with the model no longer
        // there to receive it.
        QVERIFY(f->quotes->ingest(QJsonObject{{"token", 738561}, {"bid", 1}}));
        QTest::qWait(400); // the late answer finds no view
    }
};

QTEST_MAIN(TestSummariesView)
#include "tst_summaries.moc"

// "Export to CSV…" on tables hosted as the workspace hosts them: a right-click on a row, the entry chosen, the rows
// as shown written to the Downloads folder without overwriting, and the download card.

#include "app/positions/positionsmodel.h"
#include "trading/orders/ordersview.h"
#include "trading/positions/positionsview.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/downloadcard.h"
#include "ui/kit/tableexportentry.h"
#include "ui/kit/theme.h"

#include "bottomviewhost.h"
#include "tst_positionsfixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

namespace {

// RELIANCE and RELCAP contain REL and TCS does not, so the filter in positionsAsShown() leaves two
// of the three.
const char *kThree = R"([
  {"id":1,"symbol":"RELIANCE","instrumentToken":11,"exchange":"NSE","productType":"NRML","netQuantity":10,"averagePrice":100},
  {"id":2,"symbol":"TCS","instrumentToken":12,"exchange":"NSE","productType":"MIS","netQuantity":-5,"averagePrice":200},
  {"id":3,"symbol":"RELCAP","instrumentToken":13,"exchange":"NSE","productType":"NRML","netQuantity":4,"averagePrice":50}
])";

const char *kOrders = R"json([
  {"id":41,"orderId":"41","symbol":"HDFCBANK","instrumentToken":21,"side":"BUY","type":"LIMIT","productType":"NRML",
   "quantity":40,"price":981.65,"status":"OPEN","createdAt":"2026-03-10T09:40:00"},
  {"id":42,"orderId":"42","symbol":"=SUM(A1)","instrumentToken":22,"side":"SELL","type":"LIMIT","productType":"MIS",
   "quantity":5,"price":1475.45,"status":"OPEN","createdAt":"2026-03-10T11:00:00"}
])json";

QStringList labelsOf(const ContextMenu *menu)
{
    // Separators come out as a dash, so a test can check their place in the menu along with the
    // labels.
    QStringList out;
    for (const ContextMenuEntry &e : menu->shownEntries())
        out.append(e.separator ? QStringLiteral("—") : e.label);
    return out;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives a marker and not an empty array, so a failed comparison
    // tells a missing export from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestTableExport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TradingFixture> f;
    BottomViewHost<FixedClock> m_host;
    std::unique_ptr<QTemporaryDir> m_downloads;

    void rightClickRow(DataTable *table, int row)
    {
        // visualRect() follows moved columns, so the point lies on the row wherever the header has
        // put column 1. The event goes to the viewport, whose coordinates it uses, and is handled
        // before sendEvent() returns, so the menu can be checked right away.
        const QPoint p = table->visualRect(table->model()->index(row, 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, p, table->viewport()->mapToGlobal(p));
        QApplication::sendEvent(table->viewport(), &event);
    }
    void choose(ContextMenu *menu, const QString &label)
    {
        const int at = menu->indexOfLabel(label);
        // A failed QVERIFY here leaves only this helper: the test is marked as failed, but its
        // next lines still run.
        QVERIFY(at >= 0);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->entryRect(at).center());
    }
    QString downloaded(const QString &name) const { return m_downloads->filePath(name); }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        f = std::make_unique<TradingFixture>();
        m_downloads = std::make_unique<QTemporaryDir>();
        QVERIFY(m_downloads->isValid());
    }

    void cleanup()
    {
        // The hosted view uses the fixture and was given the download folder, so it goes before
        // both.
        m_host.close();
        f.reset();
        m_downloads.reset();
    }

    void positionsAsShown()
    {
        QVERIFY(f->clientWithPositions(kThree));
        // The export shows which number goes where: the current price is the first, 104.35, but
        // the P&L of a long uses the second, (104.3 - 100) x 10 = 43.00. RELCAP likewise gives
        // (49.15 - 50) x 4 = -3.40. Net value is quantity times average price, 10 x 100 = 1000.
        f->quote(11, 104.35, 104.3, 104.4);
        f->quote(12, 193.1, 193.05, 193.15);
        f->quote(13, 49.2, 49.15, 49.25);
        auto *view =
            qobject_cast<PositionsView *>(m_host.open(*f, QStringLiteral("positions"), 360, m_downloads->path()));
        QVERIFY(view);
        view->viewModel()->setFilter(QStringLiteral("REL"));
        QHeaderView *header = view->table()->horizontalHeader();
        header->setSectionHidden(PositionsModel::ProductColumn, true);
        // moveSection() takes visual positions, so the logical column is translated first.
        // Position 0 stays with a column that is not exported, which is why P&L comes first in the
        // file.
        header->moveSection(header->visualIndex(PositionsModel::PnlColumn), 1);

        rightClickRow(view->table(), 1);
        QVERIFY(view->contextMenu() && view->contextMenu()->isOpen());
        // Only the tail of the menu is compared, whatever entries the view puts before it.
        QCOMPARE(labelsOf(view->contextMenu()).mid(labelsOf(view->contextMenu()).size() - 2),
                 (QStringList{QStringLiteral("—"), QStringLiteral("Export to CSV…")}));
        choose(view->contextMenu(), TableExportEntry::label());

        // Filtered to two rows, P&L moved first, PRD hidden; the tick boxes and the totals row are no data.
        const QByteArray expected =
            "\xEF\xBB\xBF"
            "\"P&L\",\"SCRIPT\",\"SIDE\",\"NET QTY\",\"AVG PRICE\",\"CUR PRICE\",\"NET VALUE\"\n"
            "43.00,\"RELIANCE\",\"Buy\",10.00,100.00,104.35,1000.00\n"
            "-3.40,\"RELCAP\",\"Buy\",4.00,50.00,49.20,200.00\n";
        // The bytes EF BB BF are the UTF-8 byte order mark. Texts are quoted and numbers are not,
        // and the columns follow their order on screen.
        QCOMPARE(contentOf(downloaded(QStringLiteral("Positions_2026-03-10.csv"))), expected);
        auto *card = view->findChild<DownloadCard *>(QStringLiteral("tableExportCard"));
        QVERIFY(card && card->isVisible());
        QCOMPARE(card->fileName(), QStringLiteral("Positions_2026-03-10.csv"));

        // A second export leaves the first file as it is.
        rightClickRow(view->table(), 0);
        choose(view->contextMenu(), TableExportEntry::label());
        QCOMPARE(contentOf(downloaded(QStringLiteral("Positions_2026-03-10 (1).csv"))), expected);
        // card is the widget found after the first export, so the second export must reuse it and
        // not add another.
        QCOMPARE(card->fileName(), QStringLiteral("Positions_2026-03-10 (1).csv"));
    }

    void tableWithoutAMenuOfItsOwn_data()
    {
        QTest::addColumn<QByteArray>("orders");
        // Tells whether the export should be on offer: a table with no rows opens no menu.
        QTest::addColumn<bool>("offered");
        QTest::newRow("two orders") << QByteArray(kOrders) << true;
        QTest::newRow("no order") << QByteArray("[]") << false;
    }
    void tableWithoutAMenuOfItsOwn()
    {
        QFETCH(QByteArray, orders);
        QFETCH(bool, offered);
        QVERIFY(f->clientWithPositions("[]", orders.constData()));
        auto *view = qobject_cast<OrdersView *>(m_host.open(*f, QStringLiteral("orders"), 360, m_downloads->path()));
        QVERIFY(view);
        DataTable *table = view->table();
        TableExportEntry *entry = TableExportEntry::of(table);
        QVERIFY(entry);
        // The title is the first part of the file name: Orders gives Orders_2026-03-10.csv.
        QCOMPARE(entry->title(), QStringLiteral("Orders"));

        if (offered)
            QTRY_COMPARE(table->model()->rowCount(), 2);
        // Below the rows as on a row: the orders view opens no menu, the table's own offers the export alone.
        const QPoint below(40, table->viewport()->height() - 4);
        QContextMenuEvent event(QContextMenuEvent::Mouse, below, table->viewport()->mapToGlobal(below));
        QApplication::sendEvent(table->viewport(), &event);
        // menu() is tested first because it may be null when no menu has been opened.
        QCOMPARE(entry->menu() && entry->menu()->isOpen(), offered);
        if (!offered)
            return;
        QCOMPARE(labelsOf(entry->menu()), QStringList{TableExportEntry::label()});
        choose(entry->menu(), TableExportEntry::label());
        const QList<QByteArray> lines = contentOf(downloaded(QStringLiteral("Orders_2026-03-10.csv"))).split('\n');
        QCOMPARE(lines.size(), 4); // the header, two orders, the final line feed
        QVERIFY(lines.at(0).startsWith("\xEF\xBB\xBF\""));
        QVERIFY(lines.join('\n').contains("\"'=SUM(A1)\"")); // a formula-like symbol stays text
        QVERIFY(lines.join('\n').contains(",981.650,"));     // the price with the three decimals it shows
    }
};

QTEST_MAIN(TestTableExport)
#include "tst_tableexport.moc"

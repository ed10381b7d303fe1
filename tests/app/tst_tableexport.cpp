/*
 * Checks the CSV bytes that TableExport builds from an item model and the file names under which
 * DownloadsFolder saves them. The table tests pass a model, a list of row indexes and a list of
 * columns to TableExport::csv, then compare the whole result, so quoting, number format, row order
 * and column order are checked together. positionsTable supplies the data for two of them, and
 * ShownRows adds filtering and sorting on top. The other tests check number text and file naming.
 */
#include "app/export/downloadsfolder.h"
#include "app/export/tableexport.h"
#include "app/table/kittablemodel.h"

#include <QAbstractItemModelTester>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// The values serve as column indexes, so their order must match the setColumns list in
// positionsTable.
enum Column { Client, Symbol, Qty, Price, Opened, Actions };

/// A positions-like table: a name, a symbol, a quantity and a price (figures with their numbers), a date as text, a
/// column of action buttons without a heading, and a totals footer.
KitTableModel *positionsTable(QObject *parent)
{
    auto *model = new KitTableModel(parent);
    model->setColumns({{QStringLiteral("client"), QStringLiteral("Client")},
                       {QStringLiteral("symbol"), QStringLiteral("Symbol")},
                       {QStringLiteral("qty"), QStringLiteral("Net Qty"), Qt::AlignRight},
                       {QStringLiteral("price"), QStringLiteral("Avg Price"), Qt::AlignRight},
                       {QStringLiteral("opened"), QStringLiteral("Opened")},
                       {QStringLiteral("actions"), QString()}});
    // Each figure carries its display text and its raw number separately. The price text is
    // rounded to two decimals, so 3999.999 is shown as 4000.00 while the cell still holds
    // 3999.999.
    auto row = [](const QString &id, const QString &client, const QString &symbol, const QString &sub, double qty,
                  double price, const QString &opened) {
        KitRow r;
        r.id = id;
        KitCell symbolCell(symbol);
        symbolCell.subText = sub;
        r.cells = {KitCell(client), symbolCell, KitCell::number(QString::number(qty), qty),
                   KitCell::pnl(QStringLiteral("\u20B9") + QString::number(price, 'f', 2), price), KitCell(opened)};
        return r;
    };
    model->setRows({
        row(QStringLiteral("1"), QStringLiteral("Ravi"), QStringLiteral("NIFTY 25 DEC FUT"),
            QStringLiteral("NIFTY25DECFUT"), 50, 1234.5, QStringLiteral("01-Dec-2025, 09:15")),
        row(QStringLiteral("2"), QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("SBIN"), QString(), -10, -0.004,
            QStringLiteral("02-Dec-2025, 10:00")),
        row(QStringLiteral("3"), QStringLiteral("\u0930\u0935\u093F \u0936\u0930\u094D\u092E\u093E"),
            QStringLiteral("TCS"), QString(), 5, 3999.999, QStringLiteral("03-Dec-2025, 11:30")),
        row(QStringLiteral("4"), QStringLiteral("Hidden by the filter"), QStringLiteral("INFY"), QString(), 1, 1,
            QString()),
    });
    // The footer belongs to the model but not to its rows: the expected CSV of the proxy test has
    // no totals line.
    KitRow footer;
    footer.cells = {KitCell(QStringLiteral("Total Positions")), KitCell(), KitCell::number(QStringLiteral("46"), 46)};
    model->setFooterRow(footer);
    return model;
}

/// Drops the rows whose client holds "Hidden"; sorts by the quantity's number.
class ShownRows : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        return !sourceModel()->index(row, Client, parent).data().toString().contains(QLatin1String("Hidden"));
    }
};

} // namespace

class TestTableExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filteredResortedTableWithHiddenAndMovedColumns()
    {
        KitTableModel *source = positionsTable(this);
        ShownRows proxy;
        proxy.setSourceModel(source);
        proxy.setSortRole(KitTableModel::ValueRole);
        // Ascending by number gives -10, 5, 50, so the rows come out as 2, 3, 1; row 4 is filtered
        // out.
        proxy.sort(Qty, Qt::AscendingOrder);
        QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // The view hides Symbol and shows Avg Price first; the buttons' column is no data.
        const QByteArray csv =
            TableExport::csv(proxy, TableExport::rowsOf(proxy), {Price, Client, Qty, Opened, Actions});
        // Text that starts with = gets a leading apostrophe and its inner quotes are doubled,
        // while the number -10 stays bare. The price -0.004 rounds to 0.00 without a minus sign.
        // Actions was asked for but has no heading, so it is missing from every line.
        const QByteArray expected = kBom +
            "\"Avg Price\",\"Client\",\"Net Qty\",\"Opened\"\n"
            "0.00,\"'=HYPERLINK(\"\"x\"\")\",-10,\"02-Dec-2025, 10:00\"\n"
            "4000.00,\"\u0930\u0935\u093F \u0936\u0930\u094D\u092E\u093E\",5,\"03-Dec-2025, 11:30\"\n"
            "1234.50,\"Ravi\",50,\"01-Dec-2025, 09:15\"\n";
        QCOMPARE(csv, expected);
    }

    void secondLineStaysInItsCell()
    {
        KitTableModel *source = positionsTable(this);
        const QByteArray csv = TableExport::csv(*source, {source->index(0, 0)}, {Symbol});
        // The line break between text and subtext sits inside the quotes, so a CSV reader still
        // sees one record.
        QCOMPARE(csv, kBom + "\"Symbol\"\n\"NIFTY 25 DEC FUT\nNIFTY25DECFUT\"\n");
    }

    void detailLineAcrossTheRow()
    {
        KitTableModel model;
        model.setColumns({{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")}});
        KitRow row;
        row.id = QStringLiteral("r");
        row.cells = {KitCell::number(QStringLiteral("7"), 7), KitCell(QStringLiteral("x"))};
        KitRow detail;
        detail.spanText = QStringLiteral("+ note across the row");
        row.subRows = {detail};
        model.setRows({row});
        // rowsOf lists the detail row after its parent. Its span text lands in the first exported
        // column, here B, and the remaining column is filled with an empty quoted field to keep
        // the width equal.
        const QByteArray csv = TableExport::csv(model, TableExport::rowsOf(model), {1, 0});
        QCOMPARE(csv, kBom + "\"B\",\"A\"\n\"x\",7\n\"'+ note across the row\",\"\"\n");
    }

    void modelWithoutKitRoles()
    {
        // A tree of labels under a hidden header (the navigator's kind): no heading line, text cells only.
        QStandardItemModel model;
        auto *dealer = new QStandardItem(QStringLiteral("Dealer A"));
        dealer->appendRow(new QStandardItem(QStringLiteral("-5 client")));
        model.appendRow(dealer);
        const QModelIndex top = model.index(0, 0);
        // The last argument, false, leaves out the heading line. "-5 client" is text, so it gets
        // the apostrophe that a numeric cell such as -10 does not.
        const QByteArray csv = TableExport::csv(model, {top, model.index(0, 0, top)}, {0}, false);
        QCOMPARE(csv, kBom + "\"Dealer A\"\n\"'-5 client\"\n");
    }

    void numberText_data()
    {
        // The digits come from value; shown only decides how many decimals are written, so
        // currency signs, grouping and a plus sign disappear.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rupees") << 1234.5 << "\u20B91,234.50"
                                << "1234.50";
        QTest::newRow("signed loss") << -12.345 << "-12.35"
                                     << "-12.35";
        QTest::newRow("signed gain") << 0.0 << "+\u20B90.00"
                                     << "0.00";
        QTest::newRow("indian grouping, whole") << 1234567.0 << "12,34,567"
                                                << "1234567";
        QTest::newRow("three decimals") << 1250.125 << "1,250.125"
                                        << "1250.125";
        QTest::newRow("text without a point") << 3.0 << "3 lots"
                                              << "3";
        // The double nearest to 2.675 lies slightly below it, so plain two-decimal formatting
        // would give 2.67; the export must agree with the 2.68 on screen.
        QTest::newRow("rounds as shown") << 2.675 << "2.68"
                                         << "2.68";
    }
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(TableExport::numberText(value, shown), expected);
    }

    void savedBesideAnEarlierExport()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Outer spaces are dropped, the inner run of two becomes one underscore, and the date is
        // appended in ISO form.
        const QString name = TableExport::fileName(QStringLiteral(" Open  Summary "), QDate(2026, 12, 18));
        QCOMPARE(name, QStringLiteral("Open_Summary_2026-12-18.csv"));
        const DownloadsFolder folder(dir.path());
        QVERIFY(folder.save(name, "first").ok);
        // Saving under a taken name succeeds and puts a counter before the extension instead of
        // reusing the name.
        const SavedFile second = folder.save(name, "second");
        QVERIFY(second.ok);
        QCOMPARE(second.fileName, QStringLiteral("Open_Summary_2026-12-18 (1).csv"));
    }
};

QTEST_GUILESS_MAIN(TestTableExport)
#include "tst_tableexport.moc"

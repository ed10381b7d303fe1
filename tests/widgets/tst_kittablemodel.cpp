/*
 * Checks which cells KitTableModel reports as changed, when it resets instead, how rows are
 * identified, and how sub-rows and a footer share the flat row numbering. Static helpers build
 * five-column rows with predictable text and turn recorded dataChanged signals into comparable
 * ranges. Spies are created after the model is filled, so they record only the step under test.
 * QAbstractItemModelTester is attached in all tests but the identity one and fails the test if the
 * model breaks Qt's item model rules.
 */
#include "app/table/kittablemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using Range = QPair<QPoint, QPoint>; // (row, first column) .. (row, last column)

class TstKitTableModel : public QObject
{
    Q_OBJECT

private:
    // Keys are lower case and titles upper case, so a lookup by key ("c") and a header text ("A")
    // can't be mistaken for each other.
    static QList<KitColumn> columns()
    {
        QList<KitColumn> cols;
        for (const char *k : {"a", "b", "c", "d", "e"})
            cols.append({QString::fromLatin1(k), QString::fromLatin1(k).toUpper(), Qt::AlignRight, 80});
        return cols;
    }
    // Cell text is base + column, so base 10 gives "10" to "14" and a value read back shows which
    // row and column it came from.
    static KitRow row(const QString &id, int base)
    {
        KitRow r;
        r.id = id;
        for (int c = 0; c < 5; ++c)
            r.cells.append(KitCell(QString::number(base + c)));
        return r;
    }
    // The first two arguments of dataChanged are the top left and bottom right index. Each corner
    // becomes a QPoint with the row in x and the column in y, so QPoint(1, 3) is row 1, column 3.
    static QList<Range> ranges(const QSignalSpy &spy)
    {
        QList<Range> out;
        for (const QList<QVariant> &args : spy) {
            const auto tl = args[0].value<QModelIndex>();
            const auto br = args[1].value<QModelIndex>();
            out.append({QPoint(tl.row(), tl.column()), QPoint(br.row(), br.column())});
        }
        return out;
    }

private Q_SLOTS:
    // The ranges are for row 1, the one the test edits. Adjacent changed columns share one range
    // (1 to 2), separate ones get a signal each (0 and 4), and a style change covers the row from
    // 0 to 4 though no cell differs.
    void changedCellsOnly_data()
    {
        QTest::addColumn<QList<int>>("changedColumns");
        QTest::addColumn<bool>("restyle");
        QTest::addColumn<QList<Range>>("expected");
        QTest::newRow("nothing") << QList<int>{} << false << QList<Range>{};
        QTest::newRow("one cell") << QList<int>{3} << false << QList<Range>{{QPoint(1, 3), QPoint(1, 3)}};
        QTest::newRow("two neighbours") << QList<int>{1, 2} << false << QList<Range>{{QPoint(1, 1), QPoint(1, 2)}};
        QTest::newRow("two apart") << QList<int>{0, 4} << false
                                   << QList<Range>{{QPoint(1, 0), QPoint(1, 0)}, {QPoint(1, 4), QPoint(1, 4)}};
        QTest::newRow("row style") << QList<int>{} << true << QList<Range>{{QPoint(1, 0), QPoint(1, 4)}};
    }
    void changedCellsOnly()
    {
        QFETCH(QList<int>, changedColumns);
        QFETCH(bool, restyle);
        QFETCH(QList<Range>, expected);
        KitTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setColumns(columns());
        QList<KitRow> rows = {row(QStringLiteral("x"), 0), row(QStringLiteral("y"), 10), row(QStringLiteral("z"), 20)};
        model.setRows(rows);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        for (int c : changedColumns)
            rows[1].cells[c] = KitCell(QStringLiteral("new"), KitTone::Loss);
        if (restyle)
            rows[1].style = KitRowStyle::Selected;
        // The ids and their order are the same as in the first call, so the model must compare
        // cells in place and not reset, which would cost views their selection and scroll
        // position.
        model.setRows(rows);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(ranges(changed), expected);

        // the same through updateRow / updateCell
        changed.clear();
        // Row "z" was not edited above, so its cells still equal the model's and the columns
        // replaced here are the only difference.
        QList<KitCell> cells = rows[2].cells;
        for (int c : changedColumns)
            cells[c] = KitCell(QStringLiteral("upd"));
        QCOMPARE(model.updateRow(QStringLiteral("z"), cells), !changedColumns.isEmpty());
        // Only the number of signals is compared, because the expected ranges name row 1 and "z"
        // is row 2. In the restyle case the cells passed are unchanged, so updateRow emits nothing
        // although expected holds one range.
        QCOMPARE(changed.count(), restyle ? 0 : expected.size());
        // With no changed columns, value(0, 0) falls back to column 0, where "z" still has its
        // base text "20".
        QCOMPARE(model.index(2, changedColumns.value(0, 0)).data().toString(),
                 changedColumns.isEmpty() ? QStringLiteral("20") : QStringLiteral("upd"));
    }

    void updateCellEmitsOneCell()
    {
        KitTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setColumns(columns());
        model.setRows({row(QStringLiteral("x"), 0), row(QStringLiteral("y"), 10)});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.updateCell(QStringLiteral("y"), QStringLiteral("c"), KitCell(QStringLiteral("99"))));
        // Writing an equal value returns false and emits nothing, as do an unknown id and an
        // unknown column key below. The spy must therefore hold the first call's range alone.
        QVERIFY(!model.updateCell(QStringLiteral("y"), QStringLiteral("c"), KitCell(QStringLiteral("99"))));
        QVERIFY(!model.updateCell(QStringLiteral("nope"), 1, KitCell(QStringLiteral("1"))));
        QVERIFY(!model.updateCell(QStringLiteral("y"), QStringLiteral("nokey"), KitCell(QStringLiteral("1"))));
        QCOMPARE(ranges(changed), (QList<Range>{{QPoint(1, 2), QPoint(1, 2)}}));
        QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("99"));
    }

    void otherIdsReset()
    {
        KitTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setColumns(columns());
        model.setRows({row(QStringLiteral("x"), 0), row(QStringLiteral("y"), 10)});
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // The same two ids in another order can't be updated in place, so the model resets and
        // rowOf follows the new order.
        model.setRows({row(QStringLiteral("y"), 10), row(QStringLiteral("x"), 0)});
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowOf(QStringLiteral("y")), 0);
        QCOMPARE(model.rowOf(QStringLiteral("x")), 1);
    }

    void identityIsIndexWithoutId()
    {
        KitTableModel model;
        model.setColumns(columns());
        KitRow a = row(QString(), 0);
        a.subRows = {row(QString(), 100)};
        // A row without an id is named by its position among the top-level rows, and a sub-row by
        // parent and child position. The second top-level row is therefore "1" although it is row
        // 2 in the flat numbering, where "0/0" takes row 1.
        model.setRows({a, row(QString(), 10), row(QStringLiteral("named"), 20)});
        QCOMPARE(model.rowId(0), QStringLiteral("0"));
        QCOMPARE(model.rowId(1), QStringLiteral("0/0"));
        QCOMPARE(model.rowId(2), QStringLiteral("1"));
        QCOMPARE(model.rowId(3), QStringLiteral("named"));
        QCOMPARE(model.index(1, 0).data(KitTableModel::IdRole).toString(), QStringLiteral("0/0"));
    }

    void subRowsAndFooter()
    {
        KitTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setColumns(columns());
        KitRow total = row(QStringLiteral("total"), 1000);
        model.setFooterRow(total);
        QCOMPARE(model.rowCount(), 0); // no footer without rows

        KitRow a = row(QStringLiteral("a"), 0);
        // This row has spanText and no cells; the model returns that text as column 0's data.
        KitRow detail;
        detail.spanText = QStringLiteral("details of a");
        a.subRows = {detail};
        model.appendRow(a);
        model.appendRow(row(QStringLiteral("b"), 10));
        QCOMPARE(model.rowCount(), 4); // a, a's detail, b, footer
        QCOMPARE(model.rowKind(1), KitTableModel::RowKind::SubRow);
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("details of a"));
        QCOMPARE(model.rowKind(3), KitTableModel::RowKind::Footer);
        QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("1000"));
        QVERIFY(model.index(3, 0).data(KitTableModel::BoldRole).toBool());
        QVERIFY(!(model.flags(model.index(3, 0)) & Qt::ItemIsSelectable));

        // Now a is 0, its detail 1, b 2, b1 3, b2 4 and the footer 5.
        model.setSubRows(QStringLiteral("b"), {row(QStringLiteral("b1"), 50), row(QStringLiteral("b2"), 60)});
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.rowOf(QStringLiteral("b2")), 4);
        // An empty list removes a's detail, so b moves up from row 2 to 1.
        model.setSubRows(QStringLiteral("a"), {});
        QCOMPARE(model.rowOf(QStringLiteral("b")), 1);

        model.insertRow(0, row(QStringLiteral("first"), 5));
        QCOMPARE(model.rowOf(QStringLiteral("first")), 0);
        QVERIFY(model.removeRowById(QStringLiteral("b"))); // takes its sub-rows along
        QCOMPARE(model.rowOf(QStringLiteral("b1")), -1);
        QCOMPARE(model.rowCount(), 3); // first, a, footer
        QVERIFY(!model.removeRowById(QStringLiteral("b")));

        QVERIFY(model.removeRowById(QStringLiteral("first")));
        QVERIFY(model.removeRowById(QStringLiteral("a")));
        // Removing the last row hides the footer as well, but the model keeps it: the next append
        // gives two rows without another setFooterRow.
        QCOMPARE(model.rowCount(), 0);
        model.appendRow(row(QStringLiteral("again"), 0));
        QCOMPARE(model.rowCount(), 2);
        model.clearFooterRow();
        QCOMPARE(model.rowCount(), 1);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }

    void flashAndStyleRoles()
    {
        KitTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setColumns(columns());
        model.setRows({row(QStringLiteral("x"), 0)});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setRowFlash(QStringLiteral("x"), 1);
        // Repeating the same flash value emits nothing, which is why one change is counted for two
        // calls. The value is set for the row and can be read from a cell in it, here column 2.
        model.setRowFlash(QStringLiteral("x"), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.index(0, 2).data(KitTableModel::FlashRole).toInt(), 1);
        model.setRowStyle(QStringLiteral("x"), KitRowStyle::Selected);
        QCOMPARE(KitRowStyle(model.index(0, 0).data(KitTableModel::RowStyleRole).toInt()), KitRowStyle::Selected);
        // The columns ask for AlignRight alone; the model adds the vertical centring.
        QCOMPARE(Qt::Alignment(model.index(0, 0).data(Qt::TextAlignmentRole).toInt()),
                 Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("A"));
    }
};

QTEST_MAIN(TstKitTableModel)
#include "tst_kittablemodel.moc"

/*
 * Puts a DataTable with a KitTableModel into a shown window and checks its state text, row
 * signals, hover, row colours, repainting and scrolling. The window, table and model are built
 * anew for each test function and data row, and deleting the window takes them all along through
 * parent ownership. A test fills the model with generated rows, sends simulated mouse, wheel or
 * context menu events to the table's viewport, and then compares signals, delegate colours or
 * logged paints. Two small subclasses help: one logs the cells it paints, the other gives one row
 * id its own style.
 */
#include "app/table/kittablemodel.h"
#include "ui/kit/contextmenu.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kittabledelegate.h"
#include "ui/kit/theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

/// Records which cells were painted.
class CountingDelegate : public KitTableDelegate
{
public:
    using KitTableDelegate::KitTableDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        // Stored as (row, column), so x is the row: the cell in row 3, column 1 is QPoint(3, 1).
        painted.append(QPoint(i.row(), i.column()));
        KitTableDelegate::paint(p, o, i);
    }
    // Mutable because paint() is const. A cell painted twice is listed twice, so compare it as a
    // set.
    mutable QList<QPoint> painted;
};

/// A view's row style hook: the row with id "sel" is the selected one.
class SelectingModel : public KitTableModel
{
public:
    KitRowStyle rowStyle(int row) const override
    {
        return rowId(row) == QLatin1String("sel") ? KitRowStyle::Selected : KitTableModel::rowStyle(row);
    }
};

} // namespace

class TstKitDataTable : public QObject
{
    Q_OBJECT

    QWidget *m_window = nullptr;
    DataTable *m_table = nullptr;
    KitTableModel *m_model = nullptr;
    // Child of the model, so it goes with it.
    QAbstractItemModelTester *m_tester = nullptr;

    // Row i gets the id "r<i>" and the cells "SYM<i>" and i * 10: row 2 is r2, SYM2, 20. Without
    // ids the id stays empty.
    static QList<KitRow> rows(int n, bool withIds = true)
    {
        QList<KitRow> out;
        for (int i = 0; i < n; ++i) {
            KitRow r;
            if (withIds)
                r.id = QStringLiteral("r%1").arg(i);
            r.cells = {KitCell(QStringLiteral("SYM%1").arg(i)), KitCell(QString::number(i * 10))};
            out.append(r);
        }
        return out;
    }

    // In viewport coordinates, the ones the simulated mouse events expect. With a footer set, the
    // index after the last data row addresses the footer.
    QPoint cellCenter(int row, int col = 0) const { return m_table->visualRect(m_model->index(row, col)).center(); }

private Q_SLOTS:
    void initTestCase() { Theme::apply(*qApp); }

    void init()
    {
        m_window = new QWidget;
        m_window->resize(700, 500);
        auto *lay = new QVBoxLayout(m_window);
        m_table = new DataTable(m_window);
        m_table->setObjectName(QStringLiteral("table"));
        lay->addWidget(m_table);
        m_model = new SelectingModel;
        m_model->setParent(m_table);
        // Attached before the columns are set, so the model's later changes are checked too and a
        // broken model contract fails the running test.
        m_tester =
            new QAbstractItemModelTester(m_model, QAbstractItemModelTester::FailureReportingMode::QtTest, m_model);
        m_model->setColumns({{QStringLiteral("sym"), QStringLiteral("Symbol"), Qt::AlignLeft, 120},
                             {QStringLiteral("qty"), QStringLiteral("Qty"), Qt::AlignRight, 80, true}});
        m_table->setModel(m_model);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        // Only m_window is reset; the other pointers stay stale until the next init() assigns
        // them.
        delete m_window;
        m_window = nullptr;
    }

    void states_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("loading, no rows") << true << 0 << QString() << QStringLiteral("Loading...");
        QTest::newRow("loading with rows shows rows") << true << 3 << QString() << QString();
        QTest::newRow("empty default") << false << 0 << QString() << QStringLiteral("NO DATA AVAILABLE");
        // The message is set in mixed case and expected in capitals.
        QTest::newRow("empty own message")
            << false << 0 << QStringLiteral("No open positions") << QStringLiteral("NO OPEN POSITIONS");
        QTest::newRow("rows") << false << 2 << QString() << QString();
    }
    void states()
    {
        QFETCH(bool, loading);
        QFETCH(int, rowCount);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        m_model->setRows(rows(rowCount));
        // An empty message in the data means that the setter is not called, so the table's default
        // text is what gets compared.
        if (!message.isEmpty())
            m_table->setEmptyMessage(message);
        m_table->setLoading(loading);
        QCOMPARE(m_table->stateText(), expected);
        // a footer alone never counts as rows
        m_model->setFooterRow(rows(1).first());
        QCOMPARE(m_table->stateText(), expected);
        // The footer adds one to the count only when there are data rows: 3 rows give 4, 0 rows
        // stay 0.
        QCOMPARE(m_model->rowCount(), rowCount ? rowCount + 1 : 0);
    }

    void rowActionsGiveTheRowId()
    {
        QList<KitRow> rs = rows(3);
        rs[1].id.clear(); // identity falls back to the index
        m_model->setRows(rs);
        m_model->setFooterRow(rows(1).first());
        QSignalSpy clicked(m_table, &DataTable::rowClicked);
        QSignalSpy dbl(m_table, &DataTable::rowDoubleClicked);
        QSignalSpy right(m_table, &DataTable::rowRightClicked);

        QTest::mouseClick(m_table->viewport(), Qt::LeftButton, {}, cellCenter(2, 1));
        QCOMPARE(clicked.count(), 1);
        // takeFirst() also empties the spy, so the next click is again at position 0.
        QCOMPARE(clicked.takeFirst().at(0).toString(), QStringLiteral("r2"));
        QTest::mouseClick(m_table->viewport(), Qt::LeftButton, {}, cellCenter(1));
        QCOMPARE(clicked.takeFirst().at(0).toString(), QStringLiteral("1"));
        // A simulated double click includes plain presses, so rowClicked is not counted here and
        // its spy is cleared before the last checks.
        QTest::mouseDClick(m_table->viewport(), Qt::LeftButton, {}, cellCenter(0));
        QCOMPARE(dbl.count(), 1);
        QCOMPARE(dbl.takeFirst().at(0).toString(), QStringLiteral("r0"));

        const QPoint at = cellCenter(2);
        // Built by hand with both the viewport and the global position; sendEvent() delivers it
        // before returning, so the spy can be read at once.
        QContextMenuEvent ev(QContextMenuEvent::Mouse, at, m_table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(m_table->viewport(), &ev);
        QCOMPARE(right.count(), 1);
        QCOMPARE(right.first().at(0).toString(), QStringLiteral("r2"));
        // The signal reports the position in coordinates of the window, not of the viewport or the
        // screen.
        QCOMPARE(right.first().at(1).toPoint(), m_table->viewport()->mapTo(m_window, at));

        // the footer and the space below the rows are not rows
        clicked.clear();
        // Three data rows take the indexes 0 to 2, so index 3 is the footer.
        QTest::mouseClick(m_table->viewport(), Qt::LeftButton, {}, cellCenter(3));
        QTest::mouseClick(m_table->viewport(), Qt::LeftButton, {}, QPoint(10, m_table->viewport()->height() - 5));
        QCOMPARE(clicked.count(), 0);
    }

    void pointerAndHover()
    {
        m_model->setRows(rows(4));
        auto *delegate = qobject_cast<KitTableDelegate *>(m_table->itemDelegate());
        QVERIFY(delegate);
        QCOMPARE(delegate->rowBackground(m_model->index(0, 0)), Theme::surface());
        QCOMPARE(delegate->rowBackground(m_model->index(1, 0)), Theme::surfaceAlt());

        QTest::mouseMove(m_table->viewport(), cellCenter(1));
        QTRY_COMPARE(m_table->hoveredRow(), 1);
        // The pointer is over column 0 and column 1 is asked: hover colours the whole row.
        QCOMPARE(delegate->rowBackground(m_model->index(1, 1)), Theme::hover());
        QCOMPARE(m_table->viewport()->cursor().shape(), Qt::ArrowCursor); // nothing to click

        // An empty slot is enough: a connection to rowDoubleClicked is what turns the arrow into
        // the hand at the next move.
        connect(m_table, &DataTable::rowDoubleClicked, this, [](const QString &) {});
        QTest::mouseMove(m_table->viewport(), cellCenter(2));
        QTRY_COMPARE(m_table->hoveredRow(), 2);
        QCOMPARE(m_table->viewport()->cursor().shape(), Qt::PointingHandCursor);
    }

    void rowStyleHookAndFlash()
    {
        QList<KitRow> rs = rows(3);
        rs[0].id = QStringLiteral("sel");
        // A negative flash gives the loss colour, a positive one the profit colour.
        rs[2].flash = -1;
        m_model->setRows(rs);
        auto *delegate = qobject_cast<KitTableDelegate *>(m_table->itemDelegate());
        QCOMPARE(delegate->rowBackground(m_model->index(0, 0)), Theme::accentSoft());
        QCOMPARE(delegate->rowBackground(m_model->index(2, 0)), Theme::lossSoft());
        // The row is found by its id, not its index, and the new flash replaces the one set with
        // the rows.
        m_model->setRowFlash(QStringLiteral("r2"), 1);
        QCOMPARE(delegate->rowBackground(m_model->index(2, 1)), Theme::profitSoft());
    }

    void updatingOneCellRepaintsThatCellOnly()
    {
        auto *counting = new CountingDelegate(m_table);
        // A view does not own its delegate; the table given as parent deletes it.
        m_table->setItemDelegate(counting);
        m_model->setRows(rows(50));
        QTRY_VERIFY(!counting->painted.isEmpty()); // first full paint
        // Lets late paints of the first display finish, since they would be counted as paints of
        // the update.
        QTest::qWait(50);
        counting->painted.clear();

        QVERIFY(m_model->updateCell(QStringLiteral("r3"), 1, KitCell(QStringLiteral("+1,250.00"), KitTone::Profit)));
        QTRY_VERIFY(!counting->painted.isEmpty());
        QTest::qWait(20);
        QCOMPARE(QSet<QPoint>(counting->painted.begin(), counting->painted.end()), QSet<QPoint>{QPoint(3, 1)});

        // a cell of a row scrolled out of sight paints nothing
        counting->painted.clear();
        // Row 49 lies far below a 500 pixel high window. The update still succeeds, only nothing
        // is drawn.
        QVERIFY(m_model->updateCell(QStringLiteral("r49"), 0, KitCell(QStringLiteral("X"))));
        QTest::qWait(30);
        QVERIFY(counting->painted.isEmpty());
    }

    void scrollingBehindMenuClosesIt()
    {
        m_model->setRows(rows(200));
        ContextMenu menu(m_window);
        QSignalSpy closed(&menu, &ContextMenu::closed);
        QVERIFY(menu.popup(QPoint(100, 100), {ContextMenuEntry::item(QStringLiteral("New Order"), {}, [] {})}));
        QVERIFY(menu.isVisible());
        const QPoint pos = cellCenter(1);
        // An angle delta of -120 is one wheel notch downwards; the pixel delta stays empty, as
        // with an ordinary mouse.
        QWheelEvent wheel(pos, m_table->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_table->viewport(), &wheel);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!menu.isVisible());
        QVERIFY(m_table->verticalScrollBar()->value() > 0); // the table still scrolled
    }

    void headerStaysWhileRowsScroll()
    {
        m_model->setRows(rows(300));
        m_table->scrollToBottom();
        QVERIFY(m_table->horizontalHeader()->isVisible());
        // Even at the last row the header must sit at the top edge of the table's contents,
        // because only the viewport scrolls.
        QCOMPARE(m_table->horizontalHeader()->geometry().top(), m_table->contentsRect().top());
        QCOMPARE(m_table->horizontalHeader()->height(), Theme::headerHeight);
    }
};

QTEST_MAIN(TstKitDataTable)
#include "tst_kitdatatable.moc"

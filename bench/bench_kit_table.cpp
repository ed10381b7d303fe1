// Data table figures: 5,000 rows, 10,000 single-cell updates, repaints, offscreen.
#include "app/table/kittablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScrollBar>

#include <cstdio>

// Fills the model, shows a table on it, then times three loops in an order that matters: the
// visible-cell loop relies on the table still being at the top, and the last loop scrolls it away.
int main(int argc, char *argv[])
{
    // An empty or unset variable gets the offscreen platform, so a caller's own choice wins. This
    // must come before QApplication, which loads the platform plugin as it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::apply(app);

    constexpr int rows = 5000;
    constexpr int updates = 10000;
    constexpr int repaints = 300;

    KitTableModel model;
    QList<KitColumn> cols;
    const char *keys[] = {"symbol", "expiry", "bid",  "ask", "ltp",  "chg",
                          "open",   "prev",   "high", "low", "time", "spread"};
    for (int c = 0; c < 12; ++c)
        cols.append(
            {QString::fromLatin1(keys[c]), QString::fromLatin1(keys[c]), c < 2 ? Qt::AlignLeft : Qt::AlignRight, 90});
    model.setColumns(cols);

    // The clock starts before the rows are built, so fillMs covers creating the strings and cells
    // as well as setRows.
    QElapsedTimer t;
    t.start();
    QList<KitRow> data;
    data.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        KitRow row;
        row.id = QStringLiteral("T%1").arg(r);
        row.cells.append(KitCell(QStringLiteral("SYMBOL%1").arg(r)));
        row.cells.append(KitCell(QStringLiteral("30-Sep-2025")));
        // Row 10, column 4 gets 1000 + 10 + 4 * 0.25, shown as 1011.00.
        for (int c = 2; c < 12; ++c)
            row.cells.append(KitCell(QString::number(1000 + r + c * 0.25, 'f', 2)));
        data.append(row);
    }
    model.setRows(data);
    const double fillMs = t.nsecsElapsed() / 1e6;

    DataTable table;
    table.setModel(&model);
    table.resize(1280, 800);
    table.show();
    // Handles the pending show and layout events now, so that they are not charged to the first
    // update loop.
    QApplication::processEvents();

    // The fixed seed repeats the same sequence of rows and columns on each run, which keeps runs
    // comparable.
    QRandomGenerator rng(42);
    // 1. updates alone (model work + dataChanged + the view marking one cell dirty)
    t.restart();
    for (int i = 0; i < updates; ++i) {
        const int r = rng.bounded(rows);
        // bounded(10) gives 0 to 9, so c runs from 2 to 11 and the two text columns stay
        // untouched.
        const int c = 2 + rng.bounded(10);
        model.updateCell(QStringLiteral("T%1").arg(r), c,
                         KitCell(QString::number(2000 + i * 0.05, 'f', 2), i % 2 ? KitTone::Profit : KitTone::Loss));
    }
    // Nanoseconds to microseconds per update: 50 ms for 10,000 updates is 5 us. Events are
    // processed after this line, so queued paints stay out of the figure.
    const double updateUs = t.nsecsElapsed() / 1e3 / updates;
    QApplication::processEvents();

    // 2. updates of visible cells, each followed by its repaint (the live quote board case)
    const int visible = table.viewport()->height() / table.rowHeight(0);
    t.restart();
    for (int i = 0; i < updates; ++i) {
        const int r = rng.bounded(visible);
        model.updateCell(QStringLiteral("T%1").arg(r), 4, KitCell(QString::number(3000 + i * 0.05, 'f', 2)));
        // repaint() draws before it returns, whereas update() would queue and merge the paints, so
        // the cost of drawing falls inside the timed loop.
        table.viewport()->repaint(table.visualRect(model.index(r, 4)));
    }
    const double cellRepaintUs = t.nsecsElapsed() / 1e3 / updates;

    // 3. full viewport repaints, scrolled to different places
    t.restart();
    for (int i = 0; i < repaints; ++i) {
        // The upper bound of bounded() is exclusive; the + 1 lets the last scroll position be
        // drawn too.
        table.verticalScrollBar()->setValue(rng.bounded(table.verticalScrollBar()->maximum() + 1));
        table.viewport()->repaint();
    }
    const double fullRepaintMs = t.nsecsElapsed() / 1e6 / repaints;

    std::printf("bench_kit_table: %d rows x %d columns, viewport 1280x800 (%d rows visible)\n", rows, int(cols.size()),
                visible);
    std::printf("  fill (setRows)                      %10.2f ms\n", fillMs);
    std::printf("  single-cell update, any row         %10.2f us per update (%d updates)\n", updateUs, updates);
    std::printf("  visible cell update + its repaint   %10.2f us per update (%d updates)\n", cellRepaintUs, updates);
    std::printf("  full viewport repaint after scroll  %10.3f ms per repaint (%d repaints)\n", fullRepaintMs, repaints);
    return 0;
}

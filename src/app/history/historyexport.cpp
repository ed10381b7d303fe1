/*
 * Turns a ready-made set of journal records and totals into CSV bytes or PDF report content. Both
 * builders take their table from the HistoryCells export functions, so the two formats show the
 * same cells in the same order. The totals are used as given and not summed from the records, so
 * the caller has to compute them from the same list. Nothing is written to disk here.
 */
#include "app/history/historyexport.h"

#include "app/export/csvwriter.h"
#include "app/history/historycells.h"
#include "model/format.h"

namespace HistoryExport {

namespace {

// Puts a plus in front of zero and gains. For a loss nothing is added, because the minus is left
// to the number formatting.
QString signedPlain(double v)
{
    return (v >= 0.0 ? QStringLiteral("+") : QString()) + Format::fixed(v, 2);
}

QString signedInr(double v)
{
    return (v >= 0.0 ? QStringLiteral("+") : QString()) + Format::inr(v, 2);
}

// Shared by the PnL cells and the summary figures, so that gains and losses look the same in both.
const QColor kGreen(5, 150, 80);
const QColor kRed(220, 50, 50);

// Picks a cell's colour from its export column and its finished text. An invalid QColor means that
// the cell has no colour of its own.
QColor bodyColor(int column, const QString &text)
{
    // Export columns count from 0 without the on-screen select column, so they are one below
    // HistoryCells::Column: PnlColumn is 15 there and 14 here. Moving an export column means
    // changing these cases too.
    switch (column) {
    case 3: // History
        if (text == QLatin1String("Close"))
            return QColor(180, 60, 60);
        if (text == QLatin1String("Entry"))
            return QColor(40, 140, 60);
        if (text == QLatin1String("Open"))
            return QColor(50, 100, 200);
        return {};
    case 4: // Type
        // Only the start of the text is compared, so a longer type such as "BUY LIMIT" is coloured
        // as well.
        if (text.startsWith(QLatin1String("BUY"), Qt::CaseInsensitive))
            return QColor(20, 80, 200);
        if (text.startsWith(QLatin1String("SELL"), Qt::CaseInsensitive))
            return QColor(200, 40, 40);
        return {};
    case 14: // PnL
        // The sign is read from the text, so a PnL cell written without plus or minus stays
        // uncoloured.
        if (text.startsWith(QLatin1Char('+')))
            return kGreen;
        if (text.contains(QLatin1Char('-')))
            return kRed;
        return {};
    default:
        return {};
    }
}

} // namespace

QString fileName(const HistoryPeriod &period, const QString &extension)
{
    return QStringLiteral("quorvex-history-%1-to-%2.%3")
        .arg(Format::isoDate(period.from), Format::isoDate(period.to), extension);
}

// Builds the file from top to bottom: title block, summary, then the table. Records are written in
// the order they arrive.
QByteArray csv(const HistoryExportInput &input)
{
    const HistoryTotals &t = input.totals;
    CsvWriter w;
    w.addLine(QStringLiteral("QUORVEX ENTERPRISE"));
    w.addLine(QStringLiteral("Operational Workspace Protocol"));
    w.addEmptyLine();
    w.addLine(QStringLiteral("TRADING HISTORY REPORT"));
    w.addLine(QStringLiteral("Period: %1").arg(input.period.label()));
    w.addLine(QStringLiteral("Account: %1").arg(input.account));
    w.addLine(QStringLiteral("Generated: %1").arg(Format::enInDateTime(input.generated)));
    w.addLine(QStringLiteral("Confidential — For authorized use only"));
    w.addEmptyLine();
    w.addLine(QStringLiteral("=== FINANCIAL SUMMARY ==="));
    w.addRow({QStringLiteral("Deposit"), QStringLiteral("Withdraw"), QStringLiteral("Adjustment"),
              QStringLiteral("Credit In"), QStringLiteral("Credit Out"), QStringLiteral("Commission"),
              QStringLiteral("Gross PnL"), QStringLiteral("Net PnL")});
    // These values must keep the order of the eight titles above. Commission is held as a cost, so
    // its minus is added here whatever the amount, even for zero.
    w.addRow({Format::fixed(t.deposit, 2), Format::fixed(t.withdrawal, 2), Format::fixed(t.adjustment, 2),
              Format::fixed(t.creditIn, 2), Format::fixed(t.creditOut, 2),
              QLatin1Char('-') + Format::fixed(t.commission, 2), signedPlain(t.grossPnl), signedPlain(t.netPnl)});
    w.addEmptyLine();
    w.addLine(QStringLiteral("=== TRADE HISTORY ==="));
    w.addRow(HistoryCells::exportHeader());
    for (const HistoryItem &item : input.items)
        w.addRow(HistoryCells::exportRow(item));
    return w.bytes();
}

PdfReportContent pdf(const HistoryExportInput &input)
{
    const HistoryTotals &t = input.totals;
    PdfReportContent c;
    c.title = QStringLiteral("TRADING HISTORY REPORT");
    c.period = input.period.label();
    c.account = input.account;
    c.generated = input.generated;
    // The same eight figures as in the CSV. The two PnL entries take their colour from the sign,
    // with zero counted as a gain; the other colours are fixed.
    c.summary = {
        {QStringLiteral("Deposit"), Format::inr(t.deposit, 2), kGreen},
        {QStringLiteral("Withdraw"), Format::inr(t.withdrawal, 2), kRed},
        {QStringLiteral("Adjustment"), Format::inr(t.adjustment, 2), QColor(100, 120, 160)},
        {QStringLiteral("Credit In"), Format::inr(t.creditIn, 2), QColor(14, 130, 200)},
        {QStringLiteral("Credit Out"), Format::inr(t.creditOut, 2), QColor(180, 120, 20)},
        {QStringLiteral("Comm."), QLatin1Char('-') + Format::inr(t.commission, 2), kRed},
        {QStringLiteral("Gross PnL"), signedInr(t.grossPnl), t.grossPnl >= 0.0 ? kGreen : kRed},
        {QStringLiteral("Net PnL"), signedInr(t.netPnl), t.netPnl >= 0.0 ? QColor(5, 100, 200) : kRed},
    };
    // One width per export column, looked up by header index. The header must not grow beyond
    // these 17 entries, or the loop below would read past the end of the array.
    static const double widths[] = {26, 24, 10, 11, 20, 16, 18, 16, 16, 26, 14, 18, 18, 14, 18, 12, 0};
    // Export indexes again: quantity, the prices, the commissions and PnL.
    static const QList<int> rightAligned{5, 6, 7, 8, 11, 12, 13, 14};
    const QStringList header = HistoryCells::exportHeader();
    for (int i = 0; i < header.size(); ++i) {
        PdfColumn col;
        col.title = header[i];
        col.widthMm = widths[i];
        col.rightAligned = rightAligned.contains(i);
        col.bold = i == 1 || i == 14;
        c.columns.append(col);
    }
    for (const HistoryItem &item : input.items) {
        const QStringList cells = HistoryCells::exportRow(item);
        QList<PdfCell> row;
        row.reserve(cells.size());
        // The index ties each cell to its column, so the row must keep the header's order for the
        // colours to fit.
        for (int i = 0; i < cells.size(); ++i)
            row.append(PdfCell{cells[i], bodyColor(i, cells[i])});
        c.rows.append(row);
    }
    return c;
}

} // namespace HistoryExport

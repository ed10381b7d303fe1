#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringView>

class QAbstractItemModel;

/// Writes a table as the user sees it to CSV: the rows the view shows in its order, the shown columns in their
/// visual order, the header texts as the model names them.
///
/// The model's roles are found by name, so a proxy in between and models that speak none of them both work:
/// "value" is the number behind a cell (written bare, with the decimals the cell shows; every other cell is text,
/// written formula-safe by CsvWriter), "subText" a cell's second line (kept on a second line of the same cell
/// unless it repeats the first), "spanText" a detail line across the row, "rowKind" the kind of a row (a totals
/// footer is left out: it is no data row).
class TableExport
{
public:
    /// The header line (when `withHeadings`: a view whose header is hidden shows none), then one line per row of
    /// `rows` (indexes of `model`, any column) with the cells of `columns` (logical columns of `model`, in the
    /// order to write them). Under a header, a column without a heading (tick boxes, action buttons) holds no data
    /// and is left out.
    static QByteArray csv(const QAbstractItemModel &model, const QList<QModelIndex> &rows, const QList<int> &columns,
                          bool withHeadings = true);
    /// The top-level rows of a flat model in its order, as they show when nothing is hidden.
    static QList<QModelIndex> rowsOf(const QAbstractItemModel &model);
    /// The number as a spreadsheet reads it, with as many decimals as `shown` has after its last decimal point:
    /// (1234.5, "₹1,234.50") gives "1234.50", (-3, "-3") gives "-3".
    static QString numberText(double value, QStringView shown);
    /// "{title}_{day}.csv", blanks in the title turned into underscores: "Open_Summary_2026-12-18.csv".
    static QString fileName(const QString &title, QDate day);
};

/*
 * Turns the given model rows and columns into CSV bytes, deciding for each cell whether it goes
 * out as a bare number or as text. csv() first looks up the model's roles, then settles which
 * columns survive the headings, and uses that same list for the header and the rows so that they
 * line up. cellOf() makes the choice per cell and numberText() takes the precision from the
 * displayed text. Rows of another model and totals footers are skipped.
 */
#include "app/export/tableexport.h"

#include "app/export/csvwriter.h"
#include "app/table/kittablemodel.h"
#include "model/format.h"

#include <QAbstractItemModel>

#include <cmath>

namespace {

// Beyond this a shown text is no plain decimal figure; the value is then written to this many decimals at most.
constexpr int kMaxDecimals = 10;

// Searches linearly and gives -1 when the model has no role of that name; the callers test for
// this before they ask for data.
int roleNamed(const QAbstractItemModel &model, const QByteArray &name)
{
    const QHash<int, QByteArray> names = model.roleNames();
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        if (it.value() == name)
            return it.key();
    return -1;
}

// Decides by the stored type, so a string such as "12" stays text. NaN and infinity also give no
// number, and the cell falls back to its displayed text.
std::optional<double> numberOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const double v = value.toDouble();
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Looked up once per export, because building and searching the role table for each cell would
// repeat the same work.
struct Roles
{
    int value = -1;
    int subText = -1;
    int spanText = -1;
    int rowKind = -1;

    explicit Roles(const QAbstractItemModel &model)
        : value(roleNamed(model, "value"))
        , subText(roleNamed(model, "subText"))
        , spanText(roleNamed(model, "spanText"))
        , rowKind(roleNamed(model, "rowKind"))
    {
    }
};

CsvWriter::Cell cellOf(const QModelIndex &index, const Roles &roles)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (roles.value >= 0) {
        // A number wins over the text and drops any second line; a cell whose value role holds no
        // number goes on as text.
        if (const std::optional<double> v = numberOf(index.data(roles.value)))
            return {TableExport::numberText(*v, text), false};
    }
    // The second line stays in the cell, below the first; one that repeats the first adds nothing.
    const QString sub = roles.subText >= 0 ? index.data(roles.subText).toString() : QString();
    return {sub.isEmpty() || sub == text ? text : text + u'\n' + sub, true};
}

} // namespace

QByteArray TableExport::csv(const QAbstractItemModel &model, const QList<QModelIndex> &rows, const QList<int> &columns,
                            bool withHeadings)
{
    const Roles roles(model);
    CsvWriter out;
    QList<int> written = columns;
    if (withHeadings) {
        QList<CsvWriter::Cell> header;
        written.clear();
        for (int column : columns) {
            const QString title = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            // The column is dropped from `written` as well as from the header, otherwise the row
            // cells would shift against their titles.
            if (title.isEmpty())
                continue;
            written.append(column);
            header.append({title, true});
        }
        out.addCells(header);
    }

    for (const QModelIndex &row : rows) {
        // Role numbers and columns belong to this one model, so an index from a proxy or its
        // source would be read wrongly.
        if (!row.isValid() || row.model() != &model)
            continue;
        // The row's kind and span text are read from column 0, whichever column the given index
        // points to.
        const QModelIndex first = row.siblingAtColumn(0);
        if (roles.rowKind >= 0 && first.data(roles.rowKind).toInt() == int(KitTableModel::RowKind::Footer))
            continue;
        const QString span = roles.spanText >= 0 ? first.data(roles.spanText).toString() : QString();
        QList<CsvWriter::Cell> cells;
        cells.reserve(written.size());
        for (int column : written) {
            // The span text goes into the first cell and the others stay empty, so the line keeps
            // the same number of cells as its neighbours.
            if (!span.isEmpty())
                cells.append({cells.isEmpty() ? span : QString(), true});
            else
                cells.append(cellOf(row.siblingAtColumn(column), roles));
        }
        out.addCells(cells);
    }
    return out.bytes();
}

QList<QModelIndex> TableExport::rowsOf(const QAbstractItemModel &model)
{
    QList<QModelIndex> rows;
    const int count = model.rowCount();
    rows.reserve(count);
    for (int r = 0; r < count; ++r)
        rows.append(model.index(r, 0));
    return rows;
}

QString TableExport::numberText(double value, QStringView shown)
{
    int decimals = 0;
    const qsizetype dot = shown.lastIndexOf(u'.');
    if (dot >= 0) {
        // Stops at the first character that is not an ASCII digit, so a unit after the figure does
        // no harm: "2.50 %" counts two decimals, "1,234" none.
        for (qsizetype i = dot + 1; i < shown.size() && shown[i].isDigit() && shown[i].unicode() < 128; ++i)
            ++decimals;
    }
    return Format::fixed(value, qMin(decimals, kMaxDecimals));
}

QString TableExport::fileName(const QString &title, QDate day)
{
    // simplified() trims the ends and merges runs of blanks, so "Open  Summary " gives single
    // underscores and none at the end.
    QString stem = title.simplified();
    stem.replace(u' ', u'_');
    return QStringLiteral("%1_%2.csv").arg(stem, day.toString(Qt::ISODate));
}

/*
 * Serves a flat Qt table made of top-level rows, their sub-rows and an optional footer. Nested
 * rows are flattened into m_rows, each parent directly followed by its sub-rows; the footer is
 * held apart and shown as one extra row at the end while there are other rows. Changes that keep
 * the row structure are announced as changed cells, others as inserts, removals or a reset. Ids
 * are found through an index that is rebuilt on the next lookup, so code that moves rows has to
 * mark it dirty.
 */
#include "app/table/kittablemodel.h"

namespace {
// One shared blank stands in for cells a row does not have, so short rows compare and display as
// if they were padded.
const KitCell &emptyCell()
{
    static const KitCell cell;
    return cell;
}
} // namespace

KitTableModel::KitTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void KitTableModel::setColumns(const QList<KitColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
    // Sent after the reset has ended, so listeners already see the new columns.
    Q_EMIT columnsConfigured();
}

int KitTableModel::columnOf(const QString &key) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].key == key)
            return i;
    return -1;
}

// Gives rows without an id one made from their position: with firstIndex 0 the second row becomes
// "1" and its first sub-row "1/0". Given ids are kept.
QList<KitTableModel::Entry> KitTableModel::flatten(const QList<KitRow> &rows, int firstIndex) const
{
    QList<Entry> out;
    out.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        Entry e{rows[i], RowKind::Row};
        if (e.row.id.isEmpty())
            e.row.id = QString::number(firstIndex + i);
        // Both copies are taken before the entry is moved away below.
        const QString parentId = e.row.id;
        const QList<KitRow> subs = e.row.subRows;
        e.row.subRows.clear();
        out.append(std::move(e));
        for (int j = 0; j < subs.size(); ++j) {
            Entry s{subs[j], RowKind::SubRow};
            // Nesting stops at one level; anything deeper is dropped.
            s.row.subRows.clear();
            if (s.row.id.isEmpty())
                s.row.id = parentId + QLatin1Char('/') + QString::number(j);
            out.append(std::move(s));
        }
    }
    return out;
}

void KitTableModel::setRows(const QList<KitRow> &rows)
{
    QList<Entry> next = flatten(rows, 0);
    bool same = next.size() == m_rows.size();
    for (int i = 0; same && i < next.size(); ++i) {
        // The structure is the same when ids, kinds and the presence of a span text agree in
        // order. A different span text alone is still an in-place change.
        same = next[i].row.id == m_rows[i].row.id && next[i].kind == m_rows[i].kind &&
            next[i].row.spanText.isEmpty() == m_rows[i].row.spanText.isEmpty();
    }
    if (same) {
        for (int i = 0; i < next.size(); ++i) {
            // The new row is stored before the signal goes out, because views read data() while
            // handling it.
            KitRow before = std::move(m_rows[i].row);
            m_rows[i].row = std::move(next[i].row);
            emitChangedCells(i, before, m_rows[i].row);
        }
        // No row has moved, so the id index stays valid.
        return;
    }
    beginResetModel();
    m_rows = std::move(next);
    // Set directly, as the reset already covers the footer's coming or going; syncFooter would
    // announce it a second time.
    m_footerVisible = m_footer.has_value() && !m_rows.isEmpty();
    m_indexDirty = true;
    endResetModel();
}

void KitTableModel::clear()
{
    // The footer's content is kept and shows again with the next rows.
    setRows({});
}

// Turns a position among top-level rows into one in m_rows. With A, A/0, B stored, top-level index
// 1 gives 2. A negative index or one past the end gives the end, so the caller appends.
int KitTableModel::topLevelPosition(int topIndex) const
{
    if (topIndex < 0)
        return int(m_rows.size());
    int seen = 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind == RowKind::Row) {
            if (seen == topIndex)
                return i;
            ++seen;
        }
    }
    return int(m_rows.size());
}

// One past the last sub-row of the given parent, or row + 1 when it has none.
int KitTableModel::subRowEnd(int row) const
{
    int end = row + 1;
    while (end < m_rows.size() && m_rows[end].kind == RowKind::SubRow)
        ++end;
    return end;
}

void KitTableModel::syncFooter(bool rowsWillRemain)
{
    const bool want = m_footer.has_value() && rowsWillRemain;
    // The footer's position is the current size of m_rows, so callers hide it before taking out
    // the last rows and show it after putting the first ones in.
    const int footerRow = int(m_rows.size());
    if (want && !m_footerVisible) {
        beginInsertRows(QModelIndex(), footerRow, footerRow);
        // The flag changes between begin and end because rowCount() counts the footer by it.
        m_footerVisible = true;
        endInsertRows();
    } else if (!want && m_footerVisible) {
        beginRemoveRows(QModelIndex(), footerRow, footerRow);
        m_footerVisible = false;
        endRemoveRows();
    }
}

void KitTableModel::insertRow(int position, const KitRow &row)
{
    const int at = topLevelPosition(position);
    QList<Entry> entries = flatten({row}, position < 0 ? int(m_rows.size()) : position);
    // The last position is inclusive: a parent with two sub-rows going in at 4 is announced as 4
    // to 6.
    beginInsertRows(QModelIndex(), at, at + int(entries.size()) - 1);
    for (int i = 0; i < entries.size(); ++i)
        m_rows.insert(at + i, std::move(entries[i]));
    m_indexDirty = true;
    endInsertRows();
    syncFooter(true);
}

bool KitTableModel::removeRowById(const QString &id)
{
    const int r = rowOf(id);
    if (r < 0)
        return false;
    // A parent takes its sub-rows with it, while a sub-row goes alone.
    const int end = m_rows[r].kind == RowKind::Row ? subRowEnd(r) : r + 1;
    // The footer must not stand alone, so it leaves first, while its position still matches
    // m_rows.
    if (m_rows.size() - (end - r) == 0)
        syncFooter(false);
    beginRemoveRows(QModelIndex(), r, end - 1);
    m_rows.remove(r, end - r);
    m_indexDirty = true;
    endRemoveRows();
    return true;
}

void KitTableModel::emitChangedCells(int row, const KitRow &before, const KitRow &after)
{
    const int cols = columnCount();
    if (cols == 0)
        return;
    // These affect the row as a whole, so every cell is announced.
    if (before.style != after.style || before.flash != after.flash || before.spanText != after.spanText) {
        Q_EMIT dataChanged(index(row, 0), index(row, cols - 1));
        return;
    }
    int runStart = -1;
    // Neighbouring changes are joined into one signal. With 7 columns and changes in 2, 3 and 6,
    // it sends 2 to 3 and then 6 to 6; the extra step at c = 7 closes the run that reaches the
    // last column.
    for (int c = 0; c <= cols; ++c) {
        const bool changed = c < cols &&
            (c < before.cells.size() ? before.cells[c] : emptyCell()) !=
                (c < after.cells.size() ? after.cells[c] : emptyCell());
        if (changed && runStart < 0)
            runStart = c;
        if (!changed && runStart >= 0) {
            Q_EMIT dataChanged(index(row, runStart), index(row, c - 1));
            runStart = -1;
        }
    }
}

bool KitTableModel::updateRow(const QString &id, const QList<KitCell> &cells)
{
    const int r = rowOf(id);
    if (r < 0)
        return false;
    KitRow &row = m_rows[r].row;
    // False therefore means either an unknown id or nothing to change.
    if (row.cells == cells)
        return false;
    // A copy, since row refers to the stored one that is overwritten next.
    const KitRow before = row;
    row.cells = cells;
    emitChangedCells(r, before, row);
    return true;
}

bool KitTableModel::updateCell(const QString &id, int column, const KitCell &cell)
{
    const int r = rowOf(id);
    if (r < 0 || column < 0 || column >= m_columns.size())
        return false;
    QList<KitCell> &cells = m_rows[r].row.cells;
    if (column < cells.size() && cells[column] == cell)
        return false;
    if (column >= cells.size()) {
        // A blank cell beyond the row's end already reads as blank. Any other cell pads the row
        // first: column 4 on a row of two cells makes it five long.
        if (cell == emptyCell())
            return false;
        cells.resize(column + 1);
    }
    cells[column] = cell;
    const QModelIndex i = index(r, column);
    Q_EMIT dataChanged(i, i);
    return true;
}

bool KitTableModel::updateCell(const QString &id, const QString &key, const KitCell &cell)
{
    // An unknown key gives column -1, which the other overload rejects.
    return updateCell(id, columnOf(key), cell);
}

void KitTableModel::setRowStyle(const QString &id, KitRowStyle style)
{
    const int r = rowOf(id);
    if (r < 0 || m_rows[r].row.style == style)
        return;
    m_rows[r].row.style = style;
    // Without columns there is no valid index to announce.
    if (columnCount() > 0)
        Q_EMIT dataChanged(index(r, 0), index(r, columnCount() - 1));
}

void KitTableModel::setRowFlash(const QString &id, int direction)
{
    const int r = rowOf(id);
    if (r < 0 || m_rows[r].row.flash == direction)
        return;
    m_rows[r].row.flash = direction;
    if (columnCount() > 0)
        Q_EMIT dataChanged(index(r, 0), index(r, columnCount() - 1));
}

void KitTableModel::setSubRows(const QString &parentId, const QList<KitRow> &subRows)
{
    const int r = rowOf(parentId);
    if (r < 0 || m_rows[r].kind != RowKind::Row)
        return;
    KitRow parent = m_rows[r].row;
    parent.subRows = subRows;
    // Flattening under a copy of the parent gives sub-rows without an id the same "parent/0" ids
    // as setRows would; the parent's own entry is then dropped.
    QList<Entry> next = flatten({parent}, 0);
    next.removeFirst();
    const int first = r + 1;
    const int oldEnd = subRowEnd(r);
    bool same = next.size() == oldEnd - first;
    for (int i = 0; same && i < next.size(); ++i)
        same = next[i].row.id == m_rows[first + i].row.id;
    // With the same ids in the same order the cells are updated in place; otherwise the old block
    // is removed and the new one inserted as two separate steps.
    if (same) {
        for (int i = 0; i < next.size(); ++i) {
            const KitRow before = m_rows[first + i].row;
            m_rows[first + i].row = next[i].row;
            emitChangedCells(first + i, before, next[i].row);
        }
        return;
    }
    if (oldEnd > first) {
        beginRemoveRows(QModelIndex(), first, oldEnd - 1);
        m_rows.remove(first, oldEnd - first);
        // Marked before the end call, so a slot that looks up an id during the signal gets fresh
        // positions.
        m_indexDirty = true;
        endRemoveRows();
    }
    if (!next.isEmpty()) {
        beginInsertRows(QModelIndex(), first, first + int(next.size()) - 1);
        for (int i = 0; i < next.size(); ++i)
            m_rows.insert(first + i, next[i]);
        m_indexDirty = true;
        endInsertRows();
    }
}

void KitTableModel::setFooterRow(const KitRow &footer)
{
    if (m_footerVisible) {
        // A visible footer is compared like any other row, at the position just after m_rows.
        const KitRow before = *m_footer;
        m_footer = footer;
        emitChangedCells(int(m_rows.size()), before, footer);
        return;
    }
    m_footer = footer;
    // With no rows the footer is only stored; insertRow or setRows brings it into view later.
    syncFooter(!m_rows.isEmpty());
}

void KitTableModel::clearFooterRow()
{
    // Hidden before the value is dropped, because rowAt() dereferences m_footer for as long as the
    // footer counts as a row.
    syncFooter(false);
    m_footer.reset();
}

void KitTableModel::rebuildIndex() const
{
    m_index.clear();
    m_index.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows[i].row.id, i);
    m_indexDirty = false;
}

int KitTableModel::rowOf(const QString &id) const
{
    if (m_indexDirty)
        rebuildIndex();
    return m_index.value(id, -1);
}

QString KitTableModel::rowId(int row) const
{
    if (row < 0 || row >= rowCount())
        return QString();
    return rowAt(row).id;
}

KitTableModel::RowKind KitTableModel::rowKind(int row) const
{
    if (row >= 0 && row < m_rows.size())
        return m_rows[row].kind;
    // Any position outside m_rows ends up here, so check the range before relying on this answer.
    return RowKind::Footer;
}

const KitRow &KitTableModel::rowAt(int row) const
{
    if (row >= 0 && row < m_rows.size())
        return m_rows[row].row;
    // Callers must pass a row below rowCount(); past the stored rows only a visible footer is
    // left.
    Q_ASSERT(m_footerVisible && row == m_rows.size());
    return *m_footer;
}

const KitRow *KitTableModel::rowById(const QString &id) const
{
    const int r = rowOf(id);
    // The pointer leads into m_rows, so do not keep it across a change of rows.
    return r < 0 ? nullptr : &m_rows[r].row;
}

KitRowStyle KitTableModel::rowStyle(int row) const
{
    return rowAt(row).style;
}

int KitTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent has no children, as Qt expects of a flat table.
    return parent.isValid() ? 0 : int(m_rows.size()) + (m_footerVisible ? 1 : 0);
}

int KitTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant KitTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns.size())
        return QVariant();
    const int r = index.row();
    const int c = index.column();
    const KitRow &row = rowAt(r);
    const KitColumn &col = m_columns[c];
    const KitCell &cell = c < row.cells.size() ? row.cells[c] : emptyCell();
    switch (role) {
    case Qt::DisplayRole:
        if (!row.spanText.isEmpty())
            return c == 0 ? row.spanText : QString();
        return cell.text;
    case Qt::TextAlignmentRole:
        return int((row.spanText.isEmpty() ? col.align : Qt::AlignLeft) | Qt::AlignVCenter);
    case ToneRole:
        // The cell's own tone wins; Default hands the choice to the column.
        return int(cell.tone == KitTone::Default ? col.tone : cell.tone);
    case SubTextRole:
        return cell.subText;
    case BoldRole:
        return cell.bold || col.bold || rowKind(r) == RowKind::Footer;
    case RowStyleRole:
        return int(rowStyle(r));
    case FlashRole:
        return row.flash;
    case RowKindRole:
        return int(rowKind(r));
    case SpanTextRole:
        return row.spanText;
    case PayloadRole:
        return row.payload;
    case ValueRole:
        // Spanning rows and cells without a number give an invalid variant, which keeps them apart
        // from a real 0.
        return row.spanText.isEmpty() && cell.value ? QVariant(*cell.value) : QVariant();
    case IdRole:
        return row.id;
    default:
        break;
    }
    return QVariant();
}

QVariant KitTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[section].title;
    case Qt::TextAlignmentRole:
        return int(m_columns[section].align | Qt::AlignVCenter);
    // Lets a view find a column by its key instead of its position.
    case Qt::UserRole:
        return m_columns[section].key;
    default:
        break;
    }
    return QVariant();
}

Qt::ItemFlags KitTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (rowKind(index.row()) == RowKind::Footer)
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> KitTableModel::roleNames() const
{
    // Starts from Qt's own names, so the standard roles stay available beside the added ones.
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(ToneRole, "tone");
    names.insert(SubTextRole, "subText");
    names.insert(RowStyleRole, "rowStyle");
    names.insert(FlashRole, "flash");
    names.insert(RowKindRole, "rowKind");
    names.insert(SpanTextRole, "spanText");
    names.insert(ValueRole, "value");
    return names;
}

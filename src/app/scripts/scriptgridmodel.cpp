/*
 * Presents one page of scripts as a table with a selected row, tick boxes and at most one cell in
 * edit. Selection, ticks and the edit are keyed by script id, not row number, and rowOf() maps an
 * id back to the current page. An edit runs from beginEdit() through setEditText() to commitEdit()
 * or cancelEdit(), with moveEdit() committing one cell and opening the next. The model sends
 * nothing itself: commits and status flips emit saveRequested() with a full record, and replace()
 * or setPage() brings in new records.
 */
#include "app/scripts/scriptgridmodel.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr qsizetype kEditableCount = std::size(ScriptFields::kEditable);

qsizetype editablePosition(ScriptField field)
{
    const auto *it = std::find(std::begin(ScriptFields::kEditable), std::end(ScriptFields::kEditable), field);
    // Gives -1 for a field that is not in the Tab order, namely Active; beginEdit() relies on this
    // to refuse it.
    return it == std::end(ScriptFields::kEditable) ? -1 : std::distance(std::begin(ScriptFields::kEditable), it);
}

QString dash()
{
    return QStringLiteral("—");
}

} // namespace

ScriptGridModel::ScriptGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int ScriptGridModel::rowCount(const QModelIndex &parent) const
{
    // A table has no rows below a cell, so a valid parent has to report 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ScriptGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

std::optional<ScriptField> ScriptGridModel::fieldOf(int column)
{
    switch (column) {
    case SymbolColumn:
        return ScriptField::TradingSymbol;
    case LotColumn:
        return ScriptField::LotSize;
    case MinLotColumn:
        return ScriptField::MinLot;
    case MaxLotColumn:
        return ScriptField::MaxLot;
    case MinQtyColumn:
        return ScriptField::MinQty;
    case MaxQtyColumn:
        return ScriptField::MaxQty;
    case StatusColumn:
        return ScriptField::Active;
    default:
        return std::nullopt;
    }
}

int ScriptGridModel::columnOf(ScriptField field)
{
    // Searches fieldOf() instead of keeping a second mapping, so the two directions cannot drift
    // apart. Columns without a field give nullopt, which never equals a field.
    for (int c = 0; c < ColumnCount; ++c) {
        if (fieldOf(c) == field)
            return c;
    }
    return -1;
}

QVariant ScriptGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Symbol &s = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case IdRole:
        return s.id;
    case SelectedRole:
        return m_selected == s.id;
    case KitTableModel::RowStyleRole:
        return int(m_selected == s.id ? KitRowStyle::Selected : KitRowStyle::Normal);
    case Qt::CheckStateRole:
        return column == CheckColumn ? QVariant(m_ticked.contains(s.id) ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::TextAlignmentRole:
        // The range test needs the numeric columns to stay next to each other, from lot to max
        // quantity.
        return column >= LotColumn && column <= MaxQtyColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                             : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::EditRole:
        // Edit text for a missing limit is empty, whereas the display text below shows a dash, so
        // the dash never gets into an editor.
        if (const auto field = fieldOf(column); field && ScriptFields::isNumeric(*field))
            return ScriptFields::valueText(ScriptFields::value(s, *field));
        if (column == SymbolColumn)
            return s.tradingsymbol;
        return {};
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    switch (column) {
    case IdColumn:
        return QString::number(s.id);
    case SymbolColumn:
        return s.tradingsymbol.isEmpty() ? s.name : s.tradingsymbol;
    case ExchangeColumn:
        return s.exchange;
    case StatusColumn:
        return s.active ? QStringLiteral("Active") : QStringLiteral("Inactive");
    case ExpiryColumn:
        return s.expiry.isEmpty() ? dash() : s.expiry;
    default:
        break;
    }
    if (const auto field = fieldOf(column); field && ScriptFields::isNumeric(*field)) {
        const QString text = ScriptFields::valueText(ScriptFields::value(s, *field));
        return text.isEmpty() ? dash() : text;
    }
    return {};
}

QVariant ScriptGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    // The header box is checked only when the whole page is ticked; a partly ticked page shows it
    // unchecked.
    if (role == Qt::CheckStateRole && section == CheckColumn)
        return allTicked() ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole)
        return {};
    // Indexed directly by section, so it needs exactly one title per column, in column order.
    static const char *const titles[] = {"",        "ID",      "Symbol",  "Exch",   "Lot",   "Min Lot",
                                         "Max Lot", "Min Qty", "Max Qty", "Status", "Expiry"};
    return QString::fromUtf8(titles[section]);
}

Qt::ItemFlags ScriptGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == CheckColumn)
        f |= Qt::ItemIsUserCheckable;
    const auto field = fieldOf(index.column());
    if (m_editable && field && *field != ScriptField::Active)
        f |= Qt::ItemIsEditable;
    return f;
}

bool ScriptGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only tick boxes are changed through setData(). Cell texts go through beginEdit() and
    // commitEdit() instead.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid) || index.column() != CheckColumn ||
        role != Qt::CheckStateRole)
        return false;
    setTicked(m_rows.at(index.row()).id, value.toInt() == Qt::Checked);
    return true;
}

void ScriptGridModel::setPage(const QList<Symbol> &rows)
{
    beginResetModel();
    m_rows = rows;
    // Ticks and an open edit belong to the old page and are dropped with it; the edit is not
    // saved. The selection is kept even if its id is not on the new page.
    m_ticked.clear();
    m_edit.reset();
    endResetModel();
    // These signals follow endResetModel(), so listeners that read the model back see the new rows
    // and the cleared state.
    Q_EMIT headerDataChanged(Qt::Horizontal, CheckColumn, CheckColumn);
    Q_EMIT ticksChanged();
    Q_EMIT editChanged();
    // The first row is selected only when nothing is selected yet, so changing pages does not move
    // an existing selection.
    if (!m_selected && !m_rows.isEmpty())
        select(m_rows.constFirst().id);
}

int ScriptGridModel::rowOf(qint64 id) const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows.at(r).id == id)
            return r;
    }
    return -1;
}

void ScriptGridModel::showRow(const Symbol &symbol)
{
    const int r = rowOf(symbol.id);
    // A record whose id is not on the current page is ignored, for example when the page changed
    // in the meantime.
    if (r < 0)
        return;
    m_rows[r] = symbol;
    Q_EMIT dataChanged(index(r, 0), index(r, ColumnCount - 1));
}

void ScriptGridModel::replace(const Symbol &symbol)
{
    showRow(symbol);
}

void ScriptGridModel::select(std::optional<qint64> id)
{
    if (m_selected == id)
        return;
    const std::optional<qint64> old = m_selected;
    m_selected = id;
    // Both the old and the new row need repainting. Either may be nullopt or on another page, and
    // is then skipped. m_selected is already updated, so data() answers with the new state for
    // both.
    for (const auto &changed : {old, id}) {
        const int r = changed ? rowOf(*changed) : -1;
        if (r >= 0)
            Q_EMIT dataChanged(index(r, 0), index(r, ColumnCount - 1), {SelectedRole, KitTableModel::RowStyleRole});
    }
    Q_EMIT selectionChanged();
}

std::optional<Symbol> ScriptGridModel::selectedSymbol() const
{
    const int r = m_selected ? rowOf(*m_selected) : -1;
    // A selection can outlive its page, so having a selected id does not guarantee a record here.
    if (r < 0)
        return std::nullopt;
    return m_rows.at(r);
}

QList<qint64> ScriptGridModel::tickedIds() const
{
    QList<qint64> ids;
    // Walks the rows rather than the set, which gives the ids in the order shown.
    for (const Symbol &s : m_rows) {
        if (m_ticked.contains(s.id))
            ids.append(s.id);
    }
    return ids;
}

void ScriptGridModel::setTicked(qint64 id, bool ticked)
{
    const int r = rowOf(id);
    // Leaving early when nothing changes also stops a view that writes the same state back from
    // causing more signals.
    if (r < 0 || m_ticked.contains(id) == ticked)
        return;
    if (ticked)
        m_ticked.insert(id);
    else
        m_ticked.remove(id);
    Q_EMIT dataChanged(index(r, CheckColumn), index(r, CheckColumn), {Qt::CheckStateRole});
    // One tick can complete or break "all ticked", so the header box has to be refreshed as well.
    Q_EMIT headerDataChanged(Qt::Horizontal, CheckColumn, CheckColumn);
    Q_EMIT ticksChanged();
}

bool ScriptGridModel::allTicked() const
{
    // std::all_of is true for an empty range; the first test keeps an empty page from showing a
    // checked header.
    return !m_rows.isEmpty() &&
        std::all_of(m_rows.cbegin(), m_rows.cend(), [this](const Symbol &s) { return m_ticked.contains(s.id); });
}

void ScriptGridModel::setAllTicked(bool ticked)
{
    m_ticked.clear();
    if (ticked) {
        for (const Symbol &s : m_rows)
            m_ticked.insert(s.id);
    }
    // An empty page has no last row: the bottom index would be for row -1, so no cell change is
    // reported.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, CheckColumn), index(int(m_rows.size()) - 1, CheckColumn), {Qt::CheckStateRole});
    Q_EMIT headerDataChanged(Qt::Horizontal, CheckColumn, CheckColumn);
    Q_EMIT ticksChanged();
}

// Callers must pass a valid row and a field from the Tab order. The record is copied into the edit
// as the base for preview, commit and cancel, and the callers emit editChanged() themselves.
void ScriptGridModel::openEdit(int row, ScriptField field)
{
    const Symbol &s = m_rows.at(row);
    m_edit = Edit{s.id, field,
                  field == ScriptField::TradingSymbol ? s.tradingsymbol
                                                      : ScriptFields::valueText(ScriptFields::value(s, field)),
                  s};
}

bool ScriptGridModel::beginEdit(int row, ScriptField field)
{
    if (!m_editable || row < 0 || row >= m_rows.size() || editablePosition(field) < 0)
        return false;
    openEdit(row, field);
    select(m_rows.at(row).id);
    Q_EMIT editChanged();
    return true;
}

QString ScriptGridModel::setEditText(const QString &typed)
{
    if (!m_edit)
        return typed;
    const ScriptField field = m_edit->field;
    m_edit->text = ScriptFields::isNumeric(field) ? ScriptFields::numericText(typed) : typed;
    if (field == ScriptField::LotSize || field == ScriptField::MaxLot) {
        // Each keystroke starts again from the record before the edit, not from the row on
        // display, so the results of earlier keystrokes do not pile up. Only the shown row
        // changes; no save is requested.
        Symbol shown = m_edit->before;
        // While typing, an empty or unfinished number previews as 0. On commit the same text gives
        // no value and no save is requested.
        const double v = ScriptFields::number(m_edit->text).value_or(0.0);
        if (field == ScriptField::LotSize)
            shown.setLotSize(v);
        else
            shown.setMaxLot(v);
        showRow(shown);
    }
    Q_EMIT editChanged();
    return m_edit->text;
}

void ScriptGridModel::commitEdit()
{
    if (!m_edit)
        return;
    // The edit is copied and closed before any signal goes out. If a listener's reaction makes the
    // cell lose focus, focusLeft() finds no open edit and the record is not saved twice.
    const Edit edit = *m_edit;
    m_edit.reset();
    Q_EMIT editChanged();
    // The record is rebuilt from the state before the edit plus the final text, so it does not
    // depend on what the row shows at that moment.
    if (const std::optional<Symbol> body = ScriptFields::withText(edit.before, edit.field, edit.text))
        Q_EMIT saveRequested(*body);
}

void ScriptGridModel::focusLeft(qint64 id, ScriptField field)
{
    // Checks both id and field because a cell's focus loss may arrive after moveEdit() has opened
    // the next one. That late call must not commit the new edit.
    if (m_edit && m_edit->id == id && m_edit->field == field)
        commitEdit();
}

void ScriptGridModel::cancelEdit()
{
    if (!m_edit)
        return;
    // Copied out first, since reset() destroys the edit that owns it. Showing it again undoes the
    // preview made by setEditText().
    const Symbol before = m_edit->before;
    m_edit.reset();
    showRow(before);
    Q_EMIT editChanged();
}

void ScriptGridModel::moveEdit(bool forward)
{
    if (!m_edit)
        return;
    // Row and position have to be read before commitEdit(), which clears m_edit.
    int row = rowOf(m_edit->id);
    qsizetype pos = editablePosition(m_edit->field) + (forward ? 1 : -1);
    commitEdit();
    // The six editable fields have positions 0 to 5. Forward from MaxQty gives 6, which becomes 0
    // in the next row; backward from TradingSymbol gives -1, which becomes 5 in the row above.
    if (pos >= kEditableCount) {
        pos = 0;
        ++row;
    } else if (pos < 0) {
        pos = kEditableCount - 1;
        --row;
    }
    // Moving past the first or last row just ends editing; the cell left behind has already been
    // committed. The check comes after the commit and so uses the row count as it is then.
    if (row < 0 || row >= m_rows.size())
        return;
    openEdit(row, ScriptFields::kEditable[pos]);
    Q_EMIT editChanged();
}

void ScriptGridModel::toggleActive(int row)
{
    if (!m_editable || row < 0 || row >= m_rows.size())
        return;
    // The row itself is not changed here. The new status appears once an updated record arrives
    // through replace() or setPage(), so a refused save leaves the old status on display.
    const Symbol &s = m_rows.at(row);
    if (const auto body =
            ScriptFields::withText(s, ScriptField::Active, s.active ? QStringLiteral("false") : QStringLiteral("true")))
        Q_EMIT saveRequested(*body);
}

#pragma once

#include "app/scripts/scriptfield.h"
#include "app/table/kittablemodel.h"
#include "model/symbol.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>

#include <optional>

/// The rows of the script grid: one page of scripts with their ticks, the selected script (kept across pages) and
/// the one cell being edited in place. Finishing an edit asks for a save through saveRequested; the owner sends it
/// and hands the stored record back through replace().
class ScriptGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        CheckColumn,
        IdColumn,
        SymbolColumn,
        ExchangeColumn,
        LotColumn,
        MinLotColumn,
        MaxLotColumn,
        MinQtyColumn,
        MaxQtyColumn,
        StatusColumn,
        ExpiryColumn,
        ColumnCount
    };
    /// The script's id, for every cell (the kit table's id role, so its delegate reads the same value).
    static constexpr int IdRole = KitTableModel::IdRole;
    /// True on the selected row; kept clear of the kit table's roles, which the grid's delegate also reads.
    static constexpr int SelectedRole = Qt::UserRole + 64;

    explicit ScriptGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Ticks a row through Qt::CheckStateRole on the check column.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    /// A reader's grid: no cell opens an editor and the status does not flip.
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    static std::optional<ScriptField> fieldOf(int column);
    static int columnOf(ScriptField field);

    /// A new page: ticks cleared, an edit in progress dropped; the first row is selected when none is.
    void setPage(const QList<Symbol> &rows);
    const QList<Symbol> &rows() const { return m_rows; }
    /// The row of a script on this page, -1 when it is not on it.
    int rowOf(qint64 id) const;
    /// Puts a stored record in place of the row with its id.
    void replace(const Symbol &symbol);

    std::optional<qint64> selectedId() const { return m_selected; }
    void select(std::optional<qint64> id);
    /// The selected script when it is on this page.
    std::optional<Symbol> selectedSymbol() const;

    QList<qint64> tickedIds() const;
    bool isTicked(qint64 id) const { return m_ticked.contains(id); }
    void setTicked(qint64 id, bool ticked);
    /// The header box: true when the page has rows and all are ticked.
    bool allTicked() const;
    /// Ticks every row of the page, or clears every tick.
    void setAllTicked(bool ticked);

    // Editing in place.
    struct Edit
    {
        qint64 id = 0;
        ScriptField field = ScriptField::TradingSymbol;
        QString text;
        Symbol before; ///< the row as it was shown when the editor opened
    };
    /// Opens the editor on a row's editable column with the cell's value as text, and selects the row.
    bool beginEdit(int row, ScriptField field);
    const std::optional<Edit> &edit() const { return m_edit; }
    /// The editor's text after typing: numeric cells keep digits and one point; while lotSize or maxLot is typed the
    /// row shows the typed number (0 when unreadable) and maxQty as their product. Returns the text kept.
    QString setEditText(const QString &typed);
    /// Enter, or the focus leaving the cell: saves (when the text gives a value) and closes the editor.
    void commitEdit();
    /// The focus leaving a cell saves only when that cell still holds the editor: a Tab has already saved it.
    void focusLeft(qint64 id, ScriptField field);
    /// Escape: closes the editor and shows the row as it was before.
    void cancelEdit();
    /// Tab (forward) or Shift+Tab: saves and opens the next editable cell, across rows; past either end it closes.
    void moveEdit(bool forward);
    /// Flips a row's status through a save.
    void toggleActive(int row);

Q_SIGNALS:
    /// A script to store: the row's record with one field replaced.
    void saveRequested(const Symbol &body);
    void selectionChanged();
    void ticksChanged();
    void editChanged();

private:
    void showRow(const Symbol &symbol);
    /// The editor on a cell, holding the cell's value as shown.
    void openEdit(int row, ScriptField field);

    QList<Symbol> m_rows;
    QSet<qint64> m_ticked;
    std::optional<qint64> m_selected;
    std::optional<Edit> m_edit;
    bool m_editable = true;
};

#pragma once

#include "app/table/kittabletypes.h"

#include <QAbstractTableModel>
#include <QHash>

#include <optional>

/// The item model behind every data table: column definitions, rows identified by id, cells that update in
/// place (dataChanged for exactly the cells that changed), sub-rows after a row and a footer row after all rows.
class KitTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ToneRole,     // int(KitTone)
        SubTextRole,  // QString
        BoldRole,     // bool
        RowStyleRole, // int(KitRowStyle)
        FlashRole,    // int: +1, -1, 0
        RowKindRole,  // int(RowKind)
        SpanTextRole, // QString
        PayloadRole,  // the row's payload
        ValueRole,    // double: the number a cell shows; invalid for text cells
    };
    enum class RowKind { Row, SubRow, Footer };

    explicit KitTableModel(QObject *parent = nullptr);

    void setColumns(const QList<KitColumn> &columns);
    const QList<KitColumn> &columns() const { return m_columns; }
    int columnOf(const QString &key) const;

    /// Replaces the rows. When the ids come in the same order as before, only the cells that changed are
    /// reported; otherwise the model resets.
    void setRows(const QList<KitRow> &rows);
    void clear();
    /// Rows and sub-rows, without the footer.
    int dataRowCount() const { return int(m_rows.size()); }
    /// Inserts a row (and its sub-rows) before the top-level row at position (end when out of range).
    void insertRow(int position, const KitRow &row);
    void appendRow(const KitRow &row) { insertRow(-1, row); }
    /// Removes a row with its sub-rows. Returns false when the id is unknown.
    bool removeRowById(const QString &id);
    /// Replaces a row's cells; emits dataChanged for the changed cells only. Returns whether anything changed.
    bool updateRow(const QString &id, const QList<KitCell> &cells);
    bool updateCell(const QString &id, int column, const KitCell &cell);
    bool updateCell(const QString &id, const QString &key, const KitCell &cell);
    void setRowStyle(const QString &id, KitRowStyle style);
    void setRowFlash(const QString &id, int direction);
    void setSubRows(const QString &parentId, const QList<KitRow> &subRows);
    /// The totals row drawn after all rows (shown only while there are rows).
    void setFooterRow(const KitRow &footer);
    void clearFooterRow();
    bool hasFooterRow() const { return m_footer.has_value(); }

    /// Model row of an id, or -1.
    int rowOf(const QString &id) const;
    QString rowId(int row) const;
    RowKind rowKind(int row) const;
    /// The row at a model row (the footer included).
    const KitRow &rowAt(int row) const;
    const KitRow *rowById(const QString &id) const;

    /// The row style hook: by default the row's own style. Views may override.
    virtual KitRowStyle rowStyle(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    /// The columns were replaced (tables re-apply widths).
    void columnsConfigured();

private:
    struct Entry
    {
        KitRow row;
        RowKind kind = RowKind::Row;
    };
    QList<Entry> flatten(const QList<KitRow> &rows, int firstIndex) const;
    /// Shows or hides the footer row after rows were added; call before removals that empty the table.
    void syncFooter(bool rowsWillRemain);
    void emitChangedCells(int row, const KitRow &before, const KitRow &after);
    void rebuildIndex() const;
    int topLevelPosition(int topIndex) const;
    int subRowEnd(int row) const;

    QList<KitColumn> m_columns;
    QList<Entry> m_rows;
    std::optional<KitRow> m_footer;
    bool m_footerVisible = false;
    mutable QHash<QString, int> m_index;
    mutable bool m_indexDirty = true;
};

#pragma once

#include <QFont>
#include <QStyledItemDelegate>

class DataTable;

/// Draws every cell of a data table: row background (alternating, hover, flash, style), text in its colour role,
/// an optional small second line, and the grid.
class KitTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit KitTableDelegate(DataTable *table);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// Background of a row as drawn (for tests and for widgets drawn over rows).
    QColor rowBackground(const QModelIndex &index) const;

private:
    DataTable *m_table;
    QFont m_font;
    QFont m_bold;
    QFont m_small;
};

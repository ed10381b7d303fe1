/*
 * Paints the first column of data rows itself, as a tick box, leaves other cells to the base
 * delegate, and then lays a tint over ledger rows.
 */
#include "clients/history/historydelegate.h"

#include "app/history/historycells.h"
#include "app/history/historyitem.h"
#include "app/history/historymodel.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/theme.h"

#include <QPainter>

HistoryDelegate::HistoryDelegate(DataTable *table)
    : KitTableDelegate(table)
{
}

// An alpha of 22 out of 255 keeps the text beneath the wash readable.
QColor HistoryDelegate::ledgerTint()
{
    QColor c = Theme::textMuted();
    c.setAlpha(22);
    return c;
}

void HistoryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    using Kind = KitTableModel::RowKind;
    const QRect r = option.rect;
    const bool dataRow = Kind(index.data(KitTableModel::RowKindRole).toInt()) == Kind::Row;
    // The base class is bypassed here, so the background and both grid lines have to be drawn by
    // hand.
    if (index.column() == HistoryCells::SelectColumn && dataRow) {
        painter->fillRect(r, rowBackground(index));
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());
        const bool checked = index.data(Qt::DisplayRole).toString() == HistoryModel::selectedMark();
        Theme::paintTickBox(*painter, r.adjusted(0, 0, 0, -1), checked ? Qt::Checked : Qt::Unchecked, true);
    } else {
        KitTableDelegate::paint(painter, option, index);
    }
    // Painted last, over the finished cell, and one pixel short so the row's bottom line keeps its
    // colour.
    if (dataRow && index.data(KitTableModel::PayloadRole).toInt() == int(HistoryItem::Kind::Transaction))
        painter->fillRect(r.adjusted(0, 0, 0, -1), ledgerTint());
}

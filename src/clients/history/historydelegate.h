#pragma once

#include "ui/kit/kittabledelegate.h"

/// Cells of the history table: the tick box of the first column and a grey tint over money ledger rows.
class HistoryDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    explicit HistoryDelegate(DataTable *table);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// The wash laid over ledger rows.
    static QColor ledgerTint();
};

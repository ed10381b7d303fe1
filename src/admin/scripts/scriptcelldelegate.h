#pragma once

#include "ui/kit/kittabledelegate.h"

/// The script grid's cells: the kit's cells, with the tick box of each row drawn in the check column.
class ScriptCellDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    using KitTableDelegate::KitTableDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#pragma once

#include "ui/kit/kittabledelegate.h"

/// The script grid's cells: the kit's cells, with each row's tick box and its status button drawn in.
class ScriptCellDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    using KitTableDelegate::KitTableDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintStatus(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

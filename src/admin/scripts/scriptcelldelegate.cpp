#include "admin/scripts/scriptcelldelegate.h"

#include "app/scripts/scriptgridmodel.h"
#include "ui/kit/theme.h"

#include <QPainter>

void ScriptCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    KitTableDelegate::paint(painter, option, index);
    if (index.column() != ScriptGridModel::CheckColumn)
        return;
    Theme::paintTickBox(*painter, option.rect, Qt::CheckState(index.data(Qt::CheckStateRole).toInt()), true);
}

#include "admin/scripts/scriptcelldelegate.h"

#include "app/scripts/scriptgridmodel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {
constexpr int kBox = 13;
} // namespace

QRect ScriptCellDelegate::boxRect(const QRect &cell)
{
    return QRect(cell.center().x() - kBox / 2, cell.center().y() - kBox / 2, kBox, kBox);
}

void ScriptCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    KitTableDelegate::paint(painter, option, index);
    if (index.column() != ScriptGridModel::CheckColumn)
        return;
    QStyleOptionButton box;
    box.rect = boxRect(option.rect);
    box.state = QStyle::State_Enabled |
        (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

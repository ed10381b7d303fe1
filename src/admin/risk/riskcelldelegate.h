#pragma once

#include "ui/kit/kittabledelegate.h"

/// Cells of the risk table: the action column shows a red "Force Close" button whose click triggers it and never
/// reaches the row; every other cell is drawn as in every data table.
class RiskCellDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    static constexpr int buttonHeight = 20;

    /// `actionColumn` -1: the table has no action column.
    RiskCellDelegate(DataTable *table, int actionColumn);

    /// The button of an action cell, centred in it.
    static QRect buttonRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

Q_SIGNALS:
    /// The button of the row with this id was clicked.
    void forceCloseClicked(const QString &rowId);

private:
    bool isButtonCell(const QModelIndex &index) const;

    int m_actionColumn;
    QPersistentModelIndex m_pressed;
};

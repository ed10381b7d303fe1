#pragma once

#include "app/orders/ordersmodel.h"
#include "ui/kit/kittabledelegate.h"

#include <functional>

/// Cells of the orders table: the status cell shows the status in its colour followed by the order's action
/// buttons (accept, modify, cancel); a click on a button triggers it and never reaches the row.
class OrderStatusDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    using ActionsProvider = std::function<OrdersModel::Actions(const QModelIndex &index)>;

    static constexpr int buttonWidth = 24;
    static constexpr int buttonHeight = 20;
    static constexpr int buttonGap = 3;

    OrderStatusDelegate(DataTable *table, ActionsProvider actions);

    /// The button rectangles of a status cell, in the order accept, modify, cancel (only those the order has).
    static QList<QPair<OrdersModel::Action, QRect>> buttonRects(const QRect &cell, OrdersModel::Actions actions);
    /// The hover title of an action button.
    static QString hoverTitle(OrdersModel::Action action);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void actionTriggered(const QModelIndex &index, OrdersModel::Action action);

private:
    OrdersModel::Action actionAt(const QStyleOptionViewItem &option, const QModelIndex &index, const QPoint &pos) const;

    ActionsProvider m_actions;
    QPersistentModelIndex m_pressed;
    OrdersModel::Action m_pressedAction = OrdersModel::NoAction;
};

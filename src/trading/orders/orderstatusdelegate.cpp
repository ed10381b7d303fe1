/*
 * Draws the status cell as coloured text with action buttons at its right end, and handles their
 * clicks and tooltips; other cells go to KitTableDelegate. Painting, hit testing and tooltips all
 * take their rectangles from buttonRects() and ask the actions provider afresh, so the place that
 * reacts is the place that is drawn. A press is remembered in m_pressed and m_pressedAction, and
 * only a release on the same button of the same cell emits actionTriggered.
 */
#include "trading/orders/orderstatusdelegate.h"

#include "app/table/kittablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

struct ButtonLook
{
    Icons::Name icon;
    QColor color;
    QColor soft;
};

// Cancel falls through to the closing return. NoAction would as well, but buttonRects() never
// yields it.
ButtonLook lookOf(OrdersModel::Action action)
{
    switch (action) {
    case OrdersModel::AcceptAction:
        return {Icons::Name::Check, Theme::profit(), Theme::profitSoft()};
    case OrdersModel::ModifyAction:
        return {Icons::Name::Edit, Theme::accent(), Theme::accentSoft()};
    case OrdersModel::CancelAction:
    case OrdersModel::NoAction:
        break;
    }
    return {Icons::Name::Close, Theme::danger(), Theme::dangerSoft()};
}

} // namespace

OrderStatusDelegate::OrderStatusDelegate(DataTable *table, ActionsProvider actions)
    : KitTableDelegate(table)
    , m_actions(std::move(actions))
{
}

// Sets the buttons against the right edge, leaving 6 free pixels. In a cell with left 0 and width
// 200, right() is 199 and three buttons start at 199 - 6 - 3 * 27 + 3 + 1 = 116, then 143 and 170;
// the last ends at 193. A single button starts at 170.
QList<QPair<OrdersModel::Action, QRect>> OrderStatusDelegate::buttonRects(const QRect &cell,
                                                                          OrdersModel::Actions actions)
{
    QList<OrdersModel::Action> order;
    for (OrdersModel::Action a : {OrdersModel::AcceptAction, OrdersModel::ModifyAction, OrdersModel::CancelAction}) {
        if (actions.testFlag(a))
            order.append(a);
    }
    QList<QPair<OrdersModel::Action, QRect>> out;
    int x = cell.right() - 6 - int(order.size()) * (buttonWidth + buttonGap) + buttonGap + 1;
    // One pixel of height is left out for the line under the row: a cell 30 high puts the button
    // (30 - 1 - 20) / 2 = 4 below its top.
    const int y = cell.top() + (cell.height() - 1 - buttonHeight) / 2;
    for (OrdersModel::Action a : order) {
        out.append({a, QRect(x, y, buttonWidth, buttonHeight)});
        x += buttonWidth + buttonGap;
    }
    return out;
}

QString OrderStatusDelegate::hoverTitle(OrdersModel::Action action)
{
    switch (action) {
    case OrdersModel::AcceptAction:
        return QStringLiteral("Accept & Execute Order");
    case OrdersModel::ModifyAction:
        return QStringLiteral("Modify Order");
    case OrdersModel::CancelAction:
        return QStringLiteral("Cancel Order");
    case OrdersModel::NoAction:
        break;
    }
    return QString();
}

void OrderStatusDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != OrdersModel::StatusColumn ||
        KitTableModel::RowKind(index.data(KitTableModel::RowKindRole).toInt()) != KitTableModel::RowKind::Row) {
        KitTableDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    painter->save();
    // The base class does not paint this cell, so the row background and the bottom line have to
    // be drawn here.
    painter->fillRect(r, rowBackground(index));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    const auto buttons = buttonRects(r, m_actions ? m_actions(index) : OrdersModel::Actions());
    // The text gets what the buttons leave. With the first button at 116 it ends at 108 and is 100
    // wide from 8; in a narrow cell qMax keeps the width from going negative.
    const int textRight = buttons.isEmpty() ? r.right() - 8 : buttons.first().second.left() - 8;
    const QRect textRect(r.left() + 8, r.top(), qMax(0, textRight - r.left() - 8), r.height() - 1);
    const QFont font = Theme::font(Theme::smallFontPx, true);
    painter->setFont(font);
    painter->setPen(Theme::toneColor(KitTone(index.data(KitTableModel::ToneRole).toInt())));
    painter->drawText(
        textRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width()));
    painter->setRenderHint(QPainter::Antialiasing);
    for (const auto &[action, rect] : buttons) {
        const ButtonLook look = lookOf(action);
        const bool pressed = m_pressed == index && m_pressedAction == action;
        QColor edge = look.color;
        edge.setAlpha(pressed ? 200 : 90);
        painter->setPen(QPen(edge, 1));
        painter->setBrush(pressed ? look.color.lighter(170) : look.soft);
        // The half-pixel inset keeps the one-pixel outline inside the rectangle and on whole
        // pixels, so antialiasing does not blur it.
        painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);
        const qreal s = 12;
        Icons::paint(*painter, QRectF(rect.center().x() - s / 2 + 0.5, rect.center().y() - s / 2 + 0.5, s, s),
                     look.icon, look.color);
    }
    painter->restore();
}

// pos must be in the same coordinates as option.rect. Gaps, the text and a delegate without a
// provider all give NoAction.
OrdersModel::Action OrderStatusDelegate::actionAt(const QStyleOptionViewItem &option, const QModelIndex &index,
                                                  const QPoint &pos) const
{
    if (index.column() != OrdersModel::StatusColumn || !m_actions)
        return OrdersModel::NoAction;
    for (const auto &[action, rect] : buttonRects(option.rect, m_actions(index))) {
        if (rect.contains(pos))
            return action;
    }
    return OrdersModel::NoAction;
}

bool OrderStatusDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (index.column() != OrdersModel::StatusColumn)
        return KitTableDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a quick double click arrives as MouseButtonDblClick, so it has to count
    // as a press or that click would be lost.
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        // The index is kept as a persistent one, so it still points to the same order if rows are
        // inserted or removed before the release.
        m_pressed = index;
        m_pressedAction =
            me->button() == Qt::LeftButton ? actionAt(option, index, me->position().toPoint()) : OrdersModel::NoAction;
        return true; // the status cell keeps its clicks from the row
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const OrdersModel::Action action = actionAt(option, index, me->position().toPoint());
        // Pressing Accept, sliding to Cancel and releasing there does nothing. NoAction is ruled
        // out by itself because a press and release on the text would otherwise match.
        const bool fire = me->button() == Qt::LeftButton && action != OrdersModel::NoAction && m_pressed == index &&
            m_pressedAction == action;
        // The press is cleared before the signal, since a slot may change the model or open a
        // window and must not find it still set.
        m_pressed = QPersistentModelIndex();
        m_pressedAction = OrdersModel::NoAction;
        if (fire)
            Q_EMIT actionTriggered(index, action);
        return true;
    }
    default:
        break;
    }
    return KitTableDelegate::editorEvent(event, model, option, index);
}

bool OrderStatusDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Only a tooltip request over a button is answered here; the rest of the cell, other events
    // and a null event go to the base class.
    if (event && event->type() == QEvent::ToolTip) {
        const OrdersModel::Action action = actionAt(option, index, event->pos());
        if (action != OrdersModel::NoAction) {
            QToolTip::showText(event->globalPos(), hoverTitle(action), view);
            return true;
        }
    }
    return KitTableDelegate::helpEvent(event, view, option, index);
}

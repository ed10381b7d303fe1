#pragma once

#include "ui/kit/kittabledelegate.h"

#include <QList>
#include <QPair>
#include <QPersistentModelIndex>
#include <QRect>

/// Draws the approval queues' own cells: the method and status badges, the wrapping withdrawal details, and the
/// actions cell (approve, reject, copy, the turning chevron), whose clicks stay out of the row; gives the hover
/// titles of the buttons and of the requester.
class WalletCellDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    enum class Action { Approve, Reject, Copy, Chevron };

    /// What the delegate needs to know of the queue.
    struct Setup
    {
        bool withdrawals = true;
        bool canDecide = false;
        int actionsColumn = -1; // -1: none
        QString approveLabel;
        QString rejectLabel;
        QString approveHoverTitle;
        QString rejectHoverTitle;
    };

    WalletCellDelegate(DataTable *table, Setup setup);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    /// The buttons of an actions cell, in the cell's coordinates; `copied`: the copy button reads "Copied!".
    QList<QPair<Action, QRect>> buttons(const QRect &cell, bool copied) const;
    /// The hover title of a button ("" for the chevron).
    QString hoverTitle(Action action) const;
    /// The last press landed in an actions cell: the click or double-click it starts belongs to the buttons, and
    /// the view leaves the row alone.
    bool pressedInActions() const { return m_pressInActions; }

Q_SIGNALS:
    void actionClicked(const QString &rowId, WalletCellDelegate::Action action);

private:
    bool isActionsCell(const QModelIndex &index) const;
    void paintBase(QPainter *painter, const QRect &r, const QModelIndex &index) const;
    void paintBadge(QPainter *painter, const QRect &r, const QString &text, const QColor &color) const;
    void paintActions(QPainter *painter, const QRect &r, const QModelIndex &index) const;
    /// Small text wrapped within the box, cut with an ellipsis after the lines that fit.
    void paintWrapped(QPainter *painter, const QRect &box, const QString &text, const QColor &color) const;

    Setup m_setup;
    QPersistentModelIndex m_pressed;
    Action m_pressedAction = Action::Approve;
    bool m_pressInActions = false;
};

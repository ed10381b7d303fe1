#pragma once

#include "ui/kit/kittabledelegate.h"

#include <QPersistentModelIndex>

/// Cells of the Deployment Registry: rows in force tinted light green, the status as a button ("ACTIVE" green,
/// "STBY" grey) that switches the record, the policy with a lock (forced) or a shield (optional), and, while the
/// pointer is over a row, its "View Payload" and "Delete Record" buttons. A click on a button triggers it and never
/// reaches the row. A busy row is dimmed and takes no clicks.
class ReleaseCellDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    enum class Action { None, Toggle, ViewPayload, Delete };

    static constexpr int buttonSize = 20;
    static constexpr int buttonGap = 4;

    /// Row payload: a QVariantMap with "id", "active", "forceUpdate", "busy" and "payload" (the address opens).
    /// `canManage`: the status is a button and "Delete Record" is offered.
    ReleaseCellDelegate(DataTable *table, bool canManage);

    /// Where the status button of a status cell is drawn.
    static QRect statusRect(const QRect &cell, const QString &text);
    /// Where the action buttons of an actions cell are drawn, in the order view, delete; only those offered for
    /// the row.
    QList<QPair<Action, QRect>> actionRects(const QRect &cell, const QModelIndex &index) const;
    static QString hoverTitle(Action action);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    void actionTriggered(qint64 id, ReleaseCellDelegate::Action action);

private:
    Action actionAt(const QStyleOptionViewItem &option, const QModelIndex &index, const QPoint &pos) const;
    QColor background(const QModelIndex &index, bool active) const;
    void paintText(QPainter *painter, const QRect &r, const QModelIndex &index, bool bold) const;
    void paintStatus(QPainter *painter, const QRect &r, const QModelIndex &index, bool active) const;
    void paintPolicy(QPainter *painter, const QRect &r, const QModelIndex &index, bool forced) const;
    void paintActions(QPainter *painter, const QRect &r, const QModelIndex &index) const;

    DataTable *m_table;
    bool m_canManage;
    QPersistentModelIndex m_pressed;
    Action m_pressedAction = Action::None;
};

#pragma once

#include "ui/kit/kittabledelegate.h"

#include <QPersistentModelIndex>

/// Cells of the Bank Manager table: the beneficiary after its type icon, the type as a badge, the status with a
/// pulsing green dot, and the row's three action buttons (a spinner instead while an action runs on the row, whose
/// cells are then dimmed). A click on a button triggers it and never reaches the row.
class GatewayCellDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    enum class Action { None, Edit, Toggle, Delete };

    static constexpr int buttonSize = 20;
    static constexpr int buttonGap = 4;

    /// Row payload: a QVariantMap with "id", "type", "active" and "busy".
    GatewayCellDelegate(DataTable *table, int beneficiaryColumn, int typeColumn, int statusColumn, int actionsColumn);

    /// Where the three buttons of an actions cell are drawn, in the order edit, toggle, delete.
    static QList<QPair<Action, QRect>> buttonRects(const QRect &cell);
    /// The hover title of a button of a gateway that is `active` or not.
    static QString hoverTitle(Action action, bool active);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    /// One step of the busy spinners and of the status dots' pulse (the view calls it from its timer).
    void advance();
    /// The status dot's opacity now, 0.35 to 1.
    qreal pulse() const;

Q_SIGNALS:
    void actionTriggered(qint64 id, GatewayCellDelegate::Action action);

private:
    Action actionAt(const QStyleOptionViewItem &option, const QModelIndex &index, const QPoint &pos) const;
    void paintBase(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintBeneficiary(QPainter *painter, const QRect &r, const QModelIndex &index, bool upi) const;
    void paintBadge(QPainter *painter, const QRect &r, const QString &text, bool upi) const;
    void paintStatus(QPainter *painter, const QRect &r, bool active) const;
    void paintActions(QPainter *painter, const QRect &r, const QModelIndex &index, bool active) const;
    void paintSpinner(QPainter *painter, const QRect &r) const;

    int m_beneficiaryColumn;
    int m_typeColumn;
    int m_statusColumn;
    int m_actionsColumn;
    int m_angle = 0;
    int m_phase = 0;
    QPersistentModelIndex m_pressed;
    Action m_pressedAction = Action::None;
};

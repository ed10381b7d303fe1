#pragma once

#include "ui/kit/kittabledelegate.h"

class QPainter;

/// Cells of the positions table: the tick box of the first column, a green tint over selected rows, a pulse over
/// rows being closed and stale prices and P&L dimmed; everything else as every data table draws it.
class PositionsDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    explicit PositionsDelegate(DataTable *table);

    /// 0..1: how strongly rows being closed are washed out now (the view animates it).
    void setPulse(qreal pulse) { m_pulse = pulse; }
    qreal pulse() const { return m_pulse; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// The selected-row tint.
    static QColor selectedTint();

    /// A current price or P&L priced from a stale quote (drawn in the palette's disabled ink).
    static bool isStaleFigure(const QModelIndex &index);

private:
    void paintStale(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    qreal m_pulse = 0.0;
};

#pragma once

#include "ui/kit/kittabledelegate.h"

/// Draws the policy lists' special cells: the status dot and the MIS / CNC trade-type tags. Other cells are drawn as
/// in every table.
class PolicyCellDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    /// Payload of a row: a QVariantMap with "active", "mis" and "cnc" (bool). `tradeColumn` -1: no such column.
    PolicyCellDelegate(DataTable *table, int statusColumn, int tradeColumn);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintBase(QPainter *painter, const QRect &r, const QModelIndex &index) const;

    int m_statusColumn;
    int m_tradeColumn;
};

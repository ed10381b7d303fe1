#pragma once

#include "ui/kit/kittabledelegate.h"

/// Draws one column of a summary table as a small badge: the cell's text on a soft fill of its tone's colour
/// (green for a profit tone, red for a loss tone). Other cells are drawn as in every table.
class SideBadgeDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    SideBadgeDelegate(DataTable *table, int badgeColumn);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_badgeColumn;
};

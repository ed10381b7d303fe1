#pragma once

#include "ui/kit/kittabledelegate.h"

/// Draws the report tables: the status of a money transaction as a badge in its colour; every other cell as in
/// every table.
class ReportCellDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    explicit ReportCellDelegate(DataTable *table);

    /// The column drawn as a badge; -1 for none.
    void setBadgeColumn(int column) { m_badgeColumn = column; }
    int badgeColumn() const { return m_badgeColumn; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// The badge colour of a status: done in green, waiting in amber, refused in red, anything else slate.
    static QColor statusColor(const QString &status);

private:
    int m_badgeColumn = -1;
};

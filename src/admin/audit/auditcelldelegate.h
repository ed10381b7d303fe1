#pragma once

#include "app/audit/auditactiontypes.h"
#include "ui/kit/kittabledelegate.h"

/// Draws the Action cell of the audit journal: a warning mark for switch changes or a check mark, then the action
/// code as a badge in its type's colour. Other cells are drawn as in every table.
class AuditCellDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    /// Payload of a row: a QVariantMap with "hue" (int of AuditHue) and "toggle" (bool).
    AuditCellDelegate(DataTable *table, int actionColumn);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// The theme's colour of a badge hue.
    static QColor colorOf(AuditHue hue);

private:
    int m_actionColumn;
};

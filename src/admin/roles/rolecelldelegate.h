#pragma once

#include "ui/kit/kittabledelegate.h"

/// Draws the role list's special cells: a shield before protected role names and the permission badges in
/// their group's colours. Other cells are drawn as in every table.
class RoleCellDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    /// Payload of a row: a QVariantMap with "protected" (bool), "codes" (QStringList) and "more" (QString).
    RoleCellDelegate(DataTable *table, int nameColumn, int badgeColumn);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// A small shield shape in `rect`.
    static void paintShield(QPainter *painter, const QRectF &rect, const QColor &color);

private:
    void paintBadges(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    int m_nameColumn;
    int m_badgeColumn;
};

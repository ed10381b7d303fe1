#pragma once

#include "ui/kit/kittabledelegate.h"

/// Draws the Live Sessions table's own cells: the selection box (a spinner while the row's logout is under way),
/// the type as a coloured tag, and a phone or desktop mark before the device. Other cells as in every table.
class SessionCellDelegate : public KitTableDelegate
{
    Q_OBJECT
public:
    /// Row payload: a QVariantMap with "selected", "busy", "phone" and "client" (bools).
    SessionCellDelegate(DataTable *table, int selectColumn, int typeColumn, int deviceColumn);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// Turns the busy rows' spinners one step (the view calls it from its timer).
    void advanceSpinner() { m_angle = (m_angle + 30) % 360; }

    static void paintPhone(QPainter *painter, const QRectF &rect, const QColor &color);
    static void paintDesktop(QPainter *painter, const QRectF &rect, const QColor &color);

private:
    void paintSelect(QPainter *painter, const QRect &rect, const QVariantMap &payload) const;
    void paintType(QPainter *painter, const QRect &rect, const QString &text, bool client) const;
    void paintBase(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    int m_selectColumn;
    int m_typeColumn;
    int m_deviceColumn;
    int m_angle = 0;
};

#include "trading/positions/positionsdelegate.h"

#include "trading/positions/positionsviewmodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/kittablemodel.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

PositionsDelegate::PositionsDelegate(DataTable *table)
    : KitTableDelegate(table)
{
}

QColor PositionsDelegate::selectedTint()
{
    QColor c = Theme::profit();
    c.setAlpha(34);
    return c;
}

void PositionsDelegate::paintBox(QPainter &p, const QRect &rect, Box box, bool enabled)
{
    const int s = 13;
    const QRectF r(rect.center().x() - s / 2.0 + 0.5, rect.center().y() - s / 2.0 + 0.5, s - 1, s - 1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const bool filled = box != Box::Unchecked;
    const QColor on = Theme::profit();
    p.setPen(QPen(!enabled ? Theme::borderLight() : filled ? on : Theme::border(), 1));
    p.setBrush(!enabled ? Theme::surfaceAlt() : filled ? on : Theme::surface());
    p.drawRoundedRect(r, 2, 2);
    if (enabled && box == Box::Checked) {
        QPainterPath tick;
        tick.moveTo(r.left() + 3, r.center().y() + 0.2);
        tick.lineTo(r.left() + 5.3, r.bottom() - 3.2);
        tick.lineTo(r.right() - 2.8, r.top() + 3.2);
        p.setPen(QPen(Qt::white, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else if (enabled && box == Box::Partial) {
        p.setPen(QPen(Qt::white, 1.7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + 3, r.center().y()), QPointF(r.right() - 3, r.center().y()));
    }
    p.restore();
}

void PositionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    using Kind = KitTableModel::RowKind;
    const auto kind = Kind(index.data(KitTableModel::RowKindRole).toInt());
    const QRect r = option.rect;
    if (index.column() == PositionsViewModel::SelectColumn) {
        painter->fillRect(r, rowBackground(index));
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor(0xee, 0xf0, 0xf3));
        if (kind == Kind::Footer) {
            painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), Theme::border());
        } else {
            const bool selectable = KitTone(index.data(KitTableModel::ToneRole).toInt()) != KitTone::Muted;
            const bool checked = index.data(Qt::DisplayRole).toString() == PositionsViewModel::selectedMark;
            paintBox(*painter, r.adjusted(0, 0, 0, -1), checked ? Box::Checked : Box::Unchecked, selectable);
        }
    } else {
        KitTableDelegate::paint(painter, option, index);
    }
    if (kind == Kind::Footer)
        return;
    const QModelIndex mark = index.siblingAtColumn(PositionsViewModel::SelectColumn);
    if (mark.data(Qt::DisplayRole).toString() == PositionsViewModel::selectedMark)
        painter->fillRect(r.adjusted(0, 0, 0, -1), selectedTint());
    if (KitRowStyle(index.data(KitTableModel::RowStyleRole).toInt()) == KitRowStyle::Muted) {
        QColor wash = Theme::surface();
        wash.setAlphaF(0.25 + 0.4 * m_pulse);
        painter->fillRect(r.adjusted(0, 0, 0, -1), wash);
    }
}

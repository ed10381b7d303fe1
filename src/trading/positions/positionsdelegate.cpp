/*
 * Paints the cells of the positions table in two steps: first the cell itself, then translucent
 * layers for selected and closing rows. paint chooses between the tick box, paintStale and the
 * base delegate, and afterwards reads row-wide state from the index, so each cell of a row applies
 * the same layer by itself. The pulse value is set from outside and takes effect at the next
 * repaint.
 */
#include "trading/positions/positionsdelegate.h"

#include "app/positions/positionsmodel.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/theme.h"

#include <QPainter>

PositionsDelegate::PositionsDelegate(DataTable *table)
    : KitTableDelegate(table)
{
}

QColor PositionsDelegate::selectedTint()
{
    QColor c = Theme::profit();
    // 34 of 255 is about 13 percent opacity, so the text painted beneath stays readable.
    c.setAlpha(34);
    return c;
}

bool PositionsDelegate::isStaleFigure(const QModelIndex &index)
{
    // A cell with no text is not stale, even when its row is marked so, and goes through the base
    // delegate.
    const int column = index.column();
    return (column == PositionsModel::CurrentPriceColumn || column == PositionsModel::PnlColumn) &&
        index.data(PositionsModel::StaleRole).toBool() && !index.data(Qt::DisplayRole).toString().isEmpty();
}

void PositionsDelegate::paintStale(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // As every data table draws the cell, in the palette's disabled ink: the figure no longer reads as live.
    const QRect r = option.rect;
    painter->fillRect(r, rowBackground(index));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());
    if (KitTableModel::RowKind(index.data(KitTableModel::RowKindRole).toInt()) == KitTableModel::RowKind::Footer)
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), Theme::border());
    const QFont font = Theme::font(Theme::fontPx, index.data(KitTableModel::BoldRole).toBool());
    // Leaves 8 pixels on each side and keeps off the bottom line: a cell of 100 by 34 gives text
    // 84 by 33.
    const QRect textRect = r.adjusted(8, 0, -8, -1);
    // Only the horizontal part of the model's alignment is kept, since the vertical centring is
    // added when drawing.
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
    painter->setFont(font);
    painter->setPen(Theme::textDisabled());
    painter->drawText(textRect, int(align | Qt::AlignVCenter),
                      QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
}

void PositionsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    using Kind = KitTableModel::RowKind;
    const auto kind = Kind(index.data(KitTableModel::RowKindRole).toInt());
    const QRect r = option.rect;
    if (index.column() == PositionsModel::SelectColumn) {
        painter->fillRect(r, rowBackground(index));
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());
        if (kind == Kind::Footer) {
            painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), Theme::border());
        } else {
            const bool selectable = KitTone(index.data(KitTableModel::ToneRole).toInt()) != KitTone::Muted;
            const bool checked = index.data(Qt::DisplayRole).toString() == PositionsModel::selectedMark;
            Theme::paintTickBox(*painter, r.adjusted(0, 0, 0, -1), checked ? Qt::Checked : Qt::Unchecked, selectable);
        }
    } else if (isStaleFigure(index)) {
        paintStale(painter, option, index);
    } else {
        KitTableDelegate::paint(painter, option, index);
    }
    // The footer is not a position, so it gets neither tint nor wash.
    if (kind == Kind::Footer)
        return;
    // The mark is read from the select column whichever cell is being painted, which is how the
    // tint covers the whole row.
    const QModelIndex mark = index.siblingAtColumn(PositionsModel::SelectColumn);
    if (mark.data(Qt::DisplayRole).toString() == PositionsModel::selectedMark)
        painter->fillRect(r.adjusted(0, 0, 0, -1), selectedTint());
    if (KitRowStyle(index.data(KitTableModel::RowStyleRole).toInt()) == KitRowStyle::Muted) {
        QColor wash = Theme::surface();
        // The opacity runs from 0.25 at pulse 0 through 0.45 at 0.5 to 0.65 at 1, so a closing row
        // stays washed out even at the pulse's lowest point.
        wash.setAlphaF(0.25 + 0.4 * m_pulse);
        painter->fillRect(r.adjusted(0, 0, 0, -1), wash);
    }
}

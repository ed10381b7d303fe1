/*
 * Paints the cells of one chosen column as centred, rounded badges and hands every other cell to
 * the base delegate. Text and tone come from the model's roles on each paint, so the delegate
 * keeps nothing but the column number.
 */
#include "admin/summaries/sidebadgedelegate.h"

#include "app/table/kittablemodel.h"
#include "ui/kit/theme.h"

#include <QPainter>

SideBadgeDelegate::SideBadgeDelegate(DataTable *table, int badgeColumn)
    : KitTableDelegate(table)
    , m_badgeColumn(badgeColumn)
{
}

void SideBadgeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto kind = KitTableModel::RowKind(index.data(KitTableModel::RowKindRole).toInt());
    // Rows of another kind than Row keep the base drawing even in the badge column.
    if (index.column() != m_badgeColumn || kind != KitTableModel::RowKind::Row) {
        KitTableDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    painter->save();
    // The base paint is skipped for a badge, so the background and the bottom and right grid lines
    // are drawn here.
    painter->fillRect(r, rowBackground(index));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());
    const QString text = index.data().toString();
    const auto tone = KitTone(index.data(KitTableModel::ToneRole).toInt());
    const QColor color = tone == KitTone::Profit ? Theme::profit()
        : tone == KitTone::Loss                  ? Theme::loss()
                                                 : Theme::textMuted();
    const QFont font = Theme::font(Theme::smallFontPx, true);
    const QFontMetrics fm(font);
    const qreal h = fm.height() + 4;
    // With a text 30 wide in a cell 80 wide, w is min(44, 72) = 44 and the badge starts 18 from
    // the left. A long text stops at the cell width less 8 and is elided below.
    const qreal w = std::min<qreal>(fm.horizontalAdvance(text) + 14, r.width() - 8);
    const QRectF badge(r.left() + (r.width() - w) / 2.0, r.top() + (r.height() - 1 - h) / 2.0, w, h);
    painter->setRenderHint(QPainter::Antialiasing);
    // Leaves out the last pixel row and column, so a badge cannot cover the grid lines.
    painter->setClipRect(r.adjusted(0, 0, -1, -1));
    painter->setPen(QPen(Theme::alpha(color, 90), 1));
    painter->setBrush(Theme::alpha(color, 30));
    painter->drawRoundedRect(badge, 3, 3);
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(badge, Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, int(w) - 6));
    painter->restore();
}

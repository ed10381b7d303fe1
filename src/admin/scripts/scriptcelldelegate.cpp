/*
 * Draws the script grid's cells on top of what the kit's delegate paints. Ordinary columns go
 * straight through to the base class. The check column gets its tick box after the base has
 * painted, so the background doesn't cover it, and the status column takes its own path, which
 * turns the text into a rounded pill.
 */
#include "admin/scripts/scriptcelldelegate.h"

#include "app/scripts/scriptgridmodel.h"
#include "ui/kit/theme.h"

#include <QFontMetrics>
#include <QPainter>

void ScriptCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() == ScriptGridModel::StatusColumn) {
        paintStatus(painter, option, index);
        return;
    }
    KitTableDelegate::paint(painter, option, index);
    if (index.column() != ScriptGridModel::CheckColumn)
        return;
    Theme::paintTickBox(*painter, option.rect, Qt::CheckState(index.data(Qt::CheckStateRole).toInt()), true);
}

void ScriptCellDelegate::paintStatus(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // the row's background and grid from a cell without text, then the status as a small button
    KitTableDelegate::paint(painter, option, index.siblingAtColumn(ScriptGridModel::CheckColumn));
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool active = text == QStringLiteral("Active");
    const QColor color = active ? Theme::profit() : Theme::textMuted();
    const QFont font = Theme::font(Theme::smallFontPx, true);
    const qreal w = QFontMetrics(font).horizontalAdvance(text) + 16;
    const QRect r = option.rect;
    // The width leaves 8 px on either side of the centred text, so a 34 px text gives a 50 px
    // pill. The half pixel puts the 1 px outline on pixel centres, where antialiasing keeps it
    // sharp.
    const QRectF pill(r.left() + 8 + 0.5, r.center().y() - 8 + 0.5, w, 16);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Theme::alpha(color, 110), 1));
    painter->setBrush(active ? Theme::profitSoft() : Theme::surfaceAlt());
    painter->drawRoundedRect(pill, Theme::radius, Theme::radius);
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(pill, Qt::AlignCenter, text);
    painter->restore();
}

/*
 * Paints the status and trade columns by hand from the row's payload map and hands the other cells
 * to the base delegate. paint() decides which case applies, lays down the background and grid
 * lines through paintBase(), then draws the dot or the tags on top.
 */
#include "admin/policies/policycelldelegate.h"

#include "app/table/kittablemodel.h"
#include "ui/kit/theme.h"

#include <QPainter>

PolicyCellDelegate::PolicyCellDelegate(DataTable *table, int statusColumn, int tradeColumn)
    : KitTableDelegate(table)
    , m_statusColumn(statusColumn)
    , m_tradeColumn(tradeColumn)
{
}

void PolicyCellDelegate::paintBase(QPainter *painter, const QRect &r, const QModelIndex &index) const
{
    // The background goes first, or it would cover the two lines. bottom() and right() are the
    // last pixels inside the cell, so the lines stay within it.
    painter->fillRect(r, rowBackground(index));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());
}

void PolicyCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap payload = index.data(KitTableModel::PayloadRole).toMap();
    // A row with an empty payload falls back to the normal drawing. A column of -1 matches no
    // valid index, which is how a list goes without trade tags.
    const bool special = (index.column() == m_statusColumn || index.column() == m_tradeColumn) && !payload.isEmpty();
    if (!special) {
        KitTableDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    paintBase(painter, r, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.column() == m_statusColumn) {
        const bool active = payload.value(QStringLiteral("active")).toBool();
        const QColor dot = active ? Theme::online() : Theme::textDisabled();
        QColor halo = dot;
        halo.setAlpha(50);
        // center() gives whole pixels; the 0.5 moves to the middle of that pixel. A cell 21 px
        // wide starting at 0 gives 10 + 0.5.
        const QPointF c(r.center().x() + 0.5, r.center().y() + 0.5);
        painter->setPen(Qt::NoPen);
        painter->setBrush(halo);
        painter->drawEllipse(c, 6, 6);
        painter->setBrush(dot);
        painter->drawEllipse(c, 3.5, 3.5);
    } else {
        const QFont font = Theme::font(9, true);
        const QFontMetrics fm(font);
        painter->setFont(font);
        qreal x = r.left() + 8;
        const qreal h = 16;
        const qreal y = r.center().y() - h / 2 + 0.5;
        for (const auto &[key, text] : {std::pair{QStringLiteral("mis"), QStringLiteral("MIS")},
                                        std::pair{QStringLiteral("cnc"), QStringLiteral("CNC")}}) {
            const bool lit = payload.value(key).toBool();
            // The text gets 6 px on each side. A 20 px text makes a 32 px tag, and the next one
            // starts 4 px after it.
            const qreal w = fm.horizontalAdvance(text) + 12;
            painter->setPen(QPen(lit ? Theme::toolCheckedBorder() : Theme::borderLight(), 1));
            painter->setBrush(lit ? Theme::accentSoft() : Theme::surfaceAlt());
            painter->drawRoundedRect(QRectF(x, y, w, h), 3, 3);
            painter->setPen(lit ? Theme::accent() : Theme::textDisabled());
            painter->drawText(QRectF(x, y, w, h), Qt::AlignCenter, text);
            x += w + 4;
        }
    }
    painter->restore();
}

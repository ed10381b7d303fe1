/*
 * Paints one chosen column of a table as coloured status badges and leaves other columns, and
 * empty cells, to KitTableDelegate. The badge path does not call the base class, so it draws the
 * row background and grid lines itself before the badge.
 */
#include "admin/reports/reportcelldelegate.h"

#include "ui/kit/theme.h"

#include <QPainter>

ReportCellDelegate::ReportCellDelegate(DataTable *table)
    : KitTableDelegate(table)
{
}

QColor ReportCellDelegate::statusColor(const QString &status)
{
    // Case is ignored, so "Pending" and "PENDING" share a colour; unknown texts fall through to
    // slate.
    const QString s = status.toUpper();
    if (s == QLatin1String("COMPLETED") || s == QLatin1String("APPROVED") || s == QLatin1String("SUCCESS"))
        return Theme::Badge::emerald();
    if (s == QLatin1String("PENDING") || s == QLatin1String("PROCESSING"))
        return Theme::Badge::amber();
    if (s == QLatin1String("REJECTED") || s == QLatin1String("FAILED") || s == QLatin1String("CANCELLED"))
        return Theme::Badge::rose();
    return Theme::Badge::slate();
}

void ReportCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data().toString();
    if (index.column() != m_badgeColumn || text.isEmpty()) {
        KitTableDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    painter->fillRect(r, rowBackground(index));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());

    const QColor color = statusColor(text);
    const QFont font = Theme::font(9, true);
    const QFontMetrics fm(font);
    const qreal h = 16;
    const qreal x = r.left() + 8;
    const qreal y = r.center().y() - h / 2 + 0.5;
    const qreal needed = fm.horizontalAdvance(text) + 12;
    // Narrows the badge to the cell. In a cell 100 wide starting at 0, x is 8 and right() is 99,
    // leaving 87: a text 60 wide needs 72 and fits, one 90 wide needs 102, so the badge is cut to
    // 87 and the text elided to 75.
    const qreal w = std::min<qreal>(needed, r.right() - x - 4);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Leaves out the last pixel column and row, where the grid lines were just drawn.
    painter->setClipRect(r.adjusted(0, 0, -1, -1));
    painter->setPen(QPen(Theme::alpha(color, 90), 1));
    painter->setBrush(Theme::alpha(color, 28));
    painter->drawRoundedRect(QRectF(x, y, w, h), 3, 3);
    painter->setFont(font);
    painter->setPen(color.darker(115));
    painter->drawText(QRectF(x + 6, y, w - 10, h), Qt::AlignVCenter | Qt::AlignLeft,
                      w < needed ? fm.elidedText(text, Qt::ElideRight, int(w - 12)) : text);
    painter->restore();
}

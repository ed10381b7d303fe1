/*
 * Paints the two special columns of the role table and leaves the other cells to KitTableDelegate.
 * The data comes from the row's payload map, which the role list fills: "protected" puts a shield
 * before the name, while "codes" and "more" become badges with a trailing text. Both special paths
 * draw the row background and the border lines themselves wherever the base painter does not
 * reach.
 */
#include "admin/roles/rolecelldelegate.h"

#include "app/roles/permissiongroups.h"
#include "app/table/kittablemodel.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QPainterPath>

RoleCellDelegate::RoleCellDelegate(DataTable *table, int nameColumn, int badgeColumn)
    : KitTableDelegate(table)
    , m_nameColumn(nameColumn)
    , m_badgeColumn(badgeColumn)
{
}

void RoleCellDelegate::paintShield(QPainter *painter, const QRectF &r, const QColor &color)
{
    QPainterPath path;
    const qreal w = r.width();
    const qreal h = r.height();
    path.moveTo(r.left() + w / 2, r.top());
    // All points are fractions of the rectangle, so the shape scales with it: at the 11 by 12 size
    // used in the name column, the shoulders sit 12 * 0.18, about 2.2 pixels, below the tip.
    path.lineTo(r.right(), r.top() + h * 0.18);
    path.cubicTo(r.right(), r.top() + h * 0.62, r.left() + w * 0.78, r.top() + h * 0.86, r.left() + w / 2, r.bottom());
    path.cubicTo(r.left() + w * 0.22, r.top() + h * 0.86, r.left(), r.top() + h * 0.62, r.left(), r.top() + h * 0.18);
    path.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawPath(path);
    QPen tick(Qt::white, 1.3);
    tick.setCapStyle(Qt::RoundCap);
    painter->setPen(tick);
    painter->drawLine(QPointF(r.left() + w * 0.3, r.top() + h * 0.5), QPointF(r.left() + w * 0.45, r.top() + h * 0.64));
    painter->drawLine(QPointF(r.left() + w * 0.45, r.top() + h * 0.64),
                      QPointF(r.left() + w * 0.72, r.top() + h * 0.34));
    painter->restore();
}

void RoleCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap payload = index.data(KitTableModel::PayloadRole).toMap();
    // A row whose payload has no "codes" entry falls through to the ordinary cell painting; an
    // empty list still counts as present and gets the dash.
    if (index.column() == m_badgeColumn && payload.contains(QStringLiteral("codes"))) {
        paintBadges(painter, option, index);
        return;
    }
    if (index.column() == m_nameColumn && payload.value(QStringLiteral("protected")).toBool()) {
        const QRect r = option.rect;
        QStyleOptionViewItem shifted(option);
        // Moving the cell 16 pixels right makes room for the shield, but the base painter then
        // skips that strip, so its background and bottom line are filled in below.
        shifted.rect = r.adjusted(16, 0, 0, 0);
        KitTableDelegate::paint(painter, shifted, index);
        painter->fillRect(QRect(r.left(), r.top(), 16, r.height() - 1), rowBackground(index));
        painter->fillRect(QRect(r.left(), r.bottom(), 16, 1), Theme::borderLight());
        // Drawn after the base cell because the shield spans left + 8 to left + 19 and so reaches
        // 3 pixels into the shifted cell, whose background would otherwise cover it.
        paintShield(painter, QRectF(r.left() + 8, r.center().y() - 6, 11, 12), Theme::accent());
        return;
    }
    KitTableDelegate::paint(painter, option, index);
}

void RoleCellDelegate::paintBadges(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const QRect r = option.rect;
    painter->fillRect(r, rowBackground(index));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());

    const QVariantMap payload = index.data(KitTableModel::PayloadRole).toMap();
    const QStringList codes = payload.value(QStringLiteral("codes")).toStringList();
    const QString more = payload.value(QStringLiteral("more")).toString();
    const QFont font = Theme::font(9, true);
    const QFontMetrics fm(font);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(font);
    // Leaves out the last pixel column and row, so that badges too long for the cell are cut off
    // before they cover the grid lines drawn above.
    painter->setClipRect(r.adjusted(0, 0, -1, -1));
    qreal x = r.left() + 8;
    const qreal h = 16;
    // The half pixel puts the one-pixel top and bottom outlines on whole pixel rows, which keeps
    // them sharp under antialiasing.
    const qreal y = r.center().y() - h / 2 + 0.5;
    for (const QString &code : codes) {
        // The swatch follows the group's position, so reordering the groups also recolours the
        // badges.
        const QColor color = Theme::swatch(PermissionGroups::indexOf(code));
        const QString text = PermissionGroups::badgeText(code);
        const qreal w = fm.horizontalAdvance(text) + 10;
        QColor fill = color;
        fill.setAlpha(28);
        QColor edge = color;
        edge.setAlpha(90);
        painter->setPen(QPen(edge, 1));
        painter->setBrush(fill);
        painter->drawRoundedRect(QRectF(x, y, w, h), 3, 3);
        painter->setPen(color.darker(115));
        painter->drawText(QRectF(x, y, w, h), Qt::AlignCenter, text);
        // A badge is its text plus 10 pixels, with a gap of 4: a 60 pixel text gives a 70 pixel
        // badge, and the next one starts 74 pixels further on.
        x += w + 4;
    }
    if (!more.isEmpty()) {
        painter->setPen(Theme::textMuted());
        painter->drawText(QRectF(x + 1, y, fm.horizontalAdvance(more) + 4, h), Qt::AlignLeft | Qt::AlignVCenter, more);
    }
    // A role with neither codes nor "more" text shows a dash in the normal table font instead of
    // the small badge font.
    if (codes.isEmpty() && more.isEmpty()) {
        painter->setPen(Theme::textMuted());
        painter->setFont(Theme::font());
        painter->drawText(QRectF(r.left() + 8, r.top(), r.width() - 16, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("—"));
    }
    painter->restore();
}

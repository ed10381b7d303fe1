/*
 * Paints one column of a table, chosen by number, as a small mark followed by a coloured badge,
 * and leaves the other columns to the base class. The row's payload map supplies the hue and the
 * toggle flag that picks the mark, while the badge text is the cell's display text. A row with an
 * empty payload is painted by the base class too.
 */
#include "admin/audit/auditcelldelegate.h"

#include "app/table/kittablemodel.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QPainter>

AuditCellDelegate::AuditCellDelegate(DataTable *table, int actionColumn)
    : KitTableDelegate(table)
    , m_actionColumn(actionColumn)
{
}

// The hue arrives as a plain integer cast to the enum in paint, so a value outside the enum is
// possible; like Slate, it ends at the last return.
QColor AuditCellDelegate::colorOf(AuditHue hue)
{
    switch (hue) {
    case AuditHue::Indigo:
        return Theme::Badge::indigo();
    case AuditHue::Sky:
        return Theme::Badge::sky();
    case AuditHue::Amber:
        return Theme::Badge::amber();
    case AuditHue::Rose:
        return Theme::Badge::rose();
    case AuditHue::Emerald:
        return Theme::Badge::emerald();
    case AuditHue::Orange:
        return Theme::Badge::orange();
    case AuditHue::Slate:
        break;
    }
    return Theme::Badge::slate();
}

void AuditCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantMap payload = index.data(KitTableModel::PayloadRole).toMap();
    if (index.column() != m_actionColumn || payload.isEmpty()) {
        KitTableDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    painter->fillRect(r, rowBackground(index));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());

    const bool toggle = payload.value(QStringLiteral("toggle")).toBool();
    const QColor color = colorOf(AuditHue(payload.value(QStringLiteral("hue")).toInt()));
    const QString text = index.data().toString();
    const QFont font = Theme::font(9, true);
    const QFontMetrics fm(font);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Leaves out the last pixel row and column, where the grid lines were just drawn.
    painter->setClipRect(r.adjusted(0, 0, -1, -1));
    const qreal mark = Theme::iconPx - 1;
    qreal x = r.left() + 8;
    Icons::paint(*painter, QRectF(x, r.center().y() - mark / 2 + 0.5, mark, mark),
                 toggle ? Icons::Name::Warning : Icons::Name::Check, toggle ? Theme::warning() : Theme::profit());
    x += mark + 6;
    const qreal h = 16;
    const qreal y = r.center().y() - h / 2 + 0.5;
    const qreal needed = fm.horizontalAdvance(text) + 12;
    // The badge is as wide as its text plus 12, unless the cell ends sooner. A text of 40 needs
    // 52; with only 45 left the badge is 45 wide and the text is shortened to 33.
    const qreal w = std::min<qreal>(needed, r.right() - x - 4);
    painter->setPen(QPen(Theme::alpha(color, 90), 1));
    painter->setBrush(Theme::alpha(color, 28));
    painter->drawRoundedRect(QRectF(x, y, w, h), 3, 3);
    painter->setFont(font);
    painter->setPen(color.darker(115));
    // Cut only when the column is narrower than the badge.
    painter->drawText(QRectF(x + 6, y, w - 12 + 2, h), Qt::AlignVCenter | Qt::AlignLeft,
                      w < needed ? fm.elidedText(text, Qt::ElideRight, int(w - 12)) : text);
    painter->restore();
}

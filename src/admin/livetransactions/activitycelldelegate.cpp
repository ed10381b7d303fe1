/*
 * Paints table cells for three columns and leaves the others to KitTableDelegate. paint() chooses
 * by column: the type becomes a coloured badge, the comment an elided line, and a symbol with a
 * side gets a badge beside the base class's text. The custom cells first call paintFrame() for
 * background and grid lines, then draw on top, so that order must stay. Colours and side come from
 * the map under the model's PayloadRole.
 */
#include "admin/livetransactions/activitycelldelegate.h"

#include "app/livetransactions/livetransactionstablemodel.h"
#include "ui/kit/theme.h"

#include <QPainter>

namespace {
constexpr qreal kBadgeHeight = 16;
// Alpha runs to 255, so this tints a badge face at about 12%, and the lighter one below at about
// 7%.
constexpr int kFaceAlpha = 30;
constexpr int kLightFaceAlpha = 18;

/// The badge font, shared by every cell.
const QFont &badgeFont()
{
    // Built on first use, so no font is created during static initialisation, before the
    // application object exists.
    static const QFont font = Theme::font(9, true);
    return font;
}
} // namespace

ActivityCellDelegate::ActivityCellDelegate(DataTable *table)
    : KitTableDelegate(table)
{
}

// Gives the text and face colours of a badge. The two pending hues pair a lighter text with the
// fainter face, so they read as weaker forms of the finished ones. Liquidation is reversed, with
// surface-coloured text on a solid face.
ActivityCellDelegate::Colors ActivityCellDelegate::colorsOf(ActivityHue hue)
{
    // Violet and teal are the category swatches the theme keeps for telling groups apart.
    const QColor violet = Theme::swatch(1);
    const QColor teal = Theme::swatch(2);
    switch (hue) {
    case ActivityHue::Placed:
        return {Theme::accent(), Theme::alpha(Theme::profit(), kFaceAlpha)};
    case ActivityHue::Filled:
        return {Theme::profit(), Theme::alpha(Theme::profit(), kFaceAlpha)};
    case ActivityHue::Rejected:
        return {Theme::Badge::rose(), Theme::alpha(Theme::Badge::rose(), kFaceAlpha)};
    case ActivityHue::Cancelled:
        return {Theme::Badge::amber(), Theme::alpha(Theme::Badge::amber(), kFaceAlpha)};
    case ActivityHue::Closed:
        return {violet, Theme::alpha(violet, kFaceAlpha)};
    case ActivityHue::DepositPending:
        return {teal.lighter(125), Theme::alpha(teal, kLightFaceAlpha)};
    case ActivityHue::Deposit:
        return {teal, Theme::alpha(teal, kFaceAlpha)};
    case ActivityHue::WithdrawPending:
        return {Theme::Badge::indigo().lighter(135), Theme::alpha(Theme::Badge::indigo(), kLightFaceAlpha)};
    case ActivityHue::Withdraw:
        return {Theme::Badge::indigo(), Theme::alpha(Theme::Badge::indigo(), kFaceAlpha)};
    case ActivityHue::WithdrawRefused:
        return {Theme::Badge::rose().darker(135), Theme::alpha(Theme::Badge::rose().darker(135), kFaceAlpha)};
    case ActivityHue::Liquidation:
        return {Theme::surface(), Theme::danger()};
    case ActivityHue::Other:
        break;
    }
    // Reached for Other and also for a number outside the enum, since paintType() casts the hue
    // from a plain int.
    return {Theme::Badge::slate(), Theme::alpha(Theme::Badge::slate(), kLightFaceAlpha)};
}

void ActivityCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (index.column()) {
    case LiveTransactionsTableModel::TypeColumn:
        paintType(painter, option.rect, index);
        return;
    case LiveTransactionsTableModel::CommentColumn:
        paintComment(painter, option.rect, index);
        return;
    case LiveTransactionsTableModel::SymbolColumn: {
        const QString side = index.data(KitTableModel::PayloadRole).toMap().value(QStringLiteral("side")).toString();
        if (side.isEmpty())
            break;
        // the names keep clear of the side badge at the cell's right
        QStyleOptionViewItem narrowed(option);
        narrowed.rect.setRight(option.rect.right() - 44);
        // The base class is given the narrowed rectangle, so the frame is painted over the full
        // cell first; otherwise the strip under the badge would be left without background and
        // lines. The badge goes last, on top.
        paintFrame(painter, option.rect, index);
        KitTableDelegate::paint(painter, narrowed, index);
        paintSide(painter, option.rect, side);
        return;
    }
    default:
        break;
    }
    KitTableDelegate::paint(painter, option, index);
}

void ActivityCellDelegate::paintFrame(QPainter *painter, const QRect &r, const QModelIndex &index) const
{
    painter->fillRect(r, rowBackground(index));
    // bottom() and right() of a QRect are its last pixels, so both lines lie inside the cell.
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());
}

void ActivityCellDelegate::paintBadge(QPainter *painter, const QRectF &box, const QString &text,
                                      const Colors &colors) const
{
    const QFontMetrics fm(badgeFont());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Theme::alpha(colors.text, 80), 1));
    painter->setBrush(colors.face);
    painter->drawRoundedRect(box, 3, 3);
    painter->setFont(badgeFont());
    painter->setPen(colors.text);
    // cut only when the column is narrower than the badge
    const int room = int(box.width()) - 8;
    // The room is the box less 8 px. Callers ask for text plus 12, so 40 px of text gets a box of
    // 52 and room for 44, and stays whole.
    painter->drawText(box, Qt::AlignCenter,
                      fm.horizontalAdvance(text) <= room ? text : fm.elidedText(text, Qt::ElideRight, room));
    painter->restore();
}

void ActivityCellDelegate::paintType(QPainter *painter, const QRect &r, const QModelIndex &index) const
{
    paintFrame(painter, r, index);
    const QString text = index.data().toString();
    if (text.isEmpty())
        return;
    const auto hue = ActivityHue(index.data(KitTableModel::PayloadRole).toMap().value(QStringLiteral("hue")).toInt());
    const QFontMetrics fm(badgeFont());
    // Capped to keep 8 px free on both sides. In a 100 px cell, 90 px of text wants 102 but gets
    // 84, and paintBadge() then elides it to 76.
    const qreal width = std::min<qreal>(fm.horizontalAdvance(text) + 12, r.width() - 16);
    // The half pixel puts the top and bottom of the 1 px outline on whole pixel rows, which keeps
    // them sharp.
    paintBadge(painter, QRectF(r.left() + 8, r.center().y() - kBadgeHeight / 2 + 0.5, width, kBadgeHeight), text,
               colorsOf(hue));
}

void ActivityCellDelegate::paintSide(QPainter *painter, const QRect &r, const QString &side) const
{
    // Any side other than exactly "BUY" takes the loss colour.
    const QColor color = side == QLatin1String("BUY") ? Theme::profit() : Theme::loss();
    const QFontMetrics fm(badgeFont());
    const qreal width = fm.horizontalAdvance(side) + 12;
    // Right-aligned with an 8 px gap. With right() at 119 and 24 px of text the badge starts at
    // 119 - 8 - 36 = 75, just where paint() ends the symbol text; a wider side text would need a
    // larger reserve there.
    const QRectF box(r.right() - 8 - width, r.center().y() - kBadgeHeight / 2 + 0.5, width, kBadgeHeight);
    paintBadge(painter, box, side, {color, Theme::alpha(color, kFaceAlpha)});
}

void ActivityCellDelegate::paintComment(QPainter *painter, const QRect &r, const QModelIndex &index) const
{
    paintFrame(painter, r, index);
    const QFont font = Theme::font();
    const QFontMetrics fm(font);
    // The same width limits both the elision and the drawing rectangle, so a long comment ends in
    // an ellipsis inside the cell, however wide the column is.
    const int width = std::min(commentWidthPx, r.width() - 16);
    painter->setFont(font);
    painter->setPen(Theme::textMuted());
    painter->drawText(QRect(r.left() + 8, r.top(), width, r.height() - 1), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(index.data().toString(), Qt::ElideRight, width));
}

/*
 * Paints table cells from the roles of the table model, without calling the base delegate. For
 * each cell, paint fills the background chosen by rowBackground, draws the grid lines over it and
 * then writes either a span text, one line or two lines. The table is consulted only for the row
 * under the mouse. The fonts are made once in the constructor and shared by painting and
 * measuring.
 */
#include "ui/kit/kittabledelegate.h"

#include "app/table/kittablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/theme.h"

#include <QPainter>

KitTableDelegate::KitTableDelegate(DataTable *table)
    : QStyledItemDelegate(table)
    , m_table(table)
    , m_font(Theme::font())
    , m_bold(Theme::font(Theme::fontPx, true))
    , m_small(Theme::font(Theme::smallFontPx))
{
}

// The first match wins: footer, flash, row style, hover, sub-row, then alternating stripes. A
// flashing row therefore hides its selected or danger colour until the flash value returns to 0.
QColor KitTableDelegate::rowBackground(const QModelIndex &index) const
{
    using Kind = KitTableModel::RowKind;
    const auto kind = Kind(index.data(KitTableModel::RowKindRole).toInt());
    if (kind == Kind::Footer)
        return Theme::headerFace();
    // The sign picks the colour: above 0 profit, below 0 loss, and 0 means no flash.
    const int flash = index.data(KitTableModel::FlashRole).toInt();
    if (flash > 0)
        return Theme::profitSoft();
    if (flash < 0)
        return Theme::lossSoft();
    const bool hover = m_table && m_table->hoveredRow() == index.row();
    switch (KitRowStyle(index.data(KitTableModel::RowStyleRole).toInt())) {
    case KitRowStyle::Selected:
        return hover ? Theme::selectedHover() : Theme::accentSoft();
    case KitRowStyle::Danger:
        return hover ? Theme::dangerRowHover() : Theme::dangerSoft();
    case KitRowStyle::Warning:
        return hover ? Theme::warningRowHover() : Theme::warningSoft();
    case KitRowStyle::Highlight:
        return Theme::highlightRow();
    // These two styles have no background of their own and fall through to hover and stripes;
    // Muted only changes the text colour in paint.
    case KitRowStyle::Muted:
    case KitRowStyle::Normal:
        break;
    }
    if (hover)
        return Theme::hover();
    if (kind == Kind::SubRow)
        return Theme::subRow();
    return index.row() % 2 ? Theme::surfaceAlt() : Theme::surface();
}

void KitTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    using Kind = KitTableModel::RowKind;
    const QRect r = option.rect;
    const auto kind = Kind(index.data(KitTableModel::RowKindRole).toInt());
    painter->fillRect(r, rowBackground(index));

    // grid: a light line under every row, a fainter one between columns; the footer gets a line above
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());
    if (kind == Kind::Footer)
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), Theme::border());

    const QString span = index.data(KitTableModel::SpanTextRole).toString();
    const bool muted = KitRowStyle(index.data(KitTableModel::RowStyleRole).toInt()) == KitRowStyle::Muted;
    // Padding of 8 pixels on each side, which sizeHint adds back as 16; the bottom pixel belongs
    // to the grid line.
    QRect textRect = r.adjusted(8, 0, -8, -1);
    if (kind == Kind::SubRow && index.column() == 0)
        textRect.adjust(14, 0, 0, 0);
    const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());

    // A span text replaces the cell's normal content, so display text, tone and sub text are not
    // read for it.
    if (!span.isEmpty()) {
        painter->setFont(m_small);
        painter->setPen(Theme::textMuted());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(m_small).elidedText(span, Qt::ElideRight, textRect.width()));
        return;
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    const QString sub = index.data(KitTableModel::SubTextRole).toString();
    const bool bold = index.data(KitTableModel::BoldRole).toBool();
    const QFont &font = bold ? m_bold : m_font;
    QColor fg = Theme::toneColor(KitTone(index.data(KitTableModel::ToneRole).toInt()));
    // Muted rows override the tone of the single cell.
    if (muted)
        fg = Theme::textMuted();
    painter->setFont(font);
    painter->setPen(fg);
    const QFontMetrics fm(font);
    if (sub.isEmpty()) {
        painter->drawText(textRect, int((align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                          fm.elidedText(text, Qt::ElideRight, textRect.width()));
        return;
    }
    const QFontMetrics sfm(m_small);
    // The two lines are stacked as one block with an overlap of 2 pixels and centred. With line
    // heights 16 and 13 the total is 27; in a text rect 31 high the block starts 2 pixels down and
    // the second line at 14.
    const int total = fm.height() + sfm.height() - 2;
    const int top = textRect.top() + (textRect.height() - total) / 2;
    const int h = int(align & Qt::AlignHorizontal_Mask);
    painter->drawText(QRect(textRect.left(), top, textRect.width(), fm.height()), h | Qt::AlignVCenter,
                      fm.elidedText(text, Qt::ElideRight, textRect.width()));
    painter->setFont(m_small);
    painter->setPen(Theme::textMuted());
    painter->drawText(QRect(textRect.left(), top + fm.height() - 2, textRect.width(), sfm.height()),
                      h | Qt::AlignVCenter, sfm.elidedText(sub, Qt::ElideRight, textRect.width()));
}

// Measured in bold, whatever the cell's own weight, so that the width also suffices for a cell
// drawn bold.
QSize KitTableDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    return QSize(QFontMetrics(m_bold).horizontalAdvance(text) + 16, Theme::rowHeight);
}

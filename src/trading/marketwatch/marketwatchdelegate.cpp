/*
 * Paints each cell from the row model's ready texts, tones and flags instead of asking the index
 * for its data roles. Row and column numbers go straight from the index to the model, so the view
 * has to show that same model in the same order, with no sorting proxy between them. Fonts and
 * metrics are kept from construction, while colours are read from the theme at each paint.
 */
#include "trading/marketwatch/marketwatchdelegate.h"

#include "app/marketwatch/marketwatchtablemodel.h"
#include "ui/kit/datatable.h"
#include "ui/kit/theme.h"

#include <QPainter>

namespace Col = MarketWatchColumns;

// The metrics are built from m_bold and m_small, so the header must keep declaring the fonts
// before them: members are initialised in declaration order.
MarketWatchDelegate::MarketWatchDelegate(DataTable *table, const MarketWatchTableModel *model)
    : QStyledItemDelegate(table)
    , m_table(table)
    , m_model(model)
    , m_font(Theme::font())
    , m_bold(Theme::font(Theme::fontPx, true))
    , m_small(Theme::font(Theme::smallFontPx))
    , m_boldMetrics(m_bold)
    , m_smallMetrics(m_small)
{
}

// A flash wins over hover, and hover over the alternating stripes, so a price change shows even
// under the mouse.
QColor MarketWatchDelegate::rowBackground(int row) const
{
    const int flash = m_model->flash(row);
    if (flash > 0)
        return Theme::profitSoft();
    if (flash < 0)
        return Theme::lossSoft();
    if (m_table && m_table->hoveredRow() == row)
        return Theme::hover();
    return row % 2 ? Theme::surfaceAlt() : Theme::surface();
}

void MarketWatchDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || row >= m_model->rowCount() || column < 0 || column >= Col::Count)
        return;
    const QRect r = option.rect;
    painter->fillRect(r, rowBackground(row));
    // The grid lines go over the background just filled; the text area ends one pixel higher to
    // stay off the bottom line.
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::borderLight());
    painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), Theme::columnLine());

    const QRect textRect = r.adjusted(8, 0, -8, -1);
    const QString &text = m_model->cellText(row, column);
    if (column == Col::Script) {
        const QString &raw = m_model->subText(row);
        // The two lines overlap by 2 pixels and are centred as one block. With heights of 16 and
        // 14 the block is 28; in a 34-pixel row the text area is 33, so it starts 2 pixels down.
        const int total = m_boldMetrics.height() + m_smallMetrics.height() - 2;
        const int top = textRect.top() + (textRect.height() - total) / 2;
        painter->setFont(m_bold);
        painter->setPen(Theme::text());
        painter->drawText(QRect(textRect.left(), top, textRect.width(), m_boldMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          m_boldMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
        painter->setFont(m_small);
        painter->setPen(Theme::textMuted());
        painter->drawText(
            QRect(textRect.left(), top + m_boldMetrics.height() - 2, textRect.width(), m_smallMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, m_smallMetrics.elidedText(raw, Qt::ElideRight, textRect.width()));
        return;
    }
    painter->setFont(column == Col::Ltp ? m_bold : m_font);
    const QColor colour = Theme::toneColor(m_model->cellTone(row, column));
    // A stale quote's figures take the palette's disabled ink: they no longer read as live.
    painter->setPen(m_model->isStale(row) && column != Col::Expiry ? Theme::textDisabled() : colour);
    const Qt::Alignment align = Col::definition(column).leftAligned ? Qt::AlignLeft : Qt::AlignRight;
    // Numbers are clipped, not elided: a cut price would read as another price.
    painter->drawText(textRect, int(align | Qt::AlignVCenter), text);
}

QSize MarketWatchDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // Measured in bold, whichever font the column uses; the 16 is paint()'s 8-pixel margin on both
    // sides.
    return QSize(m_boldMetrics.horizontalAdvance(text) + 16, Theme::rowHeight);
}

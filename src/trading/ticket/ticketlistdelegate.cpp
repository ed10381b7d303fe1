/*
 * Paints list rows with a bold main text, an optional smaller line below it and an optional text
 * at the right edge, and sizes the rows to match.
 */
#include "trading/ticket/ticketlistdelegate.h"

#include "ui/kit/theme.h"

#include <QPainter>

namespace {
constexpr int kPadX = 8;
}

void TicketListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view shares this painter between items, so the pen and font set here must be restored at
    // the end.
    painter->save();
    const QRect r = option.rect;
    const bool highlighted = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
    painter->fillRect(r, highlighted ? Theme::hover() : Theme::surface());
    painter->setPen(Theme::borderLight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    const QString main = index.data(Qt::DisplayRole).toString();
    const QString sub = index.data(SubTextRole).toString();
    const QString right = index.data(RightTextRole).toString();
    const QRect inner = r.adjusted(kPadX, 0, -kPadX, 0);

    const QFont rightFont = Theme::font(Theme::fontPx, true);
    // The right text's width plus a gap is taken from the main text, which is then elided before
    // the two can overlap. Without a right text nothing is reserved.
    const int rightWidth = right.isEmpty() ? 0 : QFontMetrics(rightFont).horizontalAdvance(right) + kPadX;
    const QRect textRect = inner.adjusted(0, 0, -rightWidth, 0);

    const QFont mainFont = Theme::font(Theme::fontPx, true);
    painter->setFont(mainFont);
    painter->setPen(Theme::text());
    if (sub.isEmpty()) {
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(mainFont).elidedText(main, Qt::ElideRight, textRect.width()));
    } else {
        // The lines meet at the middle: in a row 36 high, the upper one covers pixels 3 to 17 and
        // sits at the bottom, the lower one covers 18 to 32 and sits at the top.
        const int half = r.height() / 2;
        const QRect top(textRect.left(), r.top() + 3, textRect.width(), half - 3);
        const QRect bottom(textRect.left(), r.top() + half, textRect.width(), half - 3);
        painter->drawText(top, Qt::AlignBottom | Qt::AlignLeft,
                          QFontMetrics(mainFont).elidedText(main, Qt::ElideRight, top.width()));
        const QFont subFont = Theme::font(Theme::smallFontPx);
        painter->setFont(subFont);
        painter->setPen(Theme::textMuted());
        painter->drawText(bottom, Qt::AlignTop | Qt::AlignLeft,
                          QFontMetrics(subFont).elidedText(sub, Qt::ElideRight, bottom.width()));
    }
    if (!right.isEmpty()) {
        painter->setFont(rightFont);
        painter->setPen(Theme::textMuted());
        painter->drawText(inner, Qt::AlignVCenter | Qt::AlignRight, right);
    }
    painter->restore();
}

QSize TicketListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Uses the same test as paint, so a row gets the taller size exactly when two lines are drawn.
    const bool twoLines = !index.data(SubTextRole).toString().isEmpty();
    return QSize(option.rect.width(), twoLines ? 36 : Theme::rowHeight + 2);
}

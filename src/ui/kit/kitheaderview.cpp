/*
 * Paints each table header cell from the theme's colours and the model's header data instead of
 * through the widget style. The constructor fixes the font and default alignment and turns
 * clicking and highlighting off, sizeHint pins the height, and paintSection draws the face, the
 * lines and then the label.
 */
#include "ui/kit/kitheaderview.h"

#include "ui/kit/theme.h"

#include <QPainter>

KitHeaderView::KitHeaderView(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("tableHeader"));
    setHighlightSections(false);
    setSectionsClickable(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMinimumSectionSize(30);
    QFont f = Theme::font(Theme::smallFontPx, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    setFont(f);
}

QSize KitHeaderView::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(Theme::headerHeight);
    return s;
}

void KitHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    painter->fillRect(rect, Theme::headerFace());
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), Theme::border());
    // Testing the visual index keeps the separator off the rightmost section even after columns
    // are reordered.
    if (visualIndex(logicalIndex) < count() - 1)
        painter->fillRect(QRect(rect.right(), rect.top() + 5, 1, rect.height() - 10), Theme::border());
    const QAbstractItemModel *m = model();
    const QString label =
        m ? m->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString().toUpper() : QString();
    const QVariant a = m ? m->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole) : QVariant();
    // A column for which the model gives no alignment uses the header's default, left and
    // vertically centred.
    const Qt::Alignment align = a.isValid() ? Qt::Alignment(a.toInt()) : defaultAlignment();
    painter->setFont(font());
    painter->setPen(Theme::textMuted());
    // The bottom pixel is left out because the border line occupies it.
    const QRect textRect = rect.adjusted(8, 0, -8, -1);
    painter->drawText(textRect, int((align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                      painter->fontMetrics().elidedText(label, Qt::ElideRight, textRect.width()));
    painter->restore();
}

/*
 * Draws one line of upper-case text with an accent bar under it. The size hint and the painting
 * measure the same displayed string in the same font, so a change to one layout must be matched in
 * the other.
 */
#include "ui/kit/panelheading.h"

#include "ui/kit/theme.h"

#include <QPainter>

PanelHeading::PanelHeading(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("panelTitle"));
    QFont f = Theme::font(Theme::fontPx, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PanelHeading::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

QSize PanelHeading::sizeHint() const
{
    const QFontMetrics fm(font());
    // The 6 spare pixels split into 1 above the text, a 2 px gap, the 2 px bar and 1 below,
    // because paintEvent computes textTop = (6 - 4) / 2 = 1.
    return QSize(fm.horizontalAdvance(displayedText()) + 2, fm.height() + 6);
}

void PanelHeading::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(Theme::text());
    const int textTop = (height() - fm.height() - 4) / 2;
    p.drawText(QRect(0, textTop, width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, displayedText());
    p.fillRect(QRect(0, textTop + fm.height() + 2, fm.horizontalAdvance(displayedText()), 2), Theme::accent());
}

/*
 * Draws a word centred between two thin lines that fade out towards the widget's edges; the word
 * is measured in the font the constructor sets, and that width decides where the lines stop.
 */
#include "screens/login/ordivider.h"

#include "screens/login/loginstyle.h"

#include <QPainter>

OrDivider::OrDivider(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setFixedHeight(18);
    setFont(LoginStyle::font(12));
}

void OrDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The extra 24 px leave 12 on each side of the word: at width 300, a 16 px word gives
    // textWidth 40, so the lines stop at 130 and resume at 170.
    const qreal textWidth = fontMetrics().horizontalAdvance(m_text) + 24;
    const qreal y = height() / 2.0;
    const qreal leftEnd = (width() - textWidth) / 2.0;
    QLinearGradient left(0, y, leftEnd, y);
    left.setColorAt(0, Theme::alpha(Qt::white, 0));
    left.setColorAt(1, Theme::alpha(Qt::white, 40));
    p.setPen(QPen(QBrush(left), 1));
    p.drawLine(QPointF(0, y), QPointF(leftEnd, y));
    // Runs from the outer edge inwards, so stop 0 is the transparent end here too.
    QLinearGradient right(width(), y, leftEnd + textWidth, y);
    right.setColorAt(0, Theme::alpha(Qt::white, 0));
    right.setColorAt(1, Theme::alpha(Qt::white, 40));
    p.setPen(QPen(QBrush(right), 1));
    p.drawLine(QPointF(leftEnd + textWidth, y), QPointF(width(), y));
    p.setPen(LoginStyle::dim());
    p.drawText(QRectF(leftEnd, 0, textWidth, height()), Qt::AlignCenter, m_text);
}

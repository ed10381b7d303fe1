/*
 * Paints a rounded box with a caption at the top and a value at the bottom, and reports left
 * clicks when it was built as clickable. The setters and the hover handlers only store state and
 * ask for a repaint; paintEvent derives the colours from that state. The value is held as
 * ready-made text, so formatting is the caller's job.
 */
#include "ui/kit/quotecell.h"

#include "ui/kit/theme.h"

#include <QMouseEvent>
#include <QPainter>

QuoteCell::QuoteCell(const QString &caption, bool clickable, QWidget *parent)
    : QWidget(parent)
    , m_caption(caption)
    , m_valueColor(Theme::text())
    , m_accent(Theme::accent())
    , m_clickable(clickable)
{
    if (clickable) {
        setCursor(Qt::PointingHandCursor);
        setToolTip(tr("Use this price"));
    }
    setAttribute(Qt::WA_Hover, clickable);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QuoteCell::setValue(const QString &text, const QColor &color)
{
    // Unchanged text and colour cost no repaint, which matters when the same value is set again
    // and again.
    if (text == m_value && color == m_valueColor)
        return;
    m_value = text;
    m_valueColor = color;
    update();
}

void QuoteCell::setHighlight(bool highlight, const QColor &accent)
{
    m_highlight = highlight;
    m_accent = accent;
    update();
}

QSize QuoteCell::sizeHint() const
{
    return QSize(90, 42);
}

void QuoteCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 px antialiased outline on whole pixels, so it comes out
    // sharp and is not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Theme::surfaceAlt();
    QColor line = Theme::borderLight();
    if (m_highlight) {
        fill = m_accent;
        fill.setAlpha(24);
        line = m_accent;
        line.setAlpha(150);
    }
    // Applied after the highlight has chosen the fill, so hovering darkens the tint as well as the
    // plain background.
    if (m_hover && m_clickable)
        fill = fill.darker(104);
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, Theme::radius, Theme::radius);

    const QRect inner = rect().adjusted(6, 5, -6, -5);
    p.setFont(Theme::font(Theme::smallFontPx, true));
    p.setPen(m_highlight ? m_accent : Theme::textMuted());
    p.drawText(inner, Qt::AlignHCenter | Qt::AlignTop, m_caption);
    p.setFont(Theme::font(Theme::titleFontPx + 1, true));
    p.setPen(m_valueColor);
    p.drawText(inner, Qt::AlignHCenter | Qt::AlignBottom, m_value);
}

void QuoteCell::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt delivers the release to the widget that was pressed even if the pointer has since left
    // it; the rectangle test lets a user cancel by dragging off.
    if (m_clickable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

void QuoteCell::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void QuoteCell::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

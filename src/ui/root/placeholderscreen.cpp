/*
 * Fills its area with light grey and paints a bold title above a smaller detail line, both
 * centred.
 */
#include "ui/root/placeholderscreen.h"

#include <QPainter>

PlaceholderScreen::PlaceholderScreen(const QString &title, const QString &detail, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_detail(detail)
{
    setObjectName(QStringLiteral("placeholderScreen"));
}

void PlaceholderScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xf3, 0xf4, 0xf6));
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x37, 0x41, 0x51));
    // Moving the whole rectangle up 20 px moves the centred text by as much; the detail moves down
    // 20, leaving the line centres 40 px apart.
    p.drawText(rect().adjusted(0, -20, 0, -20), Qt::AlignCenter, m_title);
    f.setPixelSize(12);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(0x6b, 0x72, 0x80));
    p.drawText(rect().adjusted(0, 20, 0, 20), Qt::AlignCenter, m_detail);
}

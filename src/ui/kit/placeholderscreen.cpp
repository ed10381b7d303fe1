/*
 * Fills the whole widget with the screen colour and centres a bold title above a smaller detail
 * line.
 */
#include "ui/kit/placeholderscreen.h"

#include "ui/kit/theme.h"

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
    p.fillRect(rect(), Theme::Screen::face());
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Theme::Screen::inkSoft());
    // The full rectangle is shifted 20 px up here and 20 px down for the detail, so the two lines
    // sit 40 px apart, centre to centre, at whatever size the widget has.
    p.drawText(rect().adjusted(0, -20, 0, -20), Qt::AlignCenter, m_title);
    f.setPixelSize(12);
    f.setBold(false);
    p.setFont(f);
    p.setPen(Theme::Screen::muted());
    p.drawText(rect().adjusted(0, 20, 0, 20), Qt::AlignCenter, m_detail);
}

/*
 * Scrolls the ticker text by drawing a cached pixmap of it repeatedly, shifted left by an offset
 * derived from elapsed time. refresh() takes new text from the ticker and drops the pixmap, and
 * the next paint renders it again. The frame timer only asks for repaints, so late ticks make the
 * motion coarser but not slower. It runs only while the bar is visible and has text.
 */
#include "screens/ticker/newstickerbar.h"

#include "screens/ticker/newsticker.h"
#include "ui/kit/theme.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

QColor stripColour()
{
    return Theme::tickerFace();
}

} // namespace

NewsTickerBar::NewsTickerBar(NewsTicker &ticker, QWidget *parent, int cycleMs)
    : QWidget(parent)
    , m_ticker(ticker)
    , m_cycleMs(std::max(1, cycleMs))
{
    setObjectName(QStringLiteral("newsTicker"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Qt no longer clears the background, so paintEvent must fill the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_frame.setTimerType(Qt::PreciseTimer);
    connect(&m_frame, &QTimer::timeout, this, &NewsTickerBar::frame);
    connect(&m_ticker, &NewsTicker::notificationsChanged, this, &NewsTickerBar::refresh);
    m_phase.start();
    refresh();
    // Explicitly hidden while empty so a layout gives it no room; otherwise shown with its parent.
    if (m_ticker.isEmpty())
        hide();
    m_constructed = true;
}

QFont NewsTickerBar::lineFont()
{
    QFont f = Theme::font(11);
    f.setWeight(QFont::ExtraBold);
    return f;
}

QSize NewsTickerBar::sizeHint() const
{
    return QSize(400, kHeight);
}

// With a copy width of 1000 and a 30000 ms cycle, 45000 ms elapsed gives 15000 * 1000 / 30000 =
// 500. The 64-bit arithmetic keeps the product from overflowing on long lines.
int NewsTickerBar::offset() const
{
    const qint64 width = copyWidth();
    return int((m_phase.elapsed() % m_cycleMs) * width / m_cycleMs);
}

void NewsTickerBar::refresh()
{
    const QString text = m_ticker.line().toUpper();
    if (text != m_text) {
        m_text = text;
        m_textWidth = QFontMetrics(lineFont()).horizontalAdvance(m_text);
        m_line = QPixmap();
        update();
    }
    // isHidden() reports this widget's own state, whereas isVisible() is also false under a hidden
    // parent. The flag keeps the constructor's call from showing a half-built bar.
    if (m_constructed && m_ticker.isEmpty() != isHidden())
        setVisible(!m_ticker.isEmpty());
    updateTimer();
}

void NewsTickerBar::renderLine()
{
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels: at a ratio of 1.5 the 24 px strip needs 36 rows.
    QPixmap pm(QSize(std::max(1, m_textWidth), kHeight) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setFont(lineFont());
    p.setPen(Qt::black);
    p.drawText(QRect(0, 1, m_textWidth, kHeight - 1), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    m_line = pm;
    m_lineDpr = dpr;
}

void NewsTickerBar::updateTimer()
{
    if (!isVisible() || m_text.isEmpty()) {
        m_frame.stop();
        return;
    }
    // One repaint per pixel moved, at most about 60 a second.
    const int interval = std::clamp(m_cycleMs / std::max(1, copyWidth()), 16, 100);
    // In a 30000 ms cycle, copy widths of 200, 1000 and 3000 give 100, 30 and 16 ms. An unchanged
    // interval leaves the timer alone, since start() would begin the wait anew.
    if (!m_frame.isActive() || m_frame.interval() != interval)
        m_frame.start(interval);
}

void NewsTickerBar::frame()
{
    if (offset() != m_paintedOffset)
        update();
}

void NewsTickerBar::showEvent(QShowEvent *)
{
    updateTimer();
}

void NewsTickerBar::hideEvent(QHideEvent *)
{
    m_frame.stop();
}

void NewsTickerBar::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), stripColour());
    p.fillRect(QRect(0, 0, width(), 1), Theme::border());
    if (m_text.isEmpty())
        return;
    if (m_line.isNull() || !qFuzzyCompare(m_lineDpr, devicePixelRatioF()))
        renderLine();
    // With shift 300, copy width 1000 and a strip of 1800, copies start at -300, 700 and 1700.
    const int shift = offset();
    // Lets frame() skip repaints until the offset has moved by a whole pixel.
    m_paintedOffset = shift;
    // The copies follow one another without a seam (at least two, more when the strip is wider than that).
    for (int x = -shift; x < width(); x += copyWidth())
        p.drawPixmap(x, 0, m_line);
}

/*
 * Draws a small rounded badge for the feed's state, with a halo pulsing around its dot while the
 * feed is live. A new feed state goes through setFeed() to display(), which stores it, fits the
 * width to the text and starts or stops the timer. The timer only asks for repaints: paintEvent()
 * takes the halo's phase from a separate running clock, so a late tick never slows the pulse.
 */
#include "trading/marketwatch/feedbadge.h"

#include "ui/kit/theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {
constexpr int kPulsePeriodMs = 1600;
constexpr int kPulseFrameMs = 80; // a slow pulse needs few frames
constexpr int kTextLeft = 20;
constexpr int kTextRight = 8;
} // namespace

FeedBadge::FeedBadge(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("marketWatchFeedBadge"));
    setFixedSize(sizeHint());
    m_phase.start();
    m_pulse.setInterval(kPulseFrameMs);
    // Repaints only x 4 to 17: the dot's centre is at 11 and the halo reaches 6 pixels at most, so
    // the text is left alone.
    connect(&m_pulse, &QTimer::timeout, this, [this] { update(QRect(4, 0, 14, height())); });
}

QSize FeedBadge::sizeHint() const
{
    // "LIVE" keeps the badge's usual width; longer states widen it to their text.
    const int text = QFontMetrics(Theme::font(Theme::smallFontPx, true)).horizontalAdvance(m_text);
    // A text 42 pixels wide gives exactly 70; one of 100 gives 128.
    return QSize(std::max(70, kTextLeft + text + kTextRight), 20);
}

void FeedBadge::setFeed(const FeedState &feed)
{
    display(feed.status(), feed.badgeText());
    setToolTip(feed.delayText());
}

void FeedBadge::display(FeedState::Status status, const QString &text)
{
    // The tooltip is set outside this check, so a changed delay still shows when status and text
    // stay the same.
    if (status == m_status && text == m_text)
        return;
    m_status = status;
    m_text = text;
    // Must follow the assignment of m_text, which sizeHint() measures.
    setFixedSize(sizeHint());
    updatePulse();
    update();
}

void FeedBadge::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updatePulse();
}

void FeedBadge::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updatePulse();
}

void FeedBadge::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        setFixedSize(sizeHint());
}

void FeedBadge::updatePulse()
{
    if (isLive() && isVisible())
        m_pulse.start();
    else
        m_pulse.stop();
}

void FeedBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = Theme::profit();
    QColor edge = Theme::liveEdge();
    QColor face = Theme::profitSoft();
    if (m_status == FeedState::Status::Delayed) {
        c = Theme::warning();
        edge = Theme::alpha(Theme::warning(), 110);
        face = Theme::warningSoft();
    } else if (m_status == FeedState::Status::Offline) {
        c = Theme::loss();
        edge = Theme::downEdge();
        face = Theme::lossSoft();
    }
    p.setPen(QPen(edge, 1));
    p.setBrush(face);
    // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it sharp
    // under antialiasing.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);

    const QPointF centre(11, height() / 2.0);
    p.setPen(Qt::NoPen);
    if (isLive()) {
        // A halo that grows and fades around the dot.
        const double t = double(m_phase.elapsed() % kPulsePeriodMs) / kPulsePeriodMs;
        // At 400 ms t is 0.25: radius 3.75, opacity about 0.34. At the end of a period the halo
        // has faded to nothing, so its jump back to the dot's size isn't seen.
        QColor halo = c;
        halo.setAlphaF(0.45 * (1.0 - t));
        p.setBrush(halo);
        p.drawEllipse(centre, 3.0 + 3.0 * t, 3.0 + 3.0 * t);
    }
    p.setBrush(c);
    p.drawEllipse(centre, 3, 3);
    p.setPen(c);
    p.setFont(Theme::font(Theme::smallFontPx, true));
    p.drawText(rect().adjusted(kTextLeft, 0, -kTextRight + 2, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

#include "trading/marketwatch/feedbadge.h"

#include "ui/kit/theme.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kPulsePeriodMs = 1600;
constexpr int kPulseFrameMs = 80; // a slow pulse needs few frames
} // namespace

FeedBadge::FeedBadge(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("marketWatchFeedBadge"));
    setFixedSize(sizeHint());
    m_phase.start();
    m_pulse.setInterval(kPulseFrameMs);
    connect(&m_pulse, &QTimer::timeout, this, [this] { update(QRect(4, 0, 14, height())); });
}

QString FeedBadge::text() const
{
    return m_live ? QStringLiteral("LIVE") : QStringLiteral("OFFLINE");
}

QSize FeedBadge::sizeHint() const
{
    return QSize(70, 20);
}

void FeedBadge::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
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

void FeedBadge::updatePulse()
{
    if (m_live && isVisible())
        m_pulse.start();
    else
        m_pulse.stop();
}

void FeedBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = m_live ? Theme::profit() : Theme::loss();
    p.setPen(QPen(m_live ? Theme::liveEdge() : Theme::downEdge(), 1));
    p.setBrush(m_live ? Theme::profitSoft() : Theme::lossSoft());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::radius, Theme::radius);

    const QPointF centre(11, height() / 2.0);
    p.setPen(Qt::NoPen);
    if (m_live) {
        // A halo that grows and fades around the dot.
        const double t = double(m_phase.elapsed() % kPulsePeriodMs) / kPulsePeriodMs;
        QColor halo = c;
        halo.setAlphaF(0.45 * (1.0 - t));
        p.setBrush(halo);
        p.drawEllipse(centre, 3.0 + 3.0 * t, 3.0 + 3.0 * t);
    }
    p.setBrush(c);
    p.drawEllipse(centre, 3, 3);
    p.setPen(c);
    p.setFont(Theme::font(Theme::smallFontPx, true));
    p.drawText(rect().adjusted(20, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

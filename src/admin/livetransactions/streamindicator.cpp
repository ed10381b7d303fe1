/*
 * Paints a dot and a word for a connection state, with a fading halo while live. setLive() stores
 * the state, and syncPulse() runs the animation only while the widget is both live and visible.
 * Each animation step asks for a repaint, and paintEvent() derives the halo from the animation's
 * current value.
 */
#include "admin/livetransactions/streamindicator.h"

#include "app/livetransactions/livetransactionsmodel.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kPulseMs = 1400;
constexpr qreal kDotPx = 7.0;
constexpr int kHaloPx = 16; // the dot's box; the halo grows to its edge
constexpr int kGapPx = 5;
} // namespace

StreamIndicator::StreamIndicator(QWidget *parent)
    : QWidget(parent)
    , m_pulse(new QVariantAnimation(this))
{
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(kPulseMs);
    // A loop count of -1 repeats without end, so only syncPulse() stops it.
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setFont(Theme::font(Theme::smallFontPx, true));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Matches the initial m_live of false; setLive(false) on a new indicator returns early and
    // would not set it.
    setToolTip(QStringLiteral("Disconnected"));
}

void StreamIndicator::setLive(bool live)
{
    if (m_live == live)
        return;
    m_live = live;
    setToolTip(live ? QStringLiteral("Connected") : QStringLiteral("Disconnected"));
    syncPulse();
    updateGeometry();
    update();
}

QString StreamIndicator::text() const
{
    return m_live ? LiveTransactionsModel::liveText() : LiveTransactionsModel::offlineText();
}

bool StreamIndicator::isPulsing() const
{
    return m_pulse->state() == QAbstractAnimation::Running;
}

QSize StreamIndicator::sizeHint() const
{
    const QFontMetrics fm(font());
    // Measures both words and takes the wider, so the width stays the same when the state changes.
    // A 40 px text gives 16 + 5 + 40 + 2 = 63 px.
    const int textWidth = qMax(fm.horizontalAdvance(LiveTransactionsModel::liveText()),
                               fm.horizontalAdvance(LiveTransactionsModel::offlineText()));
    return QSize(kHaloPx + kGapPx + textWidth + 2, qMax(kHaloPx, fm.height()));
}

void StreamIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt has already updated isVisible() when it sends this event, so syncPulse() sees the new
    // value.
    syncPulse();
}

void StreamIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    syncPulse();
}

void StreamIndicator::syncPulse()
{
    // A hidden or offline indicator needs no timer ticks. A pulse that is already running is left
    // to go on from where it is.
    const bool wanted = m_live && isVisible();
    if (wanted && !isPulsing())
        m_pulse->start();
    else if (!wanted)
        m_pulse->stop();
}

void StreamIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor color = m_live ? Theme::online() : Theme::danger();
    const QPointF c(kHaloPx / 2.0, height() / 2.0);
    if (isPulsing()) {
        const qreal t = m_pulse->currentValue().toReal();
        // The radius grows from 3.5 to 8 px while the alpha falls from 120 to 0: at t = 0.5 it is
        // 5.75 px with alpha 60.
        const qreal halo = kDotPx / 2 + t * (kHaloPx / 2.0 - kDotPx / 2);
        p.setBrush(Theme::alpha(color, int(120 * (1.0 - t))));
        p.drawEllipse(c, halo, halo);
    }
    // The dot comes after the halo, so it covers the halo's centre.
    p.setBrush(color);
    p.drawEllipse(c, kDotPx / 2, kDotPx / 2);
    p.setFont(font());
    // The pen was switched off for the circles; text needs one to be seen.
    p.setPen(m_live ? Theme::profit() : Theme::danger());
    p.drawText(QRectF(kHaloPx + kGapPx, 0, width() - kHaloPx - kGapPx, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

/*
 * Turns a 50 ms timer into a pulse: each tick advances the phase, and painting derives the halo's
 * radius and opacity from it. The timer runs only between a show and a hide event, so a hidden dot
 * asks for no repaints. The phase survives hiding, and the pulse resumes where it stopped.
 */
#include "admin/risk/livedot.h"

#include "ui/kit/theme.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {
constexpr int kSteps = 30;    // one pulse
constexpr int kStepMs = 50;   // 1.5 s a pulse
constexpr qreal kDotPx = 6.0; // the dot; its halo grows to the widget's edge
} // namespace

LiveDot::LiveDot(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setFixedSize(sizeHint());
    setToolTip(QStringLiteral("Live"));
    m_timer->setInterval(kStepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % kSteps;
        update();
    });
}

bool LiveDot::isPulsing() const
{
    return m_timer->isActive();
}

void LiveDot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void LiveDot::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void LiveDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c = QRectF(rect()).center();
    // Stays below 1. At phase 15 it is 0.5, which in the 14-pixel widget gives a halo radius of 3
    // + 0.5 * (7 - 3) = 5 and an alpha of 55.
    const qreal t = qreal(m_phase) / kSteps;
    // a halo that grows and fades around a steady dot
    const qreal halo = kDotPx / 2 + t * (qMin(width(), height()) / 2.0 - kDotPx / 2);
    p.setBrush(Theme::alpha(Theme::danger(), int(110 * (1.0 - t))));
    p.drawEllipse(c, halo, halo);
    p.setBrush(Theme::danger());
    p.drawEllipse(c, kDotPx / 2, kDotPx / 2);
}

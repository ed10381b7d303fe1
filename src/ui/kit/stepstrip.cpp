/*
 * Draws equal-width columns, each with a round mark above a label, joined by connecting lines.
 * Steps count from 1 while the labels are indexed from 0. setCurrent stores the step and decides
 * whether the timer runs; the timer only advances the angle that paintEvent hands to the spinner.
 */
#include "ui/kit/stepstrip.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QTimer>

StepStrip::StepStrip(const QStringList &labels, QWidget *parent)
    : QWidget(parent)
    , m_labels(labels)
    , m_spin(new QTimer(this))
{
    setMinimumHeight(sizeHint().height());
    m_spin->setInterval(40);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // 24 degrees every 40 ms gives a full turn in 15 ticks, or 0.6 s.
        m_angle = (m_angle + 24) % 360;
        update();
    });
}

void StepStrip::setCurrent(int step)
{
    m_current = step;
    // The timer runs only while some step is busy. Zero leaves the steps idle, and a value above
    // the number of labels draws them all as done, so with 3 labels, 4 means finished.
    if (step >= 1 && step <= m_labels.size())
        m_spin->start();
    else
        m_spin->stop();
    update();
}

QSize StepStrip::sizeHint() const
{
    return QSize(120 * int(m_labels.size()), 44);
}

void StepStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = int(m_labels.size());
    // Without labels the column width below would divide by zero.
    if (n == 0)
        return;
    const qreal w = width() / qreal(n);
    for (int i = 0; i < n; ++i) {
        const int step = i + 1;
        const bool done = m_current > step;
        const bool busy = m_current == step;
        const QRectF mark(i * w + w / 2 - 10, 3, 20, 20);
        if (i > 0) {
            p.setPen(QPen(done || busy ? Theme::accent() : Theme::borderLight(), 2));
            // Leaves 4 px clear at both circles. With three steps in 360 px, the first circle
            // spans 50 to 70 and the second starts at 170, so the line runs from 74 to 166.
            p.drawLine(QPointF(i * w - w / 2 + 14, mark.center().y()), QPointF(mark.left() - 4, mark.center().y()));
        }
        p.setPen(QPen(done || busy ? Theme::accent() : Theme::border(), 1.5));
        p.setBrush(done ? Theme::accent() : Theme::surface());
        p.drawEllipse(mark);
        if (done) {
            Icons::paint(p, mark.adjusted(4, 4, -4, -4), Icons::Name::Check, Qt::white);
        } else if (busy) {
            Theme::paintSpinner(p, mark.adjusted(3, 3, -3, -3), m_angle, Theme::accent());
        } else {
            p.setPen(Theme::textMuted());
            p.setFont(Theme::font(Theme::smallFontPx, true));
            p.drawText(mark, Qt::AlignCenter, QString::number(step));
        }
        p.setPen(done || busy ? Theme::text() : Theme::textMuted());
        p.setFont(Theme::font(Theme::smallFontPx, busy));
        p.drawText(QRectF(i * w, 26, w, 16), Qt::AlignCenter, m_labels.at(i));
    }
}

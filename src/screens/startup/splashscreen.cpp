/*
 * Paints an animated start page entirely in paintEvent, without child widgets. A looping animation
 * runs from 0 to 1 in 1200 ms and each value change requests a repaint; halo and dots are derived
 * from the current value. Sine repeats after a whole turn, so the jump from 1 back to 0 does not
 * show.
 */
#include "screens/startup/splashscreen.h"

#include "ui/kit/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent)
    , m_phase(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("splashScreen"));
    m_phase->setStartValue(0.0);
    m_phase->setEndValue(1.0);
    m_phase->setDuration(1200);
    m_phase->setLoopCount(-1);
    connect(m_phase, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_phase->start();
}

void SplashScreen::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    update();
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Theme::Screen::face());

    const double t = m_phase->currentValue().toDouble();
    // Raised by 40 px to leave room for the text: at height 600 the centre is 260, the tile ends
    // at 300, the title starts at 344 and the status at 378.
    const QPointF centre(width() / 2.0, height() / 2.0 - 40);

    // Pulsing halo behind the tile.
    const double pulse = 0.5 + 0.5 * std::sin(t * 2 * M_PI);
    QColor halo(0x25, 0x63, 0xeb);
    // pulse lies in 0..1, so alpha runs from 0.10 to 0.20 and the radius from 58 to 66; even the
    // smallest halo shows around the 80 px tile.
    halo.setAlphaF(0.10 + 0.10 * pulse);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    const double haloRadius = 58 + 8 * pulse;
    p.drawEllipse(centre, haloRadius, haloRadius);

    // White tile with a soft border.
    const QRectF tile(centre.x() - 40, centre.y() - 40, 80, 80);
    p.setBrush(Qt::white);
    p.setPen(QPen(Theme::Screen::border(), 1));
    p.drawRoundedRect(tile, 16, 16);

    // Three bouncing dots, each a third of a period behind the previous one.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        // A lag of 0.15 is 180 ms: dot 1 peaks at t = 0.4, where its phase is 0.25. The negative
        // half of the sine is cut to 0, which rests each dot for half the loop.
        const double phase = t - i * 0.15;
        const double lift = std::max(0.0, std::sin(phase * 2 * M_PI)) * 9.0;
        QColor dot(0x25, 0x63, 0xeb);
        dot.setAlphaF(0.55 + 0.45 * (lift / 9.0));
        p.setBrush(dot);
        p.drawEllipse(QPointF(centre.x() - 16 + i * 16, centre.y() + 4 - lift), 5, 5);
    }

    // Title in spaced capitals.
    QFont title = font();
    title.setPixelSize(15);
    title.setBold(true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(title);
    p.setPen(Theme::Screen::ink());
    const QRectF titleRect(0, tile.bottom() + 44, width(), 24);
    p.drawText(titleRect, Qt::AlignCenter, QStringLiteral("QUORVEX ENTERPRISE"));

    // Status line between two small dots.
    QFont small = font();
    small.setPixelSize(11);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(small);
    const QString status = m_status.toUpper();
    // Measured with the font and capitals that are drawn, so the dots keep their 12 px distance: a
    // 100 px text at width 800 puts them at 338 and 462.
    const double textWidth = QFontMetricsF(small).horizontalAdvance(status);
    const QRectF statusRect(0, titleRect.bottom() + 10, width(), 18);
    p.setPen(Theme::Screen::muted());
    p.drawText(statusRect, Qt::AlignCenter, status);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::Screen::faint());
    const double cy = statusRect.center().y();
    p.drawEllipse(QPointF(width() / 2.0 - textWidth / 2 - 12, cy), 2, 2);
    p.drawEllipse(QPointF(width() / 2.0 + textWidth / 2 + 12, cy), 2, 2);
}

/*
 * A tool button that paints its own icon so that the icon can be rotated. setSpinning starts or
 * stops a timer, the timer advances the angle, and paintEvent draws the icon at that angle over
 * the frame supplied by the style.
 */
#include "ui/kit/refreshbutton.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>

RefreshButton::RefreshButton(const QString &hoverTitle, QWidget *parent)
    : QToolButton(parent)
{
    setToolTip(hoverTitle);
    setFixedSize(26, 24);
    setIconSize(QSize(Theme::iconPx, Theme::iconPx));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    m_timer = new QTimer(this);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 20 degrees every 40 ms makes 18 steps, or about 0.72 s, for a full turn.
        m_angle = (m_angle + 20) % 360;
        update();
    });
}

void RefreshButton::setSpinning(bool spinning)
{
    if (spinning == m_spinning)
        return;
    m_spinning = spinning;
    if (spinning) {
        m_timer->start();
    } else {
        m_timer->stop();
        // Stopping in mid-turn would otherwise leave the icon tilted while idle.
        m_angle = 0;
    }
    update();
}

void RefreshButton::paintEvent(QPaintEvent *)
{
    QStylePainter sp(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // With icon and text emptied the style draws just the button's frame and its hover or pressed
    // look; the rotated icon goes on top.
    opt.icon = QIcon();
    opt.text.clear();
    sp.drawComplexControl(QStyle::CC_ToolButton, opt);

    QPainter &p = sp;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF c = QRectF(rect()).center();
    // With the origin moved to the centre, the rotation turns the icon about its own middle, which
    // is why its rectangle starts at minus half its size.
    p.translate(c);
    p.rotate(m_angle);
    const qreal s = Theme::iconPx;
    Icons::paint(p, QRectF(-s / 2, -s / 2, s, s), Icons::Name::Refresh,
                 m_spinning ? Theme::accent() : (underMouse() ? Theme::text() : Theme::textMuted()));
}

/*
 * Shows a dot and a short label on top of a bar while the meter reports lag. The meter's signal
 * drives sync(), which shows or hides the mark, and the bar's resize events drive place(), which
 * works out the position by hand.
 */
#include "workspace/lagmark.h"

#include "app/diagnostics/lagmeter.h"
#include "workspace/workspacestyle.h"

#include <QEvent>
#include <QPainter>
#include <QToolTip>

namespace {
constexpr int kMarginPx = 10;
}

LagMark::LagMark(LagMeter &meter, QWidget *bar)
    : QWidget(bar)
    , m_meter(meter)
{
    setObjectName(QStringLiteral("lagMark"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The mark gets no event of its own when the bar changes size, so it watches the bar's events.
    bar->installEventFilter(this);
    connect(&meter, &LagMeter::laggingChanged, this, &LagMark::sync);
    sync();
}

QSize LagMark::sizeHint() const
{
    const int h = fontMetrics().height();
    return {fontMetrics().horizontalAdvance(QStringLiteral("LAG")) + h + 4, h + 4};
}

void LagMark::sync()
{
    setVisible(m_meter.isLagging());
    if (isVisible())
        place();
}

void LagMark::place()
{
    if (!parentWidget())
        return;
    const QSize size = sizeHint();
    const QRect bar = parentWidget()->rect();
    // QRect::right() is one less than left plus width, hence the + 1. On a bar 400 wide, a mark 60
    // wide starts at 399 - 10 - 60 + 1 = 330 and leaves exactly 10 pixels free.
    setGeometry(bar.right() - kMarginPx - size.width() + 1, bar.top() + (bar.height() - size.height()) / 2,
                size.width(), size.height());
}

bool LagMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // Returning false lets the bar process its own events as usual.
    return false;
}

bool LagMark::event(QEvent *event)
{
    // The figures as of now, whenever the tooltip is asked for.
    if (event->type() == QEvent::ToolTip)
        setToolTip(m_meter.summary());
    return QWidget::event(event);
}

void LagMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor amber = WorkspaceStyle::amber();
    const int h = fontMetrics().height();
    const QRectF dot(2, (height() - h * 0.5) / 2.0, h * 0.5, h * 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(amber);
    p.drawEllipse(dot);
    p.setPen(amber);
    p.drawText(QRect(int(dot.right()) + 4, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("LAG"));
}

/*
 * Paints a fixed 12-pixel mark: a translucent accent disc 10 pixels wide with a solid 6-pixel one
 * over it, both centred on (6, 6).
 */
#include "admin/reports/reportdot.h"

#include "ui/kit/theme.h"

#include <QPainter>

ReportDot::ReportDot(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void ReportDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::alpha(Theme::accent(), 60));
    p.drawEllipse(QRectF(1, 1, 10, 10));
    p.setBrush(Theme::accent());
    p.drawEllipse(QRectF(3, 3, 6, 6));
}

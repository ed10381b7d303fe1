#pragma once

#include <QProxyStyle>

/// Fusion with the kit's own vector arrows (combo boxes, spin boxes), so nothing falls back to bitmaps.
class KitStyle : public QProxyStyle
{
    Q_OBJECT
public:
    KitStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

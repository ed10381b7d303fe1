/*
 * Replaces the style's down and right arrows with icons and hands every other primitive to the
 * Fusion base style.
 */
#include "ui/kit/kitstyle.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

KitStyle::KitStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    Icons::Name name;
    switch (element) {
    case PE_IndicatorArrowDown:
        name = Icons::Name::ChevronDown;
        break;
    case PE_IndicatorArrowRight:
        name = Icons::Name::ChevronRight;
        break;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool enabled = option->state & State_Enabled;
    // The icon is a centred square of at most 12 pixels: a 20 by 9 rect gives a side of 9, so the
    // arrow is neither stretched nor drawn outside its rect.
    const int side = qMin(12, qMin(option->rect.width(), option->rect.height()));
    QRectF r(0, 0, side, side);
    r.moveCenter(QRectF(option->rect).center());
    Icons::paint(*painter, r, name, enabled ? Theme::textMuted() : Theme::textDisabled());
}

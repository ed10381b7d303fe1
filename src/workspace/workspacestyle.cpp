/*
 * Marks a widget as highlighted through a dynamic property and polishes it again, because Qt
 * doesn't restyle a widget when such a property changes.
 */
#include "workspace/workspacestyle.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

void WorkspaceStyle::setHighlighted(QWidget *widget, bool highlighted)
{
    // A property never set is invalid, so the first call goes through even for false.
    if (widget->property("highlighted").isValid() && widget->property("highlighted").toBool() == highlighted)
        return;
    widget->setProperty("highlighted", highlighted);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

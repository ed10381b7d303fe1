/*
 * Lets widgets act as a title bar for the top-level window they belong to. An event filter hands a
 * left press to the platform's own window move, and two helpers minimise or close that window from
 * any widget inside it.
 */
#include "ui/kit/windowcontrol.h"

#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {
/// Starts a system move when the left button is pressed on the area itself (not on its child controls).
class DragFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto *me = static_cast<QMouseEvent *>(event);
        // The cast holds because makeDragArea, which installs this filter, takes only widgets.
        auto *widget = static_cast<QWidget *>(watched);
        if (me->button() != Qt::LeftButton)
            return false;
        QWidget *top = widget->window();
        if (top->isMaximized() || top->isFullScreen())
            return false;
        // The handle is null until the native window exists, and startSystemMove returns false
        // where the platform can't do it. The press is consumed only if a move began; otherwise
        // the area handles it as usual.
        if (QWindow *handle = top->windowHandle(); handle && handle->startSystemMove())
            return true;
        return false;
    }
};
} // namespace

void WindowControl::makeDragArea(QWidget *area)
{
    // The area is the filter's parent, so the filter is deleted with it.
    area->installEventFilter(new DragFilter(area));
}

void WindowControl::minimize(QWidget *anyWidgetOfWindow)
{
    anyWidgetOfWindow->window()->showMinimized();
}

void WindowControl::close(QWidget *anyWidgetOfWindow)
{
    anyWidgetOfWindow->window()->close();
}

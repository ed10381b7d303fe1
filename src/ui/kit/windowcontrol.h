#pragma once

class QWidget;

/// Window control for screens that draw their own title areas: drag areas, minimise and close.
namespace WindowControl {
/// Dragging `area` with the left button moves its top-level window (double-click does nothing).
void makeDragArea(QWidget *area);
void minimize(QWidget *anyWidgetOfWindow);
void close(QWidget *anyWidgetOfWindow);
} // namespace WindowControl

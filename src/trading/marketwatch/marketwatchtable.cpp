/*
 * Limits how often changed cells are repainted and lets the user drag rows to a new place. Changes
 * reported by the model grow one dirty rectangle, which is sent to the viewport at once or when a
 * single-shot timer fires. A drag runs from press through move to release, sharing the pressed row
 * and the current insertion gap with paintEvent(), which marks both. The table never reorders
 * anything itself: it emits rowMoveRequested() and leaves the move to the receiver.
 */
#include "trading/marketwatch/marketwatchtable.h"

#include "ui/kit/theme.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cstdlib>

MarketWatchTable::MarketWatchTable(QWidget *parent, int repaintIntervalMs)
    : DataTable(parent)
    , m_repaintIntervalMs(repaintIntervalMs)
{
    setObjectName(QStringLiteral("marketWatchTable"));
    m_repaint.setSingleShot(true);
    connect(&m_repaint, &QTimer::timeout, this, &MarketWatchTable::flushRepaint);
    // Started here so that the first dataChanged() has a valid elapsed time to compare with.
    m_sinceFlush.start();
}

void MarketWatchTable::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &)
{
    // Only the visible part of the changed cells is repainted, and never more often than the interval: quotes
    // can change thousands of cells a second, a screen shows a few dozen frames.
    if (!isVisible() || !topLeft.isValid() || !bottomRight.isValid())
        return;
    const int y = rowViewportPosition(topLeft.row());
    const int bottom = rowViewportPosition(bottomRight.row()) + rowHeight(bottomRight.row());
    const QRect area = viewport()->rect();
    if (bottom < 0 || y > area.bottom())
        return;
    const int x = columnViewportPosition(topLeft.column());
    const int right = columnViewportPosition(bottomRight.column()) + columnWidth(bottomRight.column());
    // A QRect made from two points includes both corners, hence the -1: cells from x 0 with a
    // right edge of 100 cover 0 to 99.
    const QRect cells = QRect(QPoint(x, y), QPoint(right - 1, bottom - 1)) & area;
    if (cells.isEmpty())
        return;
    // One bounding rectangle is kept, so two changed cells far apart also repaint what lies
    // between them.
    m_dirty = m_dirty.isNull() ? cells : m_dirty.united(cells);
    if (m_repaint.isActive())
        return;
    // With a 33 ms interval, a change 10 ms after the last flush waits 23 ms; one after 50 ms is
    // flushed at once.
    const qint64 wait = m_repaintIntervalMs - m_sinceFlush.elapsed();
    if (wait <= 0)
        flushRepaint();
    else
        m_repaint.start(int(wait));
}

void MarketWatchTable::flushRepaint()
{
    if (!m_dirty.isNull())
        viewport()->update(m_dirty);
    m_dirty = QRect();
    m_sinceFlush.restart();
}

int MarketWatchTable::insertionAt(int viewportY) const
{
    const int rows = model() ? model()->rowCount() : 0;
    const int row = rowAt(viewportY);
    if (row < 0)
        return viewportY < 0 ? 0 : rows;
    // The row's middle decides. For row 2 at y 68 with height 34 the middle is 85: y 80 gives 2
    // (before it), y 90 gives 3 (after it).
    return viewportY > rowViewportPosition(row) + rowHeight(row) / 2 ? row + 1 : row;
}

void MarketWatchTable::mousePressEvent(QMouseEvent *event)
{
    m_pressRow = -1;
    if (event->button() == Qt::LeftButton) {
        m_pressRow = rowAt(event->position().toPoint().y());
        m_pressPos = event->position().toPoint();
    }
    DataTable::mousePressEvent(event);
}

void MarketWatchTable::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Only vertical travel counts, so a sideways slip during a click doesn't start a drag.
    if (!m_dragging && m_pressRow >= 0 && (event->buttons() & Qt::LeftButton) &&
        std::abs(pos.y() - m_pressPos.y()) >= QApplication::startDragDistance()) {
        m_dragging = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    if (!m_dragging) {
        DataTable::mouseMoveEvent(event);
        return;
    }
    // Near the edges the list scrolls while dragging.
    const int edge = rowHeight(0) / 2;
    if (pos.y() < edge)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - edge);
    else if (pos.y() > viewport()->height() - edge)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + edge);
    // Worked out after the scrolling above, which shifts the rows under the mouse.
    const int insertion = insertionAt(pos.y());
    if (insertion != m_insertion) {
        m_insertion = insertion;
        viewport()->update();
    }
    event->accept();
}

void MarketWatchTable::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        DataTable::mouseReleaseEvent(event);
        return;
    }
    // Copied before finishDrag(), which resets m_pressRow to -1.
    const int from = m_pressRow;
    const int insertion = insertionAt(event->position().toPoint().y());
    finishDrag();
    // Not a click: the kit table's click handling is left out.
    QTableView::mouseReleaseEvent(event);
    // Taking the row out moves the later ones up by one. Dragging row 1 to gap 4 gives index 3;
    // gaps 1 and 2 both give 1, its own place, and nothing is emitted.
    const int to = insertion > from ? insertion - 1 : insertion;
    if (from >= 0 && to != from)
        Q_EMIT rowMoveRequested(from, to);
}

void MarketWatchTable::finishDrag()
{
    m_dragging = false;
    m_pressRow = -1;
    m_insertion = -1;
    viewport()->unsetCursor();
    viewport()->update();
}

void MarketWatchTable::paintEvent(QPaintEvent *event)
{
    DataTable::paintEvent(event);
    if (!m_dragging || m_insertion < 0 || !model())
        return;
    QPainter p(viewport());
    const int rows = model()->rowCount();
    if (m_pressRow >= 0 && m_pressRow < rows) {
        QColor shade = Theme::accent();
        shade.setAlpha(28);
        p.fillRect(QRect(0, rowViewportPosition(m_pressRow), viewport()->width(), rowHeight(m_pressRow)), shade);
    }
    // Gap `rows` has no row of its own, so the line goes under the last one.
    const int y =
        m_insertion >= rows ? rowViewportPosition(rows - 1) + rowHeight(rows - 1) : rowViewportPosition(m_insertion);
    p.fillRect(QRect(0, y - 1, viewport()->width(), 2), Theme::accent());
}

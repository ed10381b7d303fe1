#pragma once

#include "ui/kit/datatable.h"

#include <QElapsedTimer>
#include <QRect>
#include <QTimer>

/// The quote board's table: the kit's data table with rows that can be dragged up and down, and repaints of
/// changed cells gathered into at most one per `repaintIntervalMs` (the model's data is never held back).
class MarketWatchTable : public DataTable
{
    Q_OBJECT
public:
    explicit MarketWatchTable(QWidget *parent = nullptr, int repaintIntervalMs = 33);

    bool isDragging() const { return m_dragging; }
    /// Where a drop at this viewport height would insert the dragged row (0..rows).
    int insertionAt(int viewportY) const;

Q_SIGNALS:
    /// A row was dragged to a new place: `to` is its index in the new order.
    void rowMoveRequested(int from, int to);

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void flushRepaint();
    void finishDrag();

    QTimer m_repaint;
    QElapsedTimer m_sinceFlush;
    QRect m_dirty;
    int m_repaintIntervalMs;
    int m_pressRow = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    int m_insertion = -1;
};

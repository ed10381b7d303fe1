/*
 * Turns a left press on a strip into a resize run by the window system; the edges given at
 * construction choose both the cursor and the sides that move.
 */
#include "shell/edgegrip.h"

#include <QMouseEvent>
#include <QWindow>

EdgeGrip::EdgeGrip(Qt::Edges edges, QWidget *parent)
    : QWidget(parent)
    , m_edges(edges)
{
    setAttribute(Qt::WA_NoSystemBackground);
    const bool diagonalF = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
    const bool diagonalB = edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge);
    if (diagonalF)
        setCursor(Qt::SizeFDiagCursor);
    else if (diagonalB)
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else
        setCursor(Qt::SizeVerCursor);
}

void EdgeGrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The native handle is null until the top-level window has been created; the press is then
        // accepted without a resize.
        if (QWindow *handle = window()->windowHandle())
            handle->startSystemResize(m_edges);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

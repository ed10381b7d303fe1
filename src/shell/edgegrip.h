#pragma once

#include <QWidget>

/// An invisible strip along a window edge or corner that starts a system resize when pressed.
class EdgeGrip : public QWidget
{
    Q_OBJECT
public:
    EdgeGrip(Qt::Edges edges, QWidget *parent);
    Qt::Edges edges() const { return m_edges; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    Qt::Edges m_edges;
};

#pragma once

#include <QWidget>

class NodePicker;

/// The node picker's rows, drawn: indentation by level, the tick box in its state (none, partial, all), a group or
/// person mark and the label; a click on the box ticks, elsewhere it folds or ticks as the picker's rules say.
class NodePickerList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 24;

    explicit NodePickerList(NodePicker &picker, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    /// The row at a point, -1 outside the rows.
    int rowAt(const QPoint &pos) const;
    /// The tick box of a row, in this widget's coordinates.
    QRect boxRect(int row) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    NodePicker &m_picker;
    int m_hover = -1;
};

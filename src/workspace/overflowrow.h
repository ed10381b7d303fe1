#pragma once

#include <QScrollArea>

class QToolButton;

/// A horizontal row that scrolls when it is wider than its place: the wheel scrolls it sideways and two chevrons
/// appear at its ends; a focused child is scrolled into view.
class OverflowRow : public QScrollArea
{
    Q_OBJECT
public:
    explicit OverflowRow(QWidget *content, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool overflows() const;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateArrows();
    void step(int direction);

    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
};

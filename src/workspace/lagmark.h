#pragma once

#include <QWidget>

class LagMeter;

/// The status strip's small amber mark, shown while the lag meter reports the screen slow to respond; its tooltip
/// gives the figures. It keeps itself at the right end of the bar it is placed on.
class LagMark : public QWidget
{
    Q_OBJECT
public:
    LagMark(LagMeter &meter, QWidget *bar);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void place();

    LagMeter &m_meter;
};

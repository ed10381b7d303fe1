#pragma once

#include <QAbstractButton>

/// An on/off switch: a rounded track with a knob, filled with the accent colour when on. Space and a click toggle it.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(30, 16); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

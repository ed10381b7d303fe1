#pragma once

#include <QAbstractButton>

/// An on/off switch: a rounded track with a knob, filled with the accent colour when on (the danger colour for a
/// switch that blocks something). Space and a click toggle it.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    void setDanger(bool danger);
    bool isDanger() const { return m_danger; }

    QSize sizeHint() const override { return QSize(30, 16); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_danger = false;
};

#pragma once

#include <QWidget>

class QTimer;

/// A small red dot that pulses while shown: the mark of a view that keeps itself live.
class LiveDot : public QWidget
{
    Q_OBJECT
public:
    explicit LiveDot(QWidget *parent = nullptr);

    bool isPulsing() const;
    QSize sizeHint() const override { return QSize(14, 14); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_phase = 0; ///< 0..kSteps-1 through one pulse
};

#pragma once

#include <QStringList>
#include <QWidget>

class QTimer;

/// A row of numbered steps: a step below the current one is drawn done (a check), the current one busy (a spinner),
/// later ones idle. Current 0 means nothing has started.
class StepStrip : public QWidget
{
    Q_OBJECT
public:
    explicit StepStrip(const QStringList &labels, QWidget *parent = nullptr);

    void setCurrent(int step);
    int current() const { return m_current; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList m_labels;
    int m_current = 0;
    int m_angle = 0;
    QTimer *m_spin;
};

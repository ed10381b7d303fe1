#pragma once

#include <QToolButton>

class QTimer;

/// A small refresh button for panel title rows: a circular-arrows icon that turns while a load is under way.
class RefreshButton : public QToolButton
{
    Q_OBJECT
public:
    explicit RefreshButton(const QString &hoverTitle, QWidget *parent = nullptr);

    void setSpinning(bool spinning);
    bool isSpinning() const { return m_spinning; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_spinning = false;
    int m_angle = 0;
    QTimer *m_timer = nullptr;
};

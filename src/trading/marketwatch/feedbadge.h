#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

/// The quote board's feed badge: "LIVE" in green with a pulsing dot, or "OFFLINE" in red.
class FeedBadge : public QWidget
{
    Q_OBJECT
public:
    explicit FeedBadge(QWidget *parent = nullptr);

    void setLive(bool live);
    bool isLive() const { return m_live; }
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updatePulse();

    bool m_live = true;
    QTimer m_pulse;
    QElapsedTimer m_phase;
};

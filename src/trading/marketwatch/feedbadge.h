#pragma once

#include "app/trading/feedstate.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

/// The quote board's feed badge: "LIVE" in green with a pulsing dot, "DELAYED" in amber, or "OFFLINE since
/// hh:mm:ss" in red; its tooltip tells the quote delay.
class FeedBadge : public QWidget
{
    Q_OBJECT
public:
    explicit FeedBadge(QWidget *parent = nullptr);

    /// Shows the feed's state, its text and the delay as the tooltip.
    void setFeed(const FeedState &feed);
    bool isLive() const { return m_status == FeedState::Status::Live; }
    FeedState::Status status() const { return m_status; }
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void display(FeedState::Status status, const QString &text);
    void updatePulse();

    FeedState::Status m_status = FeedState::Status::Live;
    QString m_text = QStringLiteral("LIVE");
    QTimer m_pulse;
    QElapsedTimer m_phase;
};

#pragma once

#include <QWidget>

class QVariantAnimation;

/// "LIVE" beside a pulsing green dot, or "OFFLINE" beside a still red one: the state of the live connection.
class StreamIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit StreamIndicator(QWidget *parent = nullptr);

    void setLive(bool live);
    bool isLive() const { return m_live; }
    QString text() const;
    /// The dot's halo is moving (live and shown).
    bool isPulsing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncPulse();

    QVariantAnimation *m_pulse;
    bool m_live = false;
};

#pragma once

#include "app/alerts/alert.h"

#include <QElapsedTimer>
#include <QWidget>

class QToolButton;
class SoundSink;

/// One alert on screen: coloured bar and badge, kind label, title and message, and a line that drains over the
/// alert's duration. The stack drives its enter and leave transitions.
class AlertCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCardWidth = 300; ///< the card itself
    static constexpr int kShadow = 6;      ///< room for the soft shadow left of, above and below the card
    static constexpr int kCardHeight = 64;

    /// `initialAgeMs`: how long ago the alert was added (the line starts that far drained).
    AlertCard(const Alert &alert, int durationMs, qint64 initialAgeMs, SoundSink &sounds, QWidget *parent);

    const Alert &alert() const { return m_alert; }
    /// "New Session" for a LOGIN alert, "Logged Out" for any other.
    QString kindLabel() const;
    QColor accent() const;

    /// 0 → 1 while entering, 0 → 1 while leaving.
    void setTransition(qreal enter, qreal leave);
    bool isLeaving() const { return m_leave > 0.0; }
    /// Fully entered and not leaving.
    bool isAtRest() const { return m_enter >= 1.0 && m_leave <= 0.0; }
    /// The share of the bottom line still shown (1 → 0 over the duration).
    qreal remaining() const;
    /// Repaints the line when it lost a pixel since the last call; returns whether it did.
    bool advanceLine();
    /// Milliseconds per pixel of the line (how often advanceLine() is worth calling).
    int msPerLinePixel() const;

Q_SIGNALS:
    void closeRequested(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect cardRect() const;
    QRect lineRect() const;
    int lineWidth() const;
    QColor tone(const QColor &c) const;
    void updateCloseButton();

    Alert m_alert;
    int m_durationMs;
    qint64 m_initialAgeMs;
    QElapsedTimer m_age;
    SoundSink &m_sounds;
    QToolButton *m_close = nullptr;
    qreal m_enter = 1.0;
    qreal m_leave = 0.0;
    bool m_hovered = false;
    bool m_soundPlayed = false;
    int m_paintedLine = -1;
};

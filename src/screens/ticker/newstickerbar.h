#pragma once

#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class NewsTicker;

/// The 24 px strip at the foot of the workspace that scrolls the ticker line endlessly from right to left; hidden
/// (taking no space) while there is no notification.
class NewsTickerBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 24;
    static constexpr int kGap = 80;        ///< space after each copy of the line
    static constexpr int kCycleMs = 30000; ///< time to shift by one copy

    explicit NewsTickerBar(NewsTicker &ticker, QWidget *parent = nullptr, int cycleMs = kCycleMs);

    /// The line as drawn: in capitals.
    QString displayText() const { return m_text; }
    /// Width of one copy of the line plus its gap.
    int copyWidth() const { return m_textWidth + kGap; }
    /// How far the copies have moved left now, in pixels (0 ≤ offset < copyWidth()).
    int offset() const;
    bool isScrolling() const { return m_frame.isActive(); }

    QSize sizeHint() const override;
    static QFont lineFont();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void renderLine();
    void updateTimer();
    void frame();

    NewsTicker &m_ticker;
    int m_cycleMs;
    QString m_text;
    int m_textWidth = 0;
    QPixmap m_line;
    qreal m_lineDpr = 0;
    QElapsedTimer m_phase;
    QTimer m_frame;
    int m_paintedOffset = -1;
    bool m_constructed = false;
};

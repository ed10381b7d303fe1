#pragma once

#include "app/diagnostics/lagwindow.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QEvent;

/// How late the UI thread's event loop answers, measured all the time at next to no cost: a probe timer notes how
/// late it fires (a rolling minute of those gives p50/p99/max), and the shell's event watch logs one line for every
/// single event that holds the thread longer than 100 ms, naming it.
class LagMeter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kProbeIntervalMs = 200;
    static constexpr qint64 kBlockedEventMs = 100;
    /// The meter reports lagging while the p99 of the last minute is above this.
    static constexpr double kLaggingP99Ms = 50.0;

    /// A monotonic time in nanoseconds.
    using MonotonicClock = std::function<qint64()>;

    /// What an event is, noted as its delivery starts (its receiver may be gone when it ends).
    struct EventMark
    {
        qint64 startNs = -1; // -1: not timed (it runs inside a timed event)
        int depth = 0;
        int type = 0;
        const char *className = nullptr;
        const char *parentClassName = nullptr;
        QString objectName;
    };

    /// Without a clock the meter reads the system's monotonic clock.
    explicit LagMeter(MonotonicClock clock = {}, int probeIntervalMs = kProbeIntervalMs, QObject *parent = nullptr);

    /// Starts the probe (the event watch works whenever the shell calls it).
    void start();
    void stop();

    /// One probe: the loop answered `delayUs` late at `atNs`.
    void recordDelay(qint64 atNs, qint64 delayUs);
    /// The figures of the last minute (as of the last probe).
    LagWindow::Figures figures() const { return m_window.figures(); }
    bool isLagging() const { return m_lagging; }
    /// The figures in words, for the status strip's tooltip.
    QString summary() const;

    /// The event watch: the shell calls these around every event it delivers on the UI thread.
    EventMark eventStarted(QObject *receiver, QEvent *event);
    void eventFinished(const EventMark &mark);
    /// The event loop turned (about to wait, or woke). Inside an event that means a loop runs within it (a modal
    /// dialog, processEvents): the events of that loop are timed one by one and the one around them is not blamed.
    void loopTurned();

    /// "a Paint event to MarketWatchTable "quotes" of MarketWatchView", "the timer QTimer of QuoteBook".
    static QString describe(const EventMark &mark);

Q_SIGNALS:
    void laggingChanged(bool lagging);

private:
    void probe();
    qint64 now() const;

    MonotonicClock m_clock;
    QElapsedTimer m_elapsed;
    QTimer m_probe;
    int m_intervalMs;
    qint64 m_dueNs = 0;
    LagWindow m_window;
    bool m_lagging = false;
    int m_depth = 0;     // events being delivered, one inside the other
    int m_loopDepth = 0; // the depth at which the innermost running loop delivers its events
};

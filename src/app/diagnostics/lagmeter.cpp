/*
 * Watches the UI thread in two independent ways. The probe timer re-arms itself and passes its
 * lateness through recordDelay() into the rolling window, whose p99 sets the lagging flag. The
 * event watch relies on eventStarted() and eventFinished() being called in nested pairs, with
 * loopTurned() marking the depth of the innermost loop, so that only events delivered directly by
 * that loop are timed.
 */
#include "app/diagnostics/lagmeter.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QMetaEnum>

Q_LOGGING_CATEGORY(lcLagMeter, "LagMeter")

LagMeter::LagMeter(MonotonicClock clock, int probeIntervalMs, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_intervalMs(probeIntervalMs)
{
    m_elapsed.start();
    m_probe.setObjectName(QStringLiteral("lagProbe"));
    // Single shot, because probe() sets the next due time and restarts the timer itself after each
    // measurement.
    m_probe.setSingleShot(true);
    // A coarse timer may fire up to 5 % early or late by design: only a precise one measures the loop.
    m_probe.setTimerType(Qt::PreciseTimer);
    connect(&m_probe, &QTimer::timeout, this, &LagMeter::probe);
}

qint64 LagMeter::now() const
{
    return m_clock ? m_clock() : m_elapsed.nsecsElapsed();
}

void LagMeter::start()
{
    m_dueNs = now() + qint64(m_intervalMs) * 1000000;
    m_probe.start(m_intervalMs);
}

void LagMeter::stop()
{
    m_probe.stop();
}

void LagMeter::probe()
{
    const qint64 at = now();
    // Nanoseconds become microseconds: a probe due at 200 ms that fires at 260 ms records 60000.
    // An early one gives a negative delay, which the window stores as 0.
    recordDelay(at, (at - m_dueNs) / 1000);
    // The next due time counts from this firing, not from the missed one, so a single long block
    // is not charged to the following probes as well.
    m_dueNs = at + qint64(m_intervalMs) * 1000000;
    m_probe.start(m_intervalMs);
}

void LagMeter::recordDelay(qint64 atNs, qint64 delayUs)
{
    m_window.add(atNs / 1000000, delayUs);
    // A p99 of exactly 50 ms is not lagging. The signal goes out only when the state flips, not
    // with every probe.
    const bool lagging = m_window.figures().p99Ms > kLaggingP99Ms;
    if (lagging == m_lagging)
        return;
    m_lagging = lagging;
    Q_EMIT laggingChanged(lagging);
}

QString LagMeter::summary() const
{
    const LagWindow::Figures f = figures();
    return QStringLiteral("The screen is slow to respond. Event-loop delay over the last minute: "
                          "p50 %1 ms, p99 %2 ms, max %3 ms.")
        .arg(qRound(f.p50Ms))
        .arg(qRound(f.p99Ms))
        .arg(qRound(f.maxMs));
}

LagMeter::EventMark LagMeter::eventStarted(QObject *receiver, QEvent *event)
{
    EventMark mark;
    // With no nested loop, the outermost event gets depth 0 and is timed; an event sent from
    // inside it gets depth 1 and keeps startNs at -1.
    mark.depth = m_depth++;
    if (mark.depth != m_loopDepth)
        return mark;
    // Only what the log line may need, copied now: by the end of the event its receiver may be deleted.
    mark.type = int(event->type());
    mark.className = receiver->metaObject()->className();
    mark.objectName = receiver->objectName();
    if (mark.type == QEvent::Timer || mark.objectName.isEmpty()) {
        if (const QObject *parent = receiver->parent())
            mark.parentClassName = parent->metaObject()->className();
    }
    // The clock is read last, so that collecting the names is not counted as the event's time.
    mark.startNs = now();
    return mark;
}

void LagMeter::eventFinished(const EventMark &mark)
{
    // Restoring the depth from the mark, rather than subtracting one, also corrects the count if
    // an inner event was never finished.
    m_depth = mark.depth;
    if (mark.startNs < 0)
        return;
    // Say an event at depth 0 opens a dialog: loopTurned() raises m_loopDepth to 1 and the
    // dialog's events are timed at depth 1. When the outer event ends, 1 differs from 0, so the
    // depth is put back and the event is not logged.
    if (m_loopDepth != mark.depth) {
        // A loop ran inside this event and has ended with it.
        m_loopDepth = mark.depth;
        return;
    }
    const qint64 tookNs = now() - mark.startNs;
    if (tookNs > kBlockedEventMs * 1000000)
        qCWarning(lcLagMeter).noquote()
            << QStringLiteral("UI thread blocked for %1 ms by %2").arg(tookNs / 1000000).arg(describe(mark));
}

void LagMeter::loopTurned()
{
    // Only raises the depth; eventFinished() lowers it. Between top-level events both are 0 and
    // nothing changes.
    if (m_depth > m_loopDepth)
        m_loopDepth = m_depth;
}

QString LagMeter::describe(const EventMark &mark)
{
    QString who = QString::fromLatin1(mark.className ? mark.className : "QObject");
    if (!mark.objectName.isEmpty())
        who += QStringLiteral(" \"%1\"").arg(mark.objectName);
    if (mark.parentClassName)
        who += QStringLiteral(" of ") + QString::fromLatin1(mark.parentClassName);
    if (mark.type == QEvent::Timer)
        return QStringLiteral("the timer ") + who;
    // valueToKey() gives null for a value without a name in the enum, such as a custom event type,
    // which is then shown as "type 1001".
    const char *typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(mark.type);
    const QString type = typeName ? QString::fromLatin1(typeName) : QStringLiteral("type %1").arg(mark.type);
    return QStringLiteral("a %1 event to %2").arg(type, who);
}

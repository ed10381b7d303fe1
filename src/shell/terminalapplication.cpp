/*
 * Feeds a LagMeter from two places, the delivery of events in notify() and the turns of the event
 * loop reported by the dispatcher, and passes events straight through when no meter is set.
 */
#include "shell/terminalapplication.h"

#include "app/diagnostics/lagmeter.h"

#include <QAbstractEventDispatcher>
#include <QThread>

TerminalApplication::TerminalApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

void TerminalApplication::setLagMeter(LagMeter *meter)
{
    // The old meter is cut off first, so that setting a meter twice does not count loop turns
    // twice.
    disconnect(m_awake);
    disconnect(m_aboutToBlock);
    m_meter = meter;
    if (!meter)
        return;
    // Direct connections: the dispatcher's signals come from the UI thread itself.
    QAbstractEventDispatcher *dispatcher = eventDispatcher();
    m_awake = connect(dispatcher, &QAbstractEventDispatcher::awake, meter, &LagMeter::loopTurned, Qt::DirectConnection);
    m_aboutToBlock = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, meter, &LagMeter::loopTurned,
                             Qt::DirectConnection);
}

bool TerminalApplication::notify(QObject *receiver, QEvent *event)
{
    LagMeter *meter = m_meter.data();
    if (!meter || QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    const LagMeter::EventMark mark = meter->eventStarted(receiver, event);
    const bool handled = QApplication::notify(receiver, event);
    // A mark is handed back only to the meter that made it. The QPointer reads null if that meter
    // was deleted during delivery.
    if (m_meter.data() == meter) // the event may have replaced or ended the meter
        meter->eventFinished(mark);
    return handled;
}

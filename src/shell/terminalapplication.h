#pragma once

#include <QApplication>
#include <QPointer>

class LagMeter;

/// The program's QApplication: times every event it delivers on the UI thread for the lag meter, when it has one.
class TerminalApplication : public QApplication
{
    Q_OBJECT
public:
    TerminalApplication(int &argc, char **argv);

    /// The meter that watches the events from now on; nullptr stops the watch.
    void setLagMeter(LagMeter *meter);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    QPointer<LagMeter> m_meter;
    QMetaObject::Connection m_awake;
    QMetaObject::Connection m_aboutToBlock;
};

#pragma once

#include <QDateTime>

/// Source of "now", injected so tests can control time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
};

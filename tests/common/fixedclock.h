#pragma once

#include "core/clock.h"

#include <QDateTime>

/// A clock that stands still at `at` until the test moves it.
class FixedClock : public Clock
{
public:
    FixedClock() = default;
    explicit FixedClock(const QDateTime &at)
        : at(at)
    {
    }

    QDateTime now() const override { return at; }

    QDateTime at;
};

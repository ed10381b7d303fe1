#pragma once

#include <QtGlobal>

#include <deque>

/// The event-loop delays measured over a rolling span (a minute by default), and their p50, p99 and maximum.
class LagWindow
{
public:
    struct Figures
    {
        double p50Ms = 0;
        double p99Ms = 0;
        double maxMs = 0;
        int samples = 0;
    };

    static constexpr qint64 kDefaultSpanMs = 60 * 1000;

    explicit LagWindow(qint64 spanMs = kDefaultSpanMs);

    /// One delay, measured at `atMs` (a monotonic time); drops what has fallen out of the span before it.
    void add(qint64 atMs, qint64 delayUs);
    /// Drops the samples older than the span before `nowMs`.
    void expire(qint64 nowMs);
    /// Nearest-rank percentiles of the samples held now.
    Figures figures() const;
    int size() const { return int(m_samples.size()); }

private:
    struct Sample
    {
        qint64 atMs;
        qint64 delayUs;
    };

    qint64 m_spanMs;
    std::deque<Sample> m_samples;
};

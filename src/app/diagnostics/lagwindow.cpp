/*
 * Stores delays in order of arrival and works out the percentiles on request from a copy. Expiry
 * looks only at the front of the queue, so times passed to add() must not go backwards. figures()
 * itself expires nothing.
 */
#include "app/diagnostics/lagwindow.h"

#include <QList>

#include <algorithm>
#include <cmath>

LagWindow::LagWindow(qint64 spanMs)
    : m_spanMs(spanMs)
{
}

void LagWindow::add(qint64 atMs, qint64 delayUs)
{
    expire(atMs);
    m_samples.push_back({atMs, std::max<qint64>(0, delayUs)});
}

void LagWindow::expire(qint64 nowMs)
{
    // The boundary is exclusive: with a span of 60000 and now at 61000, a sample from 1000 goes
    // and one from 1001 stays.
    while (!m_samples.empty() && m_samples.front().atMs <= nowMs - m_spanMs)
        m_samples.pop_front();
}

LagWindow::Figures LagWindow::figures() const
{
    Figures f;
    f.samples = int(m_samples.size());
    if (m_samples.empty())
        return f;
    QList<qint64> delays;
    delays.reserve(qsizetype(m_samples.size()));
    for (const Sample &s : m_samples)
        delays.append(s.delayUs);
    // Nearest rank: the smallest value with at least p of the samples at or below it.
    auto rank = [&](double p) {
        // With 10 samples, p50 takes index 4 and p99 index 9. nth_element only reorders the copy,
        // so later calls still see the same values.
        const qsizetype index = qsizetype(std::ceil(p * double(delays.size()))) - 1;
        const auto at = delays.begin() + std::clamp<qsizetype>(index, 0, delays.size() - 1);
        std::nth_element(delays.begin(), at, delays.end());
        return double(*at) / 1000.0;
    };
    f.p50Ms = rank(0.50);
    f.p99Ms = rank(0.99);
    f.maxMs = double(*std::max_element(delays.begin(), delays.end())) / 1000.0;
    return f;
}

/*
 * Judges how fresh the live quotes are from the live channel's connect and disconnect signals, the
 * arrival times the quote book keeps and the time a quote itself carries. The timer and both
 * signals run evaluate(), which works out a status and a delay text and passes them to
 * setStatus(), where they are stored and announced if they changed. The badge and delay texts thus
 * follow the last evaluation, while ages and the median are computed against the clock on each
 * call.
 */
#include "app/trading/feedstate.h"

#include "app/trading/quotebook.h"
#include "core/clock.h"
#include "model/jsonreader.h"
#include "net/live/livechannel.h"

#include <QDateTime>
#include <QJsonValue>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Quotes are expected from now on, so a book that holds instruments early still gets five seconds
// before silence counts as a delay.
FeedState::FeedState(const QuoteBook &book, LiveChannel &live, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_book(book)
    , m_clock(clock)
    , m_expectingSinceMs(clock.msecsSinceEpoch())
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &FeedState::evaluate);
    m_timer.start();
    connect(&live, &LiveChannel::wsConnected, this, [this] {
        m_offlineSinceMs = 0;
        m_expectingSinceMs = m_clock.msecsSinceEpoch();
        evaluate();
    });
    connect(&live, &LiveChannel::wsDisconnected, this, [this] {
        // A repeated disconnect signal keeps the first time, so the badge shows when the outage
        // began.
        if (m_offlineSinceMs == 0)
            m_offlineSinceMs = m_clock.msecsSinceEpoch();
        evaluate();
    });
}

QString FeedState::badgeText() const
{
    switch (m_status) {
    case Status::Live:
        break;
    case Status::Delayed:
        return QStringLiteral("DELAYED");
    case Status::Offline:
        return QStringLiteral("OFFLINE since ") +
            QDateTime::fromMSecsSinceEpoch(m_offlineSinceMs).toString(QStringLiteral("HH:mm:ss"));
    }
    return QStringLiteral("LIVE");
}

QString FeedState::delayText() const
{
    return m_delayText;
}

std::optional<qint64> FeedState::medianDelayMs() const
{
    const qint64 from = m_clock.msecsSinceEpoch() - kDelayWindowMs;
    std::vector<qint64> delays;
    delays.reserve(m_delays.size());
    for (const Sample &s : m_delays) {
        if (s.atMs > from)
            delays.push_back(s.delayMs);
    }
    if (delays.empty())
        return std::nullopt;
    const auto middle = delays.begin() + qsizetype(delays.size() / 2);
    std::nth_element(delays.begin(), middle, delays.end());
    if (delays.size() % 2)
        return *middle;
    const qint64 upper = *middle;
    // nth_element left nothing larger than `upper` before `middle`, so the largest value there is
    // the lower central one: 80, 120, 200, 400 give (120 + 200) / 2 = 160.
    const qint64 lower = *std::max_element(delays.begin(), middle);
    return (lower + upper) / 2;
}

void FeedState::setStaleAfterMs(int ms)
{
    ms = std::max(ms, 1);
    if (ms == m_staleAfterMs)
        return;
    m_staleAfterMs = ms;
    Q_EMIT ticked();
}

std::optional<qint64> FeedState::quoteAgeMs(qint64 token) const
{
    qint64 since = 0;
    if (const QuoteBook::Quote *quote = m_book.quote(token))
        since = quote->arrivedMs;
    else
        since = m_book.awaitedSinceMs(token);
    if (since == 0)
        return std::nullopt;
    // A clock set back would otherwise give a negative age.
    return std::max<qint64>(0, m_clock.msecsSinceEpoch() - since);
}

bool FeedState::isStale(qint64 token) const
{
    const std::optional<qint64> age = quoteAgeMs(token);
    if (!age)
        return false;
    // An age equal to the threshold is still fresh: with 10000 ms, staleness starts at 10001.
    return isOffline() || *age > m_staleAfterMs;
}

QString FeedState::ageText(qint64 token) const
{
    const std::optional<qint64> age = quoteAgeMs(token);
    return age ? quoteAgeText(*age) : QString();
}

QString FeedState::quoteAgeText(qint64 ageMs)
{
    return QStringLiteral("last quote %1 s ago").arg(ageMs / 1000);
}

void FeedState::quoteArrived(qint64 arrivedMs, const QJsonValue &quoteTime)
{
    // Reading a time costs more than the rest of a quote: a sample now and then gives the same median.
    if (m_lastSampleMs != 0 && arrivedMs - m_lastSampleMs < kDelaySampleMs)
        return;
    const QDateTime at = JsonReader::toDateTime(quoteTime);
    // `m_lastSampleMs` stays as it was, so the next quote with a readable time can be sampled at
    // once.
    if (!at.isValid())
        return;
    m_lastSampleMs = arrivedMs;
    m_delays.push_back(Sample{arrivedMs, arrivedMs - at.toMSecsSinceEpoch()});
    while (!m_delays.empty() && m_delays.front().atMs <= arrivedMs - kDelayWindowMs)
        m_delays.pop_front();
}

void FeedState::evaluate()
{
    const qint64 now = m_clock.msecsSinceEpoch();
    while (!m_delays.empty() && m_delays.front().atMs <= now - kDelayWindowMs)
        m_delays.pop_front();

    Status status = Status::Live;
    if (m_offlineSinceMs != 0) {
        status = Status::Offline;
    } else if (m_book.holdsAny()) {
        // The latest of the three starts counts: instruments first held at 10:00:03 are not
        // delayed before 10:00:08, however old the last arrival is.
        const qint64 expecting = std::max({m_book.lastArrivalMs(), m_book.holdingSinceMs(), m_expectingSinceMs});
        if (now - expecting >= kDelayedAfterMs)
            status = Status::Delayed;
    }

    QString delay;
    if (const std::optional<qint64> median = medianDelayMs()) {
        const qint64 ms = *median;
        // 999 gives "999 ms" and 1500 gives "1.5 s"; a quote stamped ahead of this clock has a
        // negative delay and keeps its sign.
        const QString amount = std::abs(ms) < 1000 ? QStringLiteral("%1 ms").arg(ms)
                                                   : QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'f', 1);
        delay = QStringLiteral("Quote delay: %1 (median over the last minute)").arg(amount);
    }
    setStatus(status, delay);
    Q_EMIT ticked();
}

void FeedState::setStatus(Status status, const QString &delay)
{
    // The offline time needs no comparison: it changes only along with a switch into or out of
    // Offline.
    if (status == m_status && delay == m_delayText)
        return;
    m_status = status;
    m_delayText = delay;
    Q_EMIT changed();
}

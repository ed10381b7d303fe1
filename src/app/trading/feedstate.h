#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <optional>

class Clock;
class LiveChannel;
class QJsonValue;
class QuoteBook;

/// How fresh the run's quotes are: each instrument's quote age against the staleness threshold, and the feed
/// badge's state — "LIVE", "DELAYED" when no quote at all arrived for a while although instruments are
/// streamed, "OFFLINE since hh:mm:ss" while the live channel is down — judged again once a second, not per paint.
class FeedState : public QObject
{
    Q_OBJECT
public:
    enum class Status { Live, Delayed, Offline };

    static constexpr int kStaleAfterMs = 10000;
    static constexpr int kDelayedAfterMs = 5000;
    static constexpr int kIntervalMs = 1000;
    /// The quote delay is the median of the last minute's samples, at most one sample this often.
    static constexpr int kDelayWindowMs = 60000;
    static constexpr int kDelaySampleMs = 100;

    FeedState(const QuoteBook &book, LiveChannel &live, const Clock &clock, QObject *parent = nullptr);

    Status status() const { return m_status; }
    bool isOffline() const { return m_status == Status::Offline; }
    /// Milliseconds since the epoch when the live channel went down; 0 while it is up.
    qint64 offlineSinceMs() const { return m_offlineSinceMs; }
    /// "LIVE", "DELAYED" or "OFFLINE since hh:mm:ss" (local time).
    QString badgeText() const;
    /// "Quote delay: 120 ms (median over the last minute)"; empty while no quote of the last minute had a time.
    QString delayText() const;
    std::optional<qint64> medianDelayMs() const;

    int staleAfterMs() const { return m_staleAfterMs; }
    /// The threshold past which a quote counts as stale (the quote board's view preference).
    void setStaleAfterMs(int ms);

    /// Milliseconds since an instrument's last live quote or, before its first one, since it is streamed; nullopt
    /// for an instrument neither quoted nor streamed.
    std::optional<qint64> quoteAgeMs(qint64 token) const;
    /// Its quote is older than the threshold, or the live channel is down (then no figure is live).
    bool isStale(qint64 token) const;
    /// "last quote 42 s ago"; empty for an instrument without age.
    QString ageText(qint64 token) const;
    static QString quoteAgeText(qint64 ageMs);

    /// Judges the state again now (the timer calls it every second).
    void evaluate();

    /// The quote book reports each stored quote: quotes that carry their own time feed the delay median.
    void quoteArrived(qint64 arrivedMs, const QJsonValue &quoteTime);

Q_SIGNALS:
    /// The status, the badge text or the delay text changed.
    void changed();
    /// Once per evaluation and after a threshold change: ages moved on, stale marks may have changed.
    void ticked();

private:
    void setStatus(Status status, const QString &delay);

    const QuoteBook &m_book;
    const Clock &m_clock;
    int m_staleAfterMs = kStaleAfterMs;
    Status m_status = Status::Live;
    qint64 m_offlineSinceMs = 0;
    /// Since when quotes may be expected: start, or the last (re)connection.
    qint64 m_expectingSinceMs = 0;
    qint64 m_lastSampleMs = 0;
    struct Sample
    {
        qint64 atMs;
        qint64 delayMs;
    };
    std::deque<Sample> m_delays;
    QString m_delayText;
    QTimer m_timer;
};

#pragma once

#include "model/tick.h"
#include "net/live/livesubscription.h"

#include <QByteArrayView>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class FeedState;
class RestClient;
class LiveChannel;

/// The latest quote of every instrument heard on `/topic/ticks`, each message read once straight from its bytes,
/// and the one place that asks the server to stream instruments: counts per token, subscribed on the first
/// holder, unsubscribed after the last one lets go. It stamps each quote with its arrival, so its feed state can
/// tell how fresh every instrument's quote is.
class QuoteBook : public QObject
{
    Q_OBJECT
public:
    /// The members a quote message carried (a merge writes only those).
    enum Field : quint32 {
        TokenField = 1u << 0, ///< `token` present and not null: the quote is keyed by it
        SymbolField = 1u << 1,
        LtpField = 1u << 2,     ///< `ltp` or `lastPrice`
        LtpReadField = 1u << 3, ///< `ltp` itself was a readable number (the price a quote board compares)
        BidField = 1u << 4,
        AskField = 1u << 5,
        OpenField = 1u << 6,
        CloseField = 1u << 7,
        HighField = 1u << 8,
        LowField = 1u << 9,
        ChangeField = 1u << 10,
        TimestampField = 1u << 11,
        ExpiryField = 1u << 12,
        InstrumentTokenField = 1u << 13,
    };

    /// The latest message of one instrument: read as Tick::fromJson reads it, with the members it carried.
    struct Quote
    {
        Tick tick;
        quint32 fields = 0;
        qint64 arrivedMs = 0; ///< when the book took it in (milliseconds since the epoch, from the book's clock)
        bool has(Field f) const { return fields & f; }
        /// Writes the carried members over `into`; with `keepPositiveBidAsk` a bid or ask of exactly 0 keeps a
        /// stored one above 0 (as Tick::mergeJson does).
        void mergeInto(Tick &into, bool keepPositiveBidAsk) const;
    };
    using Listener = std::function<void(const Quote &quote)>;

    /// `unsubscribeDelayMs`: releases are collected this long and sent as one request. Arrivals are stamped by
    /// `clock`; without one, by the system's.
    QuoteBook(RestClient &rest, LiveChannel &live, const Clock &clock, int unsubscribeDelayMs = 0,
              QObject *parent = nullptr);
    QuoteBook(RestClient &rest, LiveChannel &live, int unsubscribeDelayMs = 0, QObject *parent = nullptr);
    ~QuoteBook() override;

    /// The latest quote of a token, or nullptr.
    const Quote *quote(qint64 token) const;
    qsizetype size() const { return m_quotes.size(); }

    /// Takes in one message body (JSON bytes, as it arrived). Bodies without a token are dropped; a body that is
    /// not JSON is logged and dropped. Returns the quote as stored, or nullptr.
    const Quote *ingest(QByteArrayView body);
    /// The same for a message that was read already (recorded messages, replays).
    const Quote *ingest(const QJsonObject &message);
    /// Reads one body without storing it: nullopt when it is not a JSON object or carries no token.
    static std::optional<Quote> read(QByteArrayView body, QString *error = nullptr);
    static std::optional<Quote> read(const QJsonObject &message);

    /// Calls `listener` with every quote taken in from now on, while `context` lives. Starts following
    /// `/topic/ticks` on the live channel (again, when the channel forgot it at a sign-out).
    quint64 addListener(Listener listener, QObject *context);
    void removeListener(quint64 id);
    bool hasListener(quint64 id) const;
    /// The live channel feeds the book (its registration is queued or in place).
    bool isFollowing() const { return m_feed.isActive(); }

    /// One more holder for each token (repeats count once per call). The tokens that had no holder, and
    /// `askAgain` (held ones the caller wants asked for once more), go in one POST /market/subscribe.
    void acquire(const QList<qint64> &tokens, const QList<qint64> &askAgain = {});
    /// One holder less for each token; tokens that lose their last one are unsubscribed together, a moment later
    /// and only while the live channel is up (a closed session has nothing left to unsubscribe).
    void release(const QList<qint64> &tokens);
    int holders(qint64 token) const { return m_holders.value(token); }
    /// The tokens held now.
    QList<qint64> heldTokens() const { return m_holders.keys(); }
    bool holdsAny() const { return !m_holders.isEmpty(); }

    // Freshness, from the book's clock (milliseconds since the epoch; 0 when never).
    /// The arrival of the latest quote of any instrument.
    qint64 lastArrivalMs() const { return m_lastArrivalMs; }
    /// Since when some instrument is held without a break.
    qint64 holdingSinceMs() const { return m_holdingSinceMs; }
    /// Since when a held instrument that has had no quote yet is held.
    qint64 awaitedSinceMs(qint64 token) const { return m_awaitedSince.value(token); }
    const Clock &clock() const { return m_clock; }
    /// How fresh the quotes are, judged once a second.
    FeedState &feedState() { return *m_feedState; }
    const FeedState &feedState() const { return *m_feedState; }

private:
    struct Entry
    {
        quint64 id = 0;
        Listener fn;
        QMetaObject::Connection guard;
    };

    struct Parser;
    QuoteBook(RestClient &rest, LiveChannel &live, std::unique_ptr<Clock> ownClock, const Clock *clock,
              int unsubscribeDelayMs, QObject *parent);
    /// Reads `body` with `parser`; `known` lends the stored quotes whose unchanged texts are shared.
    static std::optional<Quote> parse(Parser &parser, QByteArrayView body, const QHash<qint64, Quote> *known,
                                      QString *error);
    void follow();
    qint64 nowMs() const;
    const Quote *store(Quote &&quote);
    void post(const char *path, const QList<qint64> &tokens);
    void flushReleases();

    std::unique_ptr<Clock> m_ownClock;
    const Clock &m_clock;
    bool m_systemClock = false;
    RestClient &m_rest;
    LiveChannel &m_live;
    QHash<qint64, Quote> m_quotes;
    QHash<qint64, qint64> m_awaitedSince;
    qint64 m_lastArrivalMs = 0;
    qint64 m_holdingSinceMs = 0;
    FeedState *m_feedState = nullptr;
    QHash<qint64, int> m_holders;
    QList<qint64> m_released;
    QTimer m_releaseTimer;
    LiveSubscription m_feed;
    std::vector<Entry> m_listeners;
    quint64 m_nextListener = 0;
    int m_dispatchDepth = 0;
    std::unique_ptr<Parser> m_parser;
};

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

class RestClient;
class LiveChannel;

/// The latest quote of every instrument heard on `/topic/ticks`, each message read once straight from its bytes,
/// and the one place that asks the server to stream instruments: counts per token, subscribed on the first
/// holder, unsubscribed after the last one lets go.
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
        bool has(Field f) const { return fields & f; }
        /// Writes the carried members over `into`; with `keepPositiveBidAsk` a bid or ask of exactly 0 keeps a
        /// stored one above 0 (as Tick::mergeJson does).
        void mergeInto(Tick &into, bool keepPositiveBidAsk) const;
    };
    using Listener = std::function<void(const Quote &quote)>;

    /// `unsubscribeDelayMs`: releases are collected this long and sent as one request.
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

private:
    struct Entry
    {
        quint64 id = 0;
        Listener fn;
        QMetaObject::Connection guard;
    };

    struct Parser;
    /// Reads `body` with `parser`; `known` lends the stored quotes whose unchanged texts are shared.
    static std::optional<Quote> parse(Parser &parser, QByteArrayView body, const QHash<qint64, Quote> *known,
                                      QString *error);
    void follow();
    const Quote *store(Quote &&quote);
    void post(const char *path, const QList<qint64> &tokens);
    void flushReleases();

    RestClient &m_rest;
    LiveChannel &m_live;
    QHash<qint64, Quote> m_quotes;
    QHash<qint64, int> m_holders;
    QList<qint64> m_released;
    QTimer m_releaseTimer;
    LiveSubscription m_feed;
    std::vector<Entry> m_listeners;
    quint64 m_nextListener = 0;
    int m_dispatchDepth = 0;
    std::unique_ptr<Parser> m_parser;
};

#pragma once

#include "market/instrumentcatalog.h"
#include "market/quote.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>
#include <random>

class QTimer;

/// Moves instruments' prices by a random walk and streams ticks of the instruments someone subscribed to. Like a
/// real feed, instruments trade at their own pace: near-month index futures tick several times a second, thin
/// stocks and far contracts every few seconds, and each falls quiet for a while now and then.
class MarketSimulator : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int tickIntervalMs = 250;       // one step of the market; the busiest instruments tick about this often
        std::optional<quint64> seed;    // fixed seed: the same walk every run (tests)
        double volatility = 0.0006;     // standard deviation of one step, relative to the price
        std::function<QDateTime()> now; // UTC clock; default QDateTime::currentDateTimeUtc
    };

    /// The simulator keeps its own copy of the catalog (script edits go through `catalog()`).
    explicit MarketSimulator(InstrumentCatalog catalog, Options options, QObject *parent = nullptr);
    explicit MarketSimulator(InstrumentCatalog catalog, QObject *parent = nullptr);
    ~MarketSimulator() override;

    InstrumentCatalog &catalog() { return m_catalog; }
    const InstrumentCatalog &catalog() const { return m_catalog; }

    /// Starts / stops the timer that calls step(). Nothing moves until start() (tests call step() themselves).
    void start();
    void stop();
    bool isRunning() const;
    void setTickInterval(int ms);
    int tickInterval() const { return m_options.tickIntervalMs; }

    /// Subscriptions: the ticks streamed are those of the union over all subscribers.
    /// Unknown tokens are ignored; returns the tokens accepted.
    QList<qint64> subscribe(const QString &subscriberId, const QList<qint64> &tokens);
    void unsubscribe(const QString &subscriberId, const QList<qint64> &tokens);
    void removeSubscriber(const QString &subscriberId);
    QSet<qint64> subscribedTokens() const;
    bool isSubscribed(qint64 token) const { return m_refCount.value(token) > 0; }

    /// Latest quote of an instrument (created from its base price on first use); nullopt for an unknown token.
    std::optional<Quote> quote(qint64 token) const;
    /// Tick records of the given tokens (unknown ones skipped); an empty list means every instrument.
    QJsonArray ticksJson(const QList<qint64> &tokens = {}) const;

    /// Forwarders to the catalog, for the REST side.
    InstrumentPage search(const QString &query, const QString &exchange = {}, int page = 0, int size = 20) const
    {
        return m_catalog.search(query, exchange, page, size);
    }
    QStringList exchanges() const { return m_catalog.exchanges(); }

    /// One step of the market: the instruments that trade in it move; emits quotesUpdated for them and a tick
    /// for each of them that is subscribed (and for instruments newly subscribed, their current quote).
    void step();
    /// The chance that an instrument trades in one step while it is not in a quiet spell (0 to 1).
    double tickChance(qint64 token) const;
    /// Sets a price by hand (tests, staff tools): ltp and, when given above 0, bid and ask (otherwise a spread
    /// around ltp). Updates high/low/volume, emits quotesUpdated({token}) and, when subscribed, tick(). False for
    /// an unknown token or ltp <= 0.
    bool setQuote(qint64 token, double ltp, double bid = 0, double ask = 0);

    /// A frozen instrument sends no tick until thawed (its price stands still; setQuote still moves it, silently),
    /// as a feed does when one instrument's quotes stop. False for an unknown token.
    bool setFrozen(qint64 token, bool frozen);
    bool isFrozen(qint64 token) const { return m_frozen.contains(token); }
    void thawAll() { m_frozen.clear(); }

    /// Benchmark mode: `count` distinct ready-to-send tick bodies, cycling over the instruments with a walk of
    /// their own (the live state is not moved).
    QList<QByteArray> firehoseBodies(int count = 1000) const;

Q_SIGNALS:
    /// One tick of a subscribed instrument: the Tick record, ready to publish on /topic/ticks.
    void tick(qint64 token, const QByteArray &body);
    /// Prices moved (every instrument touched by a step or by setQuote), subscribed or not.
    void quotesUpdated(const QList<qint64> &tokens);

private:
    /// How busily one instrument trades.
    struct Activity
    {
        double chance = 1;      // of a tick at each step, outside quiet spells
        double quietChance = 0; // per step, of a quiet spell starting
        int longestQuiet = 0;   // steps
        int longestWait = 0;    // steps without a trade outside a quiet spell: then it trades
        int quietLeft = 0;      // steps left of the current quiet spell
        int sinceTrade = 0;     // steps
    };
    Activity activityOf(const Instrument &instrument) const;
    Activity &activityFor(const Instrument &instrument);
    Quote &ensureQuote(qint64 token);
    Quote makeInitialQuote(const Instrument &instrument) const;
    void applyPrice(Quote &quote, const Instrument &instrument, double ltp, double bid, double ask);
    void spreadAround(const Instrument &instrument, double ltp, double &bid, double &ask) const;
    QDateTime now() const;

    InstrumentCatalog m_catalog;
    Options m_options;
    std::mt19937_64 m_rng;
    mutable QHash<qint64, Quote> m_quotes;
    QHash<QString, QSet<qint64>> m_subscribers;
    QHash<qint64, int> m_refCount;
    QHash<qint64, Activity> m_activity;
    QSet<qint64> m_snapshotDue; // newly subscribed: their quote goes out at the next step
    QSet<qint64> m_frozen;
    QTimer *m_timer = nullptr;
};

/*
 * Moves the price of each catalog instrument by a random walk and announces the changes. The
 * constructor gives every instrument a starting quote and an activity profile; after that the
 * timer calls step(), which picks the instruments that trade, updates their quotes, emits
 * quotesUpdated once for the batch and then one tick per subscribed instrument. Subscriptions are
 * counted per token over all subscribers, and that count decides whether a tick goes out.
 * setQuote() changes a price by hand through the same applyPrice() and signals. Quotes and
 * activity for instruments added to the catalog later are created on first use.
 */
#include "market/marketsimulator.h"

#include "common/brokertime.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Rounds to a whole number of ticks, then to four decimals to drop the binary noise of the
// multiplication: 100.07 with a tick of 0.05 is 2001.4 ticks, so 2001, so 100.05.
double roundToTick(double price, double tick)
{
    // Without a positive tick there is no grid to round to, and the division below would fail.
    if (tick <= 0)
        return price;
    const double ticks = std::round(price / tick);
    return std::round(ticks * tick * 10000.0) / 10000.0;
}

// A stable per-instrument number in [0, 1): the simulator's start must not depend on hash seeds.
double unitHash(qint64 token, quint64 salt)
{
    // Unsigned arithmetic wraps on overflow, so the result is the same on each platform. The salt
    // gives one token several unrelated numbers: 1 for the opening gap, 2 for the volume, 3 and 4
    // for the activity.
    quint64 x = quint64(token) * 0x9E3779B97F4A7C15ull + salt;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    // The remainder is at most 1000002, which keeps the result below 1.
    return double(x % 1000003ull) / 1000003.0;
}

} // namespace

// m_rng is seeded from m_options, so m_options must stay declared before m_rng in the class.
MarketSimulator::MarketSimulator(InstrumentCatalog catalog, Options options, QObject *parent)
    : QObject(parent)
    , m_catalog(std::move(catalog))
    , m_options(std::move(options))
    , m_rng(m_options.seed ? *m_options.seed : std::random_device{}())
{
    m_timer = new QTimer(this);
    // An interval of 0 would make the timer fire on every pass of the event loop.
    m_timer->setInterval(qMax(1, m_options.tickIntervalMs));
    connect(m_timer, &QTimer::timeout, this, &MarketSimulator::step);
    for (const Instrument &in : m_catalog.all()) {
        m_quotes.insert(in.instrumentToken, makeInitialQuote(in));
        m_activity.insert(in.instrumentToken, activityOf(in));
    }
}

MarketSimulator::MarketSimulator(InstrumentCatalog catalog, QObject *parent)
    : MarketSimulator(std::move(catalog), Options{}, parent)
{
}

MarketSimulator::~MarketSimulator() = default;

void MarketSimulator::start()
{
    m_timer->start();
}
void MarketSimulator::stop()
{
    m_timer->stop();
}
bool MarketSimulator::isRunning() const
{
    return m_timer->isActive();
}

// Quiet spells and waits are counted in steps, so a new interval also stretches or shortens them
// in real time.
void MarketSimulator::setTickInterval(int ms)
{
    m_options.tickIntervalMs = qMax(1, ms);
    m_timer->setInterval(m_options.tickIntervalMs);
}

QList<qint64> MarketSimulator::subscribe(const QString &subscriberId, const QList<qint64> &tokens)
{
    QList<qint64> accepted;
    QSet<qint64> &mine = m_subscribers[subscriberId];
    for (qint64 token : tokens) {
        if (!m_catalog.byToken(token))
            continue;
        accepted.append(token);
        // Counts subscribers, not calls: with two subscribers on a token the count is 2, and a
        // repeated subscribe leaves it there although the token is reported as accepted again.
        if (!mine.contains(token)) {
            mine.insert(token);
            ++m_refCount[token];
            m_snapshotDue.insert(token); // a new subscriber hears the current quote without waiting for a trade
        }
    }
    return accepted;
}

void MarketSimulator::unsubscribe(const QString &subscriberId, const QList<qint64> &tokens)
{
    const auto it = m_subscribers.find(subscriberId);
    if (it == m_subscribers.end())
        return;
    for (qint64 token : tokens) {
        // remove() is true only for a token this subscriber held, so dropping one it never had
        // cannot lower the count others rely on.
        if (it->remove(token) && --m_refCount[token] <= 0)
            m_refCount.remove(token);
    }
    if (it->isEmpty())
        m_subscribers.erase(it);
}

void MarketSimulator::removeSubscriber(const QString &subscriberId)
{
    const auto it = m_subscribers.constFind(subscriberId);
    if (it == m_subscribers.constEnd())
        return;
    // values() is a copy of the set, which unsubscribe() empties and erases while it works through
    // the list.
    unsubscribe(subscriberId, it->values());
}

QSet<qint64> MarketSimulator::subscribedTokens() const
{
    QSet<qint64> tokens;
    for (auto it = m_refCount.constBegin(); it != m_refCount.constEnd(); ++it) {
        if (it.value() > 0)
            tokens.insert(it.key());
    }
    return tokens;
}

// Const for callers, yet it may fill the mutable m_quotes: an instrument added after construction
// gets its starting quote here.
std::optional<Quote> MarketSimulator::quote(qint64 token) const
{
    const auto it = m_quotes.constFind(token);
    if (it != m_quotes.constEnd())
        return *it;
    const Instrument *in = m_catalog.byToken(token);
    if (!in)
        return std::nullopt;
    return m_quotes.insert(token, makeInitialQuote(*in)).value();
}

QJsonArray MarketSimulator::ticksJson(const QList<qint64> &tokens) const
{
    QJsonArray result;
    if (tokens.isEmpty()) {
        for (const Instrument &in : m_catalog.all()) {
            if (const auto q = quote(in.instrumentToken))
                result.append(q->toJson());
        }
        return result;
    }
    for (qint64 token : tokens) {
        if (const auto q = quote(token))
            result.append(q->toJson());
    }
    return result;
}

// Works in two passes: first all trades are made, then ticks are sent in catalog order, so a
// listener to either signal finds the whole step applied.
void MarketSimulator::step()
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    QList<qint64> touched;
    for (const Instrument &in : m_catalog.all()) {
        // Skipped before any random draw. With a fixed seed, freezing an instrument therefore
        // changes the walk of the others, as does adding or reordering draws below.
        if (m_frozen.contains(in.instrumentToken))
            continue;
        Activity &activity = activityFor(in);
        bool trades = false;
        // Either a quiet spell runs on, a new one starts, or the instrument may trade. sinceTrade
        // grows during quiet steps too, so after a long spell the first open step usually forces a
        // trade.
        if (activity.quietLeft > 0)
            --activity.quietLeft;
        else if (unit(m_rng) < activity.quietChance)
            activity.quietLeft = 1 + int(unit(m_rng) * activity.longestQuiet);
        else
            trades = unit(m_rng) < activity.chance || activity.sinceTrade >= activity.longestWait;
        if (!trades) {
            ++activity.sinceTrade;
            continue;
        }
        activity.sinceTrade = 0;
        Quote &q = ensureQuote(in.instrumentToken);
        touched.append(in.instrumentToken);
        q.lastQuantity = qint64(in.lotSize) * (1 + qint64(unit(m_rng) * 20));
        q.volume += q.lastQuantity;
        // Reached by about a quarter of trades. Volume and last quantity are already updated, and
        // the timestamp is set here because applyPrice() is skipped.
        if (unit(m_rng) > 0.75) { // a trade at the last price: the quote goes out with an unchanged price
            q.timestamp = now();
            continue;
        }
        // Options move four times as much: at the default volatility one deviation is 0.24 %, or
        // 0.48 on a premium of 200.
        const double sigma = m_options.volatility * (in.isOption() ? 4.0 : 1.0);
        double next = q.ltp * (1.0 + sigma * normal(m_rng));
        next += (q.close - q.ltp) * 0.002; // a faint pull back keeps a long run near its range
        next = qMax(in.tickSize, roundToTick(next, in.tickSize));
        double bid = 0, ask = 0;
        spreadAround(in, next, bid, ask);
        applyPrice(q, in, next, bid, ask);
    }
    if (!touched.isEmpty())
        Q_EMIT quotesUpdated(touched);
    const QSet<qint64> moved(touched.cbegin(), touched.cend());
    for (const Instrument &in : m_catalog.all()) {
        const qint64 token = in.instrumentToken;
        // Removed whether or not the instrument moved, so one that is both new and traded sends a
        // single tick.
        const bool snapshot = m_snapshotDue.remove(token);
        if ((moved.contains(token) || snapshot) && isSubscribed(token) && !m_frozen.contains(token))
            Q_EMIT tick(token, ensureQuote(token).toTickBody());
    }
    m_snapshotDue.clear(); // tokens subscribed and dropped again before the step
}

double MarketSimulator::tickChance(qint64 token) const
{
    if (const auto it = m_activity.constFind(token); it != m_activity.constEnd())
        return it->chance;
    const Instrument *in = m_catalog.byToken(token);
    return in ? activityOf(*in).chance : 0;
}

// Multiplies a base chance for the kind of instrument by the month factor and a fixed personal
// factor of 0.6 to 1.4. A stock future in its second month starts from 0.45 * 0.3 = 0.135.
MarketSimulator::Activity MarketSimulator::activityOf(const Instrument &in) const
{
    // Most of a derivative's trading is in the nearest contract; the next and later months are thin.
    double monthFactor = 1.0;
    if (in.expiryRule == QLatin1String("NFO-WEEKLY")) {
        monthFactor = in.series == 0 ? 1.0 : 0.5;
    } else if (!in.expiryRule.isEmpty()) {
        monthFactor = in.series == 0 ? 1.0 : in.series == 1 ? 0.3 : 0.12;
    } else if (const QDate expiry = QDate::fromString(in.expiry, Qt::ISODate); expiry.isValid()) {
        // Contracts without a rule have no series to go by, so days left stand in for it: 20 days
        // count as the nearest month, 40 as the next, 70 as later.
        const qint64 daysLeft = BrokerTime::dateOf(now()).daysTo(expiry);
        monthFactor = daysLeft <= 35 ? 1.0 : daysLeft <= 63 ? 0.3 : 0.12;
    }
    double chance = 0;
    if (in.isFuture()) {
        const bool indexFuture =
            in.tradingSymbol.contains(QLatin1String("NIFTY")) || in.tradingSymbol.startsWith(QLatin1String("SENSEX"));
        chance = (indexFuture ? 0.95 : 0.45) * monthFactor;
    } else if (in.isOption()) {
        // premiums far below the strike mark contracts far from the money, which few trade
        const bool farFromMoney = in.strike > 0 && in.basePrice < in.strike * 0.003;
        // With a strike of 25000 the limit is 75, so a base price of 60 gives 0.35 * 0.3 = 0.105
        // in the nearest month.
        chance = 0.35 * monthFactor * (farFromMoney ? 0.3 : 1.0);
    } else {
        chance = in.exchange == QLatin1String("BSE") ? 0.08 : 0.12 + 0.4 * unitHash(in.instrumentToken, 4);
    }
    // no two instruments quite alike
    chance = std::clamp(chance * (0.6 + 0.8 * unitHash(in.instrumentToken, 3)), 0.05, 1.0);

    // The lower bound of 0.05 keeps the division for longestWait finite. A chance of 0.5 gives a
    // quiet chance of 0.012, spells of up to 24 steps and a forced trade after 6 steps.
    Activity activity;
    activity.chance = chance;
    // the less an instrument trades, the more often and the longer it pauses: 2 to 10 s at the default step
    activity.quietChance = 0.004 + 0.016 * (1.0 - chance);
    activity.longestQuiet = 8 + int(32 * (1.0 - chance));
    activity.longestWait = int(std::ceil(3.0 / chance)); // even a thin market prints now and then
    return activity;
}

MarketSimulator::Activity &MarketSimulator::activityFor(const Instrument &in)
{
    auto it = m_activity.find(in.instrumentToken);
    if (it == m_activity.end())
        it = m_activity.insert(in.instrumentToken, activityOf(in));
    return *it;
}

bool MarketSimulator::setQuote(qint64 token, double ltp, double bid, double ask)
{
    const Instrument *in = m_catalog.byToken(token);
    // Written as !(ltp > 0) so that NaN is refused as well.
    if (!in || !(ltp > 0))
        return false;
    Quote &q = ensureQuote(token);
    // Both sides are needed; a bid or ask given alone is replaced together with the missing one.
    if (!(bid > 0) || !(ask > 0))
        spreadAround(*in, ltp, bid, ask);
    applyPrice(q, *in, ltp, bid, ask);
    q.lastQuantity = qint64(in->lotSize);
    q.volume += q.lastQuantity;
    Q_EMIT quotesUpdated({token});
    if (isSubscribed(token) && !m_frozen.contains(token))
        Q_EMIT tick(token, q.toTickBody());
    return true;
}

bool MarketSimulator::setFrozen(qint64 token, bool frozen)
{
    if (!m_catalog.byToken(token))
        return false;
    if (frozen)
        m_frozen.insert(token);
    else
        m_frozen.remove(token);
    return true;
}

// Walks on local copies of the quotes with its own generator, so neither m_rng nor the live prices
// advance.
QList<QByteArray> MarketSimulator::firehoseBodies(int count) const
{
    QList<QByteArray> bodies;
    const QList<Instrument> &items = m_catalog.all();
    if (items.isEmpty() || count <= 0)
        return bodies;
    bodies.reserve(count);
    std::mt19937_64 rng(m_options.seed ? *m_options.seed : 20261216u);
    std::normal_distribution<double> normal(0.0, 1.0);
    QHash<qint64, Quote> local;
    for (int i = 0; i < count; ++i) {
        const Instrument &in = items[i % items.size()];
        auto it = local.find(in.instrumentToken);
        // The token comes from the catalog, so quote() has a value to dereference.
        if (it == local.end())
            it = local.insert(in.instrumentToken, *quote(in.instrumentToken));
        Quote &q = *it;
        const double next =
            qMax(in.tickSize, roundToTick(q.ltp * (1.0 + m_options.volatility * normal(rng)), in.tickSize));
        q.ltp = next;
        q.high = qMax(q.high, next);
        q.low = qMin(q.low, next);
        const double half = qMax(in.tickSize, roundToTick(next * 0.0002, in.tickSize));
        q.bid = qMax(in.tickSize, next - half);
        q.ask = next + half;
        // Growing volume keeps bodies of one instrument different even when the rounded price
        // repeats.
        q.volume += qint64(in.lotSize);
        q.timestamp = now();
        bodies.append(q.toTickBody());
    }
    return bodies;
}

// The token must be in the catalog or already have a quote. The reference is good until the next
// insert into m_quotes.
Quote &MarketSimulator::ensureQuote(qint64 token)
{
    auto it = m_quotes.find(token);
    if (it == m_quotes.end()) {
        const Instrument *in = m_catalog.byToken(token);
        Q_ASSERT(in);
        it = m_quotes.insert(token, makeInitialQuote(*in));
    }
    return *it;
}

// Starts flat, with last, high and low all at the open. A close of 1000 and a hash of 0.75 give a
// gap of 0.004 and an open of 1004.
Quote MarketSimulator::makeInitialQuote(const Instrument &in) const
{
    Quote q;
    q.token = in.instrumentToken;
    q.symbol = in.tradingSymbol;
    q.exchange = in.exchange;
    q.expiry = in.expiry;
    const double base = in.basePrice > 0 ? in.basePrice : 100.0;
    q.close = qMax(in.tickSize, roundToTick(base, in.tickSize));
    // the day opened within +/-0.8 % of the previous close
    const double gap = (unitHash(in.instrumentToken, 1) - 0.5) * 0.016;
    q.open = qMax(in.tickSize, roundToTick(q.close * (1.0 + gap), in.tickSize));
    q.ltp = q.open;
    q.high = q.open;
    q.low = q.open;
    q.volume = qint64(in.lotSize) * (100 + qint64(unitHash(in.instrumentToken, 2) * 5000));
    spreadAround(in, q.ltp, q.bid, q.ask);
    q.timestamp = now();
    return q;
}

void MarketSimulator::applyPrice(Quote &q, const Instrument &in, double ltp, double bid, double ask)
{
    Q_UNUSED(in);
    q.ltp = ltp;
    q.bid = bid;
    q.ask = ask;
    q.high = qMax(q.high, ltp);
    // A low of 0 means not set yet; qMin alone would keep it at 0 for good.
    q.low = q.low > 0 ? qMin(q.low, ltp) : ltp;
    q.timestamp = now();
}

void MarketSimulator::spreadAround(const Instrument &in, double ltp, double &bid, double &ask) const
{
    // about two basis points either side, never less than one tick
    const double half = qMax(in.tickSize, roundToTick(ltp * 0.0002, in.tickSize));
    bid = qMax(in.tickSize, roundToTick(ltp - half, in.tickSize));
    ask = roundToTick(ltp + half, in.tickSize);
    // Happens when the price is under one tick: 0.01 with a tick of 0.05 gives bid 0.05 and ask
    // 0.05, and the ask becomes 0.10.
    if (ask <= bid)
        ask = roundToTick(bid + in.tickSize, in.tickSize);
}

QDateTime MarketSimulator::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
}

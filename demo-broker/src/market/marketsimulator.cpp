#include "market/marketsimulator.h"

#include <QTimer>

#include <cmath>

namespace {

double roundToTick(double price, double tick)
{
    if (tick <= 0)
        return price;
    const double ticks = std::round(price / tick);
    return std::round(ticks * tick * 10000.0) / 10000.0;
}

// A stable per-instrument number in [0, 1): the simulator's start must not depend on hash seeds.
double unitHash(qint64 token, quint64 salt)
{
    quint64 x = quint64(token) * 0x9E3779B97F4A7C15ull + salt;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return double(x % 1000003ull) / 1000003.0;
}

} // namespace

MarketSimulator::MarketSimulator(InstrumentCatalog catalog, Options options, QObject *parent)
    : QObject(parent), m_catalog(std::move(catalog)), m_options(std::move(options)),
      m_rng(m_options.seed ? *m_options.seed : std::random_device{}())
{
    m_timer = new QTimer(this);
    m_timer->setInterval(qMax(1, m_options.tickIntervalMs));
    connect(m_timer, &QTimer::timeout, this, &MarketSimulator::step);
    for (const Instrument &in : m_catalog.all())
        m_quotes.insert(in.instrumentToken, makeInitialQuote(in));
}

MarketSimulator::MarketSimulator(InstrumentCatalog catalog, QObject *parent)
    : MarketSimulator(std::move(catalog), Options{}, parent)
{
}

MarketSimulator::~MarketSimulator() = default;

void MarketSimulator::start() { m_timer->start(); }
void MarketSimulator::stop() { m_timer->stop(); }
bool MarketSimulator::isRunning() const { return m_timer->isActive(); }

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
        if (!mine.contains(token)) {
            mine.insert(token);
            ++m_refCount[token];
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

void MarketSimulator::step()
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    QList<qint64> touched;
    touched.reserve(m_catalog.size());
    for (const Instrument &in : m_catalog.all()) {
        Quote &q = ensureQuote(in.instrumentToken);
        touched.append(in.instrumentToken);
        if (unit(m_rng) > 0.7) { // a quiet instant: the quote is sent again unchanged
            q.timestamp = now();
            continue;
        }
        const double sigma = m_options.volatility * (in.isOption() ? 4.0 : 1.0);
        double next = q.ltp * (1.0 + sigma * normal(m_rng));
        next += (q.close - q.ltp) * 0.002; // a faint pull back keeps a long run near its range
        next = qMax(in.tickSize, roundToTick(next, in.tickSize));
        double bid = 0, ask = 0;
        spreadAround(in, next, bid, ask);
        applyPrice(q, in, next, bid, ask);
        q.lastQuantity = qint64(in.lotSize) * (1 + qint64(unit(m_rng) * 20));
        q.volume += q.lastQuantity;
    }
    Q_EMIT quotesUpdated(touched);
    for (const Instrument &in : m_catalog.all()) {
        if (isSubscribed(in.instrumentToken))
            Q_EMIT tick(in.instrumentToken, m_quotes.value(in.instrumentToken).toTickBody());
    }
}

bool MarketSimulator::setQuote(qint64 token, double ltp, double bid, double ask)
{
    const Instrument *in = m_catalog.byToken(token);
    if (!in || !(ltp > 0))
        return false;
    Quote &q = ensureQuote(token);
    if (!(bid > 0) || !(ask > 0))
        spreadAround(*in, ltp, bid, ask);
    applyPrice(q, *in, ltp, bid, ask);
    q.lastQuantity = qint64(in->lotSize);
    q.volume += q.lastQuantity;
    Q_EMIT quotesUpdated({token});
    if (isSubscribed(token))
        Q_EMIT tick(token, q.toTickBody());
    return true;
}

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
        if (it == local.end())
            it = local.insert(in.instrumentToken, *quote(in.instrumentToken));
        Quote &q = *it;
        const double next = qMax(in.tickSize, roundToTick(q.ltp * (1.0 + m_options.volatility * normal(rng)),
                                                           in.tickSize));
        q.ltp = next;
        q.high = qMax(q.high, next);
        q.low = qMin(q.low, next);
        const double half = qMax(in.tickSize, roundToTick(next * 0.0002, in.tickSize));
        q.bid = qMax(in.tickSize, next - half);
        q.ask = next + half;
        q.volume += qint64(in.lotSize);
        q.timestamp = now();
        bodies.append(q.toTickBody());
    }
    return bodies;
}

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
    q.low = q.low > 0 ? qMin(q.low, ltp) : ltp;
    q.timestamp = now();
}

void MarketSimulator::spreadAround(const Instrument &in, double ltp, double &bid, double &ask) const
{
    // about two basis points either side, never less than one tick
    const double half = qMax(in.tickSize, roundToTick(ltp * 0.0002, in.tickSize));
    bid = qMax(in.tickSize, roundToTick(ltp - half, in.tickSize));
    ask = roundToTick(ltp + half, in.tickSize);
    if (ask <= bid)
        ask = roundToTick(bid + in.tickSize, in.tickSize);
}

QDateTime MarketSimulator::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTimeUtc();
}

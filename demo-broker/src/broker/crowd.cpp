/*
 * Makes seeded clients trade and move money at irregular intervals, so that the simulated broker
 * looks alive. A single-shot timer drives it: each tick lets one random client do one thing if a
 * market is open, then sets the timer for the next gap. Actions go through the same engine and
 * payment desk that hold the clients' accounts, and may be refused there. All random choices come
 * from one generator, which a seed in the options makes repeatable. An action that comes to
 * nothing returns an empty text and is not logged.
 */
#include "broker/crowd.h"

#include "broker/brokercontext.h"
#include "common/brokertime.h"
#include "market/marketsimulator.h"
#include "market/quote.h"
#include "trading/orderrequest.h"
#include "trading/tradingengine.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcCrowd, "Crowd")

namespace {

constexpr int kLookOutMs = 60000;    // while every market is shut
constexpr int kOpeningRushMins = 20; // after 09:15 IST the crowd is busier
// Limits share orders in quantityFor(); orders in lots are not measured against it.
constexpr double kMaxOrderValue = 250000;
constexpr int kMostWorkingOrders = 3; // per client; more and the client cancels instead
constexpr int kMostOpenPositions = 5;

// Serves twice: as the filter for instruments in the constructor and as the list of markets whose
// hours decide whether the crowd acts.
const QStringList kTradedExchanges{QStringLiteral("NSE"), QStringLiteral("NFO"), QStringLiteral("MCX")};

// Up to twelve significant digits without trailing zeros: 50 gives "50", 0.5 gives "0.5".
QString quantityText(double q)
{
    return QString::number(q, 'g', 12);
}

// Shared by the counting and the cancelling of orders, so both agree on which orders still wait. A
// new waiting status has to be added here.
bool isWorking(const QString &status)
{
    return status == QLatin1String("OPEN") || status == QLatin1String("TRIGGER_PENDING") ||
        status == QLatin1String("PENDING");
}

} // namespace

// The generator's initializer reads m_options, so m_options must stay declared before m_rng in the
// class.
Crowd::Crowd(BrokerContext &context, Options options, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_options(std::move(options))
    , m_rng(m_options.seed.value_or(std::random_device{}()))
{
    // Single shot, because tick() chooses a new gap after each action.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Crowd::tick);

    // Clients who may trade; which of them take part is the seed's choice.
    for (const ClientAccount &c : m_context.accounts.clients()) {
        if (c.enabled && !c.tradingFrozen && m_context.engine->hasAccount(c.id))
            m_traders.append(c.id);
    }
    // Shuffled before the list is cut, so the crowd is a random selection and not the first
    // clients in the store.
    std::shuffle(m_traders.begin(), m_traders.end(), m_rng);
    if (m_traders.size() > m_options.traders)
        m_traders.resize(m_options.traders);

    // Tokens are kept instead of pointers, and each is looked up again when needed. Options
    // contracts and instruments without a positive base price stay out.
    for (const Instrument &in : m_context.market->catalog().all()) {
        const bool stockOrFuture = in.instrumentType == QLatin1String("EQ") || in.isFuture();
        if (in.active && stockOrFuture && in.basePrice > 0 && kTradedExchanges.contains(in.exchange))
            m_instruments.append(in.instrumentToken);
    }
}

Crowd::~Crowd() = default;

void Crowd::start()
{
    // With nobody to trade or nothing to trade the timer is never started. Otherwise the first
    // action comes after a gap, not at once.
    if (m_traders.isEmpty() || m_instruments.isEmpty())
        return;
    m_timer.start(nextGapMs(now()));
}

void Crowd::stop()
{
    m_timer.stop();
}

QDateTime Crowd::now() const
{
    // A clock given in the options replaces the system clock, which lets the caller choose the
    // time of day the crowd sees.
    return m_options.now ? m_options.now().toUTC() : QDateTime::currentDateTimeUtc();
}

void Crowd::tick()
{
    const QDateTime moment = now();
    if (m_options.allHours || anyMarketOpen(moment)) {
        const QString what = actOnce();
        if (!what.isEmpty())
            qCInfo(lcCrowd).noquote() << what;
    }
    // Set again whether or not anything was done; without this line the crowd would stop after one
    // tick.
    m_timer.start(nextGapMs(moment));
}

bool Crowd::anyMarketOpen(const QDateTime &moment) const
{
    return std::any_of(kTradedExchanges.cbegin(), kTradedExchanges.cend(),
                       [&](const QString &exchange) { return BrokerTime::isOpen(exchange, moment); });
}

// With a mean of 4000 ms the evening pace gives 6400 ms and the opening rush 1600 ms. With
// allHours the mean is used unchanged, whatever the time of day.
int Crowd::nextGapMs(const QDateTime &moment)
{
    double mean = m_options.meanGapMs;
    if (!m_options.allHours) {
        if (!anyMarketOpen(moment))
            return kLookOutMs;
        const QDateTime local = moment.toTimeZone(BrokerTime::zone());
        const QTime opening = BrokerTime::sessionOf(QStringLiteral("NSE")).first;
        if (!BrokerTime::isOpen(QStringLiteral("NSE"), moment))
            mean *= 1.6; // only commodities (and currencies) trade: an evening pace
        else if (local.time() < opening.addSecs(kOpeningRushMins * 60))
            mean /= 2.5; // the opening rush
    }
    // People do not act on a metronome: an exponential wait, kept between a third and three and a half means.
    std::exponential_distribution<double> wait(1.0);
    // For a mean of 4000 ms the limits are 1333 and 14000 ms. A draw of 0 gives 1200 and is raised
    // to 1333, a draw of 1 gives 5200, and a draw of 4 gives 17200 and is cut to 14000.
    return int(std::clamp(mean * (0.3 + wait(m_rng)), mean / 3.0, mean * 3.5));
}

QString Crowd::actOnce()
{
    const ClientAccount *client = pickTrader();
    if (!client)
        return {};
    // Raised before the action is known, so order ids such as "crowd-7" do not repeat within this
    // object but may have gaps.
    ++m_serial;
    switch (pickAction(*client)) {
    case Action::MarketOrder:
        return placeOrder(*client, false);
    case Action::LimitOrder:
        return placeOrder(*client, true);
    case Action::Cancel:
        return cancelOrder(*client);
    case Action::Close:
        return closePosition(*client);
    case Action::Deposit:
        return requestFunds(*client, true);
    case Action::Withdrawal:
        return requestFunds(*client, false);
    }
    return {};
}

const ClientAccount *Crowd::pickTrader()
{
    // Up to four draws, which may hit the same client again. If none is fit to trade, this tick
    // passes without an action.
    for (int attempt = 0; attempt < 4 && !m_traders.isEmpty(); ++attempt) {
        std::uniform_int_distribution<qsizetype> pick(0, m_traders.size() - 1);
        const ClientAccount *client = m_context.accounts.clientById(m_traders.at(pick(m_rng)));
        // staff may have frozen, disabled or removed the account since
        if (client && client->enabled && !client->tradingFrozen && m_context.engine->hasAccount(client->id))
            return client;
    }
    return nullptr;
}

// One draw from 0 to 99 runs down a ladder of thresholds, and a step that does not apply hands its
// share to the steps below. For example, 10 means Cancel if an order is working, else Close if a
// position is open, else LimitOrder. The order of the tests is therefore part of the odds.
Crowd::Action Crowd::pickAction(const ClientAccount &client)
{
    const int working = workingOrders(client.id);
    const int open = openPositions(client.id);
    std::uniform_int_distribution<int> percent(0, 99);
    const int p = percent(m_rng);
    if (p < 4)
        return client.depositAllowed ? Action::Deposit : Action::MarketOrder;
    if (p < 7)
        return client.withdrawalAllowed ? Action::Withdrawal : Action::MarketOrder;
    if (p < 22 && working > 0)
        return Action::Cancel;
    if (p < 45 && open > 0)
        return Action::Close;
    // At the limit of five positions, draws that would have opened another one close one instead.
    if (open >= kMostOpenPositions)
        return Action::Close;
    if (p < 63)
        return working >= kMostWorkingOrders ? Action::Cancel : Action::LimitOrder;
    return Action::MarketOrder;
}

// Open hours are checked anew for each pick, so in the evening the choice narrows to the exchanges
// still trading. Returns nullptr when nothing can be traded.
const Instrument *Crowd::pickInstrument(const QDateTime &moment)
{
    QList<qint64> open;
    for (qint64 token : std::as_const(m_instruments)) {
        const Instrument *in = m_context.market->catalog().byToken(token);
        if (in && in->active && (m_options.allHours || BrokerTime::isOpen(in->exchange, moment)))
            open.append(token);
    }
    if (open.isEmpty())
        return nullptr;
    std::uniform_int_distribution<qsizetype> pick(0, open.size() - 1);
    return m_context.market->catalog().byToken(open.at(pick(m_rng)));
}

double Crowd::quantityFor(const Instrument &in, double price)
{
    if (in.lotSize > 1) {
        std::uniform_int_distribution<int> lots(1, 2);
        // One or two whole lots: a lot size of 75 gives 75 or 150.
        return lots(m_rng) * in.lotSize;
    }
    // 5 and 10 appear twice, which doubles their chance to 2 in 11.
    static const int kShares[] = {1, 2, 5, 5, 10, 10, 15, 20, 25, 50, 100};
    std::uniform_int_distribution<int> pick(0, int(std::size(kShares)) - 1);
    // At a price of 3000 the cap is floor(250000 / 3000) = 83, so a draw of 100 becomes 83. The
    // inner max avoids dividing by zero, the outer one keeps at least one share.
    const double affordable = std::max(1.0, std::floor(kMaxOrderValue / std::max(price, 1.0)));
    return std::min<double>(kShares[pick(m_rng)], affordable);
}

double Crowd::roundToTick(double price, double tick) const
{
    const double step = tick > 0 ? tick : 0.05;
    // With a step of 0.05, 101.37 is 2027.4 steps, rounded to 2027, which is 101.35. The outer
    // rounding to two decimals removes the binary remainder of the multiplication.
    return std::round(std::round(price / step) * step * 100.0) / 100.0;
}

QString Crowd::placeOrder(const ClientAccount &client, bool limit)
{
    // People trade what their money allows: an instrument whose lot needs more than a fifth of its value in free
    // margin is passed over (a refusal now and then still happens, as it does in life).
    const auto risk = m_context.engine->risk(client.id);
    // If the risk figures cannot be had, free margin counts as 0; no candidate passes the test
    // below and no order is placed.
    const double freeMargin = risk ? risk.value().value(QStringLiteral("freeMargin")).toDouble() : 0;
    const Instrument *in = nullptr;
    std::optional<Quote> quote;
    for (int attempt = 0; attempt < 6 && !in; ++attempt) {
        const Instrument *candidate = pickInstrument(now());
        if (!candidate)
            return {};
        quote = m_context.market->quote(candidate->instrumentToken);
        const double lot = candidate->lotSize > 0 ? candidate->lotSize : 1;
        // One lot of 75 at 200 is worth 15000 and needs 3000 of free margin. The loop ends with
        // the first match, so quote still belongs to the chosen instrument when it is used below.
        if (quote && quote->ltp > 0 && lot * quote->ltp / 5.0 <= freeMargin)
            in = candidate;
    }
    if (!in)
        return {};
    std::bernoulli_distribution buys(0.55);
    OrderRequest r;
    r.clientId = client.id;
    r.instrumentToken = in->instrumentToken;
    r.symbol = in->tradingSymbol;
    r.exchange = in->exchange;
    r.side = buys(m_rng) ? QStringLiteral("BUY") : QStringLiteral("SELL");
    // Futures are always NRML. For other instruments the same 55 percent coin is tossed a second
    // time, independently of the side.
    r.productType = in->isFuture() || buys(m_rng) ? QStringLiteral("NRML") : QStringLiteral("MIS");
    r.quantity = quantityFor(*in, quote->ltp);
    r.clientRequestId = QStringLiteral("crowd-%1").arg(m_serial);
    if (limit) {
        // a little away from the market, on the side that waits: it rests, and may fill later
        std::uniform_real_distribution<double> away(0.0015, 0.006);
        // At a last price of 1000 and a distance of 0.004, a BUY is placed at 996 and a SELL at
        // 1004.
        const double offset = away(m_rng) * (r.side == QLatin1String("BUY") ? -1.0 : 1.0);
        r.type = QStringLiteral("LIMIT");
        r.price = roundToTick(quote->ltp * (1.0 + offset), in->tickSize);
    }
    const auto placed = m_context.engine->placeOrder(r, TradingActor::client(client.id, client.username));
    if (!placed)
        return {};
    return QStringLiteral("%1 %2 %3 %4%5")
        .arg(client.username, r.side, quantityText(r.quantity), r.symbol,
             limit ? QStringLiteral(" @ %1").arg(r.price, 0, 'f', 2) : QString());
}

QString Crowd::cancelOrder(const ClientAccount &client)
{
    const QJsonArray orders = m_context.engine->orders(client.id);
    // the oldest working order goes first: newest first in the list, so from its end
    for (qsizetype i = orders.size() - 1; i >= 0; --i) {
        const QJsonObject o = orders.at(i).toObject();
        if (!isWorking(o.value(QStringLiteral("status")).toString()))
            continue;
        const qint64 id = o.value(QStringLiteral("id")).toInteger();
        // If the engine refuses, the search goes on with the next newer working order.
        if (m_context.engine->cancelOrder(id, TradingActor::client(client.id, client.username)))
            return QStringLiteral("%1 cancels order %2").arg(client.username).arg(id);
    }
    return {};
}

QString Crowd::closePosition(const ClientAccount &client)
{
    const QJsonArray open = m_context.engine->openPositions(client.id);
    if (open.isEmpty())
        return {};
    std::uniform_int_distribution<qsizetype> pick(0, open.size() - 1);
    const QJsonObject p = open.at(pick(m_rng)).toObject();
    const qint64 id = p.value(QStringLiteral("id")).toInteger();
    const Instrument *in = m_context.market->catalog().byToken(p.value(QStringLiteral("instrumentToken")).toInteger());
    // The position is picked without regard to market hours, so one on a closed exchange ends the
    // action here; no second one is tried.
    if (!in || (!m_options.allHours && !BrokerTime::isOpen(in->exchange, now())))
        return {};
    if (!m_context.engine->closePosition(id, std::nullopt, TradingActor::client(client.id, client.username)))
        return {};
    return QStringLiteral("%1 closes %2").arg(client.username, p.value(QStringLiteral("symbol")).toString());
}

// Only files a request with the payment desk and announces it; no balance is changed here.
QString Crowd::requestFunds(const ClientAccount &client, bool deposit)
{
    static const double kDeposits[] = {5000, 10000, 25000, 50000, 100000};
    static const double kWithdrawals[] = {2000, 5000, 10000, 20000};
    WalletRequest request;
    request.clientId = client.id;
    std::bernoulli_distribution upi(0.6);
    request.method = upi(m_rng) ? QStringLiteral("UPI") : QStringLiteral("BANK");
    if (deposit) {
        std::uniform_int_distribution<int> pick(0, int(std::size(kDeposits)) - 1);
        request.type = QStringLiteral("DEPOSIT");
        request.amount = kDeposits[pick(m_rng)];
        // The lower bound guarantees twelve digits without a leading zero.
        std::uniform_int_distribution<qint64> digits(100000000000LL, 999999999999LL);
        request.referenceId = QStringLiteral("UTR%1").arg(digits(m_rng));
    } else {
        std::uniform_int_distribution<int> pick(0, int(std::size(kWithdrawals)) - 1);
        request.type = QStringLiteral("WITHDRAWAL");
        request.amount = kWithdrawals[pick(m_rng)];
        request.details = QStringLiteral("To the registered bank account");
        const auto risk = m_context.engine->risk(client.id);
        if (!risk)
            return {};
        const QJsonObject figures = risk.value();
        const double wallet = figures.value(QStringLiteral("walletBalance")).toDouble();
        const double free = figures.value(QStringLiteral("freeMargin")).toDouble(wallet);
        // Requests still pending count as already spent. With a wallet of 50000, free margin of
        // 30000 and 15000 pending, 15000 is left: a request for 20000 is dropped, one for 10000
        // goes through.
        if (request.amount > std::min(wallet, free) - m_context.payments.pendingWithdrawals(client.id))
            return {};
    }
    request.createdAt = QDateTime::currentDateTime();
    // Both messages below are built from the stored entry, not from the local request, so they
    // show what the desk holds.
    const WalletRequest &stored = m_context.payments.addRequest(request);
    const QString type = deposit ? QStringLiteral("DEPOSIT_REQUESTED") : QStringLiteral("WITHDRAWAL_REQUESTED");
    m_context.publish(QStringLiteral("/topic/admin/wallet"), stored.toJson(client.username));
    m_context.publish(QStringLiteral("/topic/live-activity"), PaymentDesk::activityOf(type, client, stored));
    return QStringLiteral("%1 asks to %2 %3")
        .arg(client.username, deposit ? QStringLiteral("deposit") : QStringLiteral("withdraw"))
        .arg(request.amount, 0, 'f', 0);
}

int Crowd::workingOrders(qint64 clientId) const
{
    // Counted afresh from the engine's list, since orders can be filled or cancelled between two
    // ticks.
    int count = 0;
    for (const QJsonValue &o : m_context.engine->orders(clientId))
        count += isWorking(o.toObject().value(QStringLiteral("status")).toString()) ? 1 : 0;
    return count;
}

int Crowd::openPositions(qint64 clientId) const
{
    return int(m_context.engine->openPositions(clientId).size());
}

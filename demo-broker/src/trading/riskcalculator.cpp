/*
 * Values positions and working orders at the current quotes and condenses them into an account's
 * equity, margins and P&L. It holds only const references to the account, position and order books
 * and the market, so they must outlive it, and results are computed afresh on each call. The
 * figures build up from single positions and orders, then feed the JSON for clients. Amounts keep
 * full precision until the account JSON rounds them.
 */
#include "trading/riskcalculator.h"

#include "common/brokertime.h"
#include "market/marketsimulator.h"
#include "trading/marginrules.h"

#include <cmath>

namespace {
// Rounds to two decimals for output, halves away from zero: 1.239 becomes 1.24.
double money(double value)
{
    return std::round(value * 100.0) / 100.0;
}
} // namespace

RiskCalculator::RiskCalculator(const AccountBook &accounts, const PositionBook &positions, const OrderBook &orders,
                               const MarketSimulator &market)
    : m_accounts(accounts)
    , m_positions(positions)
    , m_orders(orders)
    , m_market(market)
{
}

// The fallback carries only the four fields a position stores; the rest of the instrument keeps
// its defaults. The result is a copy, so it does not depend on the catalog entry living on.
Instrument RiskCalculator::instrumentFor(const EnginePosition &position) const
{
    if (const Instrument *in = m_market.catalog().byToken(position.token))
        return *in;
    Instrument in;
    in.instrumentToken = position.token;
    in.tradingSymbol = position.symbol;
    in.exchange = position.exchange;
    in.lotSize = position.lotSize;
    return in;
}

double RiskCalculator::lastPrice(qint64 token) const
{
    const auto q = m_market.quote(token);
    return q ? q->ltp : 0;
}

// With bid 98 and ask 99, a long of 10 entered at 100 shows -20 and a short of 10 entered at 100
// shows 10. Without a usable price the result is 0, since valuing a long at price 0 would show its
// whole cost as a loss.
double RiskCalculator::floatingPnl(const EnginePosition &position) const
{
    const auto q = m_market.quote(position.token);
    if (!q || position.netQuantity == 0)
        return 0;
    const bool isLong = position.netQuantity > 0;
    double exit = isLong ? q->bid : q->ask;
    // Written as a negated comparison so that NaN is rejected along with 0 and negative prices.
    if (!(exit > 0))
        exit = q->ltp;
    if (!(exit > 0))
        return 0;
    const double quantity = std::abs(position.netQuantity);
    return isLong ? (exit - position.averagePrice) * quantity : (position.averagePrice - exit) * quantity;
}

// The margin is worked out from the average entry price, not from the quote, so it does not follow
// the market tick by tick.
double RiskCalculator::positionMargin(const EnginePosition &position) const
{
    return MarginRules::positionMargin(m_accounts.policyOf(position.clientId), instrumentFor(position),
                                       position.productType, position.netQuantity, position.averagePrice);
}

// Predicts the position as PositionBook::apply would leave it and compares the margin before and
// after. The netting rules here must therefore stay in step with apply.
double RiskCalculator::incrementalMargin(qint64 clientId, const Instrument &instrument, const QString &productType,
                                         const QString &side, double quantity, double price) const
{
    const TradingPolicy &policy = m_accounts.policyOf(clientId);
    const EnginePosition *current = m_positions.openFor(clientId, instrument.instrumentToken, productType);
    const double net = current ? current->netQuantity : 0;
    const double average = current ? current->averagePrice : 0;
    const double delta = side == QLatin1String("BUY") ? quantity : -quantity;
    const double after = net + delta;
    // The fill price is right as it stands when the client is flat or the fill flips the position:
    // long 100 at 50 with SELL 150 at 55 leaves a short of 50 at 55. Adding and reducing are
    // handled below: BUY 50 at 56 averages to 52, while SELL 40 leaves 60 at 50.
    double afterAverage = price;
    if (net != 0 && (net > 0) == (delta > 0))
        afterAverage = (std::abs(net) * average + quantity * price) / (std::abs(net) + quantity);
    else if (net != 0 && (after == 0 || (after > 0) == (net > 0)))
        afterAverage = average; // only reduces: the rest keeps its entry price
    const double before = MarginRules::positionMargin(policy, instrument, productType, net, average);
    const double later = MarginRules::positionMargin(policy, instrument, productType, after, afterAverage);
    // A fill that lowers the margin counts as 0, so a reducing order never offsets what other
    // orders block.
    return std::max(0.0, later - before);
}

// Own limit first, then the trigger of an SL_M still waiting, then the quote. An SL_M with trigger
// 95 counts at 95 until it has triggered; after that it is priced like a market order, at the ask
// for a buy and the bid for a sell. Without a quote the order's price is returned, which may be 0.
double RiskCalculator::referencePrice(const EngineOrder &order) const
{
    if ((order.type == QLatin1String("LIMIT") || order.type == QLatin1String("SL")) && order.price > 0)
        return order.price;
    if (order.type == QLatin1String("SL_M") && order.triggerPrice && !order.triggered)
        return *order.triggerPrice;
    const auto q = m_market.quote(order.token);
    if (!q)
        return order.price;
    const double side = order.isBuy() ? q->ask : q->bid;
    return side > 0 ? side : q->ltp;
}

double RiskCalculator::orderBlock(const EngineOrder &order) const
{
    if (!order.isWorking())
        return 0;
    const Instrument *in = m_market.catalog().byToken(order.token);
    if (!in)
        return 0;
    // Only the unfilled part blocks margin: 30 filled of 100 leaves 70, as the filled units
    // already count in the position.
    return incrementalMargin(order.clientId, *in, order.productType, order.side, order.quantity - order.filledQuantity,
                             referencePrice(order));
}

// An unknown client gets figures that are all 0, not an error.
RiskFigures RiskCalculator::figures(qint64 clientId, const QDateTime &now) const
{
    RiskFigures f;
    const EngineAccount *account = m_accounts.find(clientId);
    if (!account)
        return f;
    f.balance = account->balance;
    f.credit = account->credit;
    for (const EnginePosition &p : m_positions.openPositions(clientId)) {
        f.floatingPnl += floatingPnl(p);
        f.usedMargin += positionMargin(p);
        ++f.openPositions;
    }
    // Each order is measured against the present position alone, not against the other working
    // orders, and the blocks are summed.
    for (qint64 id : m_orders.working(clientId)) {
        if (const EngineOrder *o = m_orders.find(id))
            f.blockedMargin += orderBlock(*o);
    }
    // Balance 1000, credit 200 and floating P&L -150 give equity 1050. With 500 used and 100
    // blocked, 450 is free and the level is 210; blocked margin lowers the free margin but not the
    // level.
    f.equity = f.balance + f.credit + f.floatingPnl;
    f.freeMargin = f.equity - f.usedMargin - f.blockedMargin;
    f.marginLevel = f.usedMargin > 0 ? f.equity / f.usedMargin * 100.0 : 0;
    const QDateTime dayStart = BrokerTime::at(BrokerTime::dateOf(now), QTime(0, 0)); // the Indian trading day
    // The empty end time is invalid, which realizedBetween treats as open, so everything closed
    // since midnight counts.
    f.realizedToday = m_positions.realizedBetween(clientId, dayStart, {});
    return f;
}

// Several keys carry the same figure, such as balance and walletBalance or freeMargin and
// availableMargin, and must stay equal. realizedPnL covers the current day only.
QJsonObject RiskCalculator::riskJson(qint64 clientId, const QDateTime &now) const
{
    const RiskFigures f = figures(clientId, now);
    const EngineAccount *account = m_accounts.find(clientId);
    return QJsonObject{
        {QStringLiteral("clientId"), clientId},
        {QStringLiteral("username"), account ? account->profile.username : QString()},
        {QStringLiteral("balance"), money(f.balance)},
        {QStringLiteral("walletBalance"), money(f.balance)},
        {QStringLiteral("creditBalance"), money(f.credit)},
        {QStringLiteral("credit"), money(f.credit)},
        {QStringLiteral("usedMargin"), money(f.usedMargin)},
        {QStringLiteral("blockedMargin"), money(f.blockedMargin)},
        {QStringLiteral("unrealizedPnL"), money(f.floatingPnl)},
        {QStringLiteral("pnl"), money(f.floatingPnl)},
        {QStringLiteral("equity"), money(f.equity)},
        {QStringLiteral("freeMargin"), money(f.freeMargin)},
        {QStringLiteral("availableMargin"), money(f.freeMargin)},
        {QStringLiteral("marginLevel"), money(f.marginLevel)},
        {QStringLiteral("realizedPnL"), money(f.realizedToday)},
        {QStringLiteral("openPositions"), f.openPositions},
    };
}

// Also takes the snapshot of a position that has just closed, as SettlementDesk passes it; P&L and
// margin are then sent as 0.
QJsonObject RiskCalculator::positionJson(const EnginePosition &position) const
{
    const EngineAccount *account = m_accounts.find(position.clientId);
    const QString username = account ? account->profile.username : QString();
    if (!position.isOpen())
        return position.toJson(username, lastPrice(position.token), 0, 0);
    return position.toJson(username, lastPrice(position.token), floatingPnl(position), positionMargin(position));
}

/*
 * Takes orders from check to booking against the current quotes. evaluate() decides whether a
 * working order trades now and at what price, fillOrReject() ends it as filled or rejected, and
 * fill() updates position, order and ledger before it announces anything. ruleViolation() is a
 * separate test that fill() does not call, so whoever accepts an order has to ask it first.
 * liquidateIfNeeded() goes past both the rules and the margin check. All of them work on the same
 * books, and orders are passed by id.
 */
#include "trading/orderexecution.h"

#include "market/marketsimulator.h"
#include "trading/jsonread.h"
#include "trading/marginrules.h"

Q_LOGGING_CATEGORY(lcTrading, "Trading")

using namespace Execution;

// Members are built in the order the header declares them, so the three books must stay above
// risk, which is constructed from them. The simulator is dereferenced here and must not be null.
OrderExecution::OrderExecution(TradingEngine *owner, MarketSimulator *simulator, TradingEngine::Options opts)
    : q(owner)
    , market(simulator)
    , options(std::move(opts))
    , risk(accounts, positions, orders, *simulator)
{
}

// A clock given in the options replaces the system clock; both come out in UTC.
QDateTime OrderExecution::now() const
{
    return options.now ? options.now().toUTC() : QDateTime::currentDateTimeUtc();
}

Instrument OrderExecution::instrumentOf(const EngineOrder &o) const
{
    if (const Instrument *in = market->catalog().byToken(o.token))
        return *in;
    Instrument in;
    in.instrumentToken = o.token;
    in.tradingSymbol = o.symbol;
    in.exchange = o.exchange;
    in.lotSize = o.lotSize;
    return in;
}

// Returns 0 when there is no quote, which fill() reports as NoPrice. With bid 99, ask 101 and last
// price 100 a BUY gets 101; if the ask is 0 it gets 100.
double OrderExecution::marketPrice(qint64 token, bool buy) const
{
    const auto quote = market->quote(token);
    if (!quote)
        return 0;
    const double side = buy ? quote->ask : quote->bid;
    return side > 0 ? side : quote->ltp;
}

QString OrderExecution::clientName(qint64 clientId) const
{
    const EngineAccount *a = accounts.find(clientId);
    return a ? a->clientName() : QString();
}

QString OrderExecution::loginName(qint64 clientId) const
{
    const EngineAccount *a = accounts.find(clientId);
    return a ? a->profile.username : QString();
}

void OrderExecution::pushOrder(const EngineOrder &o)
{
    Q_EMIT q->ordersChanged(o.clientId, o.toJson());
}

void OrderExecution::pushRisk(qint64 clientId)
{
    Q_EMIT q->riskChanged(clientId, risk.riskJson(clientId, now()));
}

void OrderExecution::pushActivity(const QString &type, qint64 clientId, const TradingActor &actor,
                                  const QString &symbol, const QString &side, double quantity, double price,
                                  const QString &description, qint64 orderId, qint64 positionId)
{
    QJsonObject e{
        {QStringLiteral("type"), type},
        {QStringLiteral("timestamp"), BrokerTime::text(now())},
        {QStringLiteral("clientId"), clientId},
        {QStringLiteral("clientName"), loginName(clientId)},
        {QStringLiteral("description"), description},
    };
    if (!actor.isBroker())
        e.insert(QStringLiteral("actorName"), actor.name);
    if (!symbol.isEmpty())
        e.insert(QStringLiteral("symbol"), symbol);
    if (!side.isEmpty())
        e.insert(QStringLiteral("side"), side);
    if (quantity > 0)
        e.insert(QStringLiteral("quantity"), quantity);
    if (price > 0)
        e.insert(QStringLiteral("price"), std::round(price * 10000.0) / 10000.0);
    if (orderId)
        e.insert(QStringLiteral("orderId"), orderId);
    if (positionId)
        e.insert(QStringLiteral("positionId"), positionId);
    Q_EMIT q->activity(e);
}

// Status and reason are written before the pushes, so listeners see the finished rejection. Risk
// figures are not pushed here; fillOrReject() does that afterwards.
void OrderExecution::reject(EngineOrder &o, const QString &reason, const TradingActor &actor)
{
    o.status = kRejected;
    o.rejectionReason = reason;
    o.updatedAt = now();
    qCInfo(lcTrading) << "Order" << o.id << "rejected:" << reason;
    pushOrder(o);
    pushActivity(QStringLiteral("ORDER_REJECTED"), o.clientId, actor, o.symbol, o.side, o.quantity, o.price,
                 QStringLiteral("%1 %2 %3 rejected: %4").arg(o.side, quantityText(o.quantity), o.symbol, reason), o.id);
}

QString OrderExecution::ruleViolation(const EngineAccount &account, const Instrument &in, const EngineOrder &o,
                                      const TradingActor &actor) const
{
    const TradingPolicy &policy = accounts.policyOf(account.clientId);
    const EnginePosition *current = positions.openFor(account.clientId, in.instrumentToken, o.productType);
    const double net = current ? current->netQuantity : 0;
    const double delta = o.isBuy() ? o.quantity : -o.quantity;
    // An order that passes through zero counts as increasing, since it opens the other side. With
    // net +50, selling 50 only reduces, while selling 80 increases and would leave -30. With no
    // position, every order increases.
    const bool increases = net == 0 || (net > 0) == (delta > 0) || std::abs(delta) > std::abs(net) + kEpsilon;

    // Clients are stopped outright, while other actors may still reduce a position of a disabled
    // or frozen account.
    if (!account.profile.enabled && (actor.isClient || increases))
        return QStringLiteral("Account is disabled");
    if (account.profile.tradingFrozen && (actor.isClient || increases))
        return QStringLiteral("Account is frozen for trading");
    if (!increases) {
        // The hold time binds clients only. Unless holdTimeApplyToLoss is set, a position with a
        // floating loss may be closed early; one at a gain or exactly zero must wait.
        if (actor.isClient && current && policy.minHoldTimeSeconds > 0 &&
            current->openedAt.secsTo(now()) < policy.minHoldTimeSeconds &&
            (policy.holdTimeApplyToLoss || risk.floatingPnl(*current) >= 0))
            return QStringLiteral("Minimum hold time of %1 seconds not reached").arg(policy.minHoldTimeSeconds);
        // Reducing orders leave here, so the segment, product, value, position count and daily
        // loss rules below cannot keep a position open.
        return {};
    }
    // A client whose policy was deleted may close out, never add: no rules must not mean every segment, no limits.
    if (!accounts.hasPolicy(account.clientId))
        return QStringLiteral("No trading policy is assigned to this account");
    if (!in.active)
        return QStringLiteral("Instrument is disabled for trading");
    if (!policy.allowsSegment(in.segmentCode()))
        return QStringLiteral("Segment %1 is not allowed by your trading policy").arg(in.segmentCode());
    if (o.productType == QLatin1String("MIS") && !policy.intradayAllowed)
        return QStringLiteral("Intraday (MIS) trading is not allowed by your trading policy");
    if (o.productType == QLatin1String("NRML") && !policy.positionalAllowed)
        return QStringLiteral("Carry-forward (NRML) trading is not allowed by your trading policy");
    // Tests the net after the fill: +50 and SELL 80 gives -30 and needs the permission, while -50
    // and BUY 80 gives +30 and does not.
    if (in.isOption() && net + delta < 0 && !policy.optionSellingAllowed)
        return QStringLiteral("Option selling is not allowed by your trading policy");
    if (policy.maxOrderValue && o.quantity * risk.referencePrice(o) > *policy.maxOrderValue + kEpsilon)
        return QStringLiteral("Order value exceeds the limit of ₹%1 set by your trading policy")
            .arg(amountText(*policy.maxOrderValue));
    if (policy.maxOpenPositions && !current && positions.openCount(account.clientId) >= *policy.maxOpenPositions)
        return QStringLiteral("Maximum of %1 open positions reached").arg(*policy.maxOpenPositions);
    if (policy.dailyLossLimit) {
        const RiskFigures f = risk.figures(account.clientId, now());
        // The limit is negated for the comparison: with a limit of 5000, a realised loss of 3000
        // and a floating loss of 2000 sum to -5000 and stop the order.
        if (f.realizedToday + f.floatingPnl <= -*policy.dailyLossLimit)
            return QStringLiteral("Daily loss limit reached");
    }
    return {};
}

OrderExecution::Fill OrderExecution::fill(qint64 orderId, double price, const TradingActor &actor,
                                          const QDateTime &time, bool checkMargin, const QString &description)
{
    EngineOrder *o = orders.find(orderId);
    // The negated test also catches NaN. Both refusals return before the first write, so NoPrice
    // and NoMargin leave the books as they were.
    if (!(price > 0))
        return Fill::NoPrice;
    const Instrument in = instrumentOf(*o);
    const double quantity = o->quantity - o->filledQuantity;
    if (checkMargin) {
        // The margin this order already blocks is added back to the free margin, or the order
        // would compete with itself. With 1000 free and 500 blocked, a need of 1400 passes and
        // 1600 fails.
        const double block = risk.orderBlock(*o);
        const RiskFigures f = risk.figures(o->clientId, time);
        const double needed = risk.incrementalMargin(o->clientId, in, o->productType, o->side, quantity, price);
        // an order that only reduces a position needs nothing, however thin the account is
        if (needed > kEpsilon && needed > f.freeMargin + block + kEpsilon)
            return Fill::NoMargin;
    }
    const TradingPolicy &policy = accounts.policyOf(o->clientId);
    const double brokerage = MarginRules::brokerage(policy, quantity, price);
    const QString what = description.isEmpty()
        ? QStringLiteral("%1 %2 %3 @ %4")
              .arg(o->side, quantityText(quantity), o->symbol, QString::number(price, 'f', 2))
        : description;
    PositionFill pf{o->clientId, in, o->side, o->productType, quantity, price, brokerage, time, o->id, what};
    // The position is updated first because its outcome supplies the realised P&L that the ledger
    // books and the position id that the order keeps.
    const PositionFillOutcome outcome = positions.apply(pf);

    o->filledQuantity = o->quantity;
    o->averagePrice = price;
    o->brokerage = brokerage;
    o->status = kFilled;
    o->positionId = outcome.positionId;
    o->updatedAt = time;
    const QList<LedgerEntry> entries = accounts.bookTrade(o->clientId, outcome.realizedPnl, brokerage,
                                                          QStringLiteral("Order #%1: %2").arg(o->id).arg(what), time);
    linkTradeEntries(o->id, outcome, entries, brokerage);

    const EngineOrder filled = *o; // pushes below may re-enter the engine
    qCInfo(lcTrading) << "Order" << filled.id << "filled:" << what;
    pushOrder(filled);
    for (const EnginePosition &p : outcome.changed)
        Q_EMIT q->positionsChanged(p.clientId, risk.positionJson(p));
    const QString username =
        accounts.find(filled.clientId) ? accounts.find(filled.clientId)->profile.username : QString();
    for (const LedgerEntry &e : entries)
        Q_EMIT q->ledgerChanged(filled.clientId, e.toJson(username));
    pushActivity(QStringLiteral("ORDER_FILLED"), filled.clientId, actor, filled.symbol, filled.side, quantity, price,
                 QStringLiteral("Filled %1").arg(what), filled.id, outcome.positionId);
    for (const ClosedTrade &t : outcome.closedTrades) {
        const EnginePosition *still = positions.open(t.positionId);
        if (still)
            continue; // a partial close: the position stays open
        pushActivity(QStringLiteral("POSITION_CLOSED"), t.clientId, actor, t.symbol,
                     t.side == QLatin1String("BUY") ? QStringLiteral("SELL") : QStringLiteral("BUY"), t.quantity,
                     t.exitPrice,
                     QStringLiteral("Closed %1 %2 @ %3, P&L ₹%4")
                         .arg(t.symbol, quantityText(t.quantity), QString::number(t.exitPrice, 'f', 2),
                              amountText(t.realizedPnl)),
                     t.orderId, t.positionId);
    }
    pushRisk(filled.clientId);
    return Fill::Done;
}

void OrderExecution::linkTradeEntries(qint64 orderId, const PositionFillOutcome &outcome,
                                      const QList<LedgerEntry> &entries, double brokerage)
{
    // A fill closes at most one position; its P&L entry is that trade's, and so is its brokerage entry when the
    // fill did nothing but close. Other brokerage (opening fills, fills that also opened the other way) is the
    // order's.
    ClosedTrade *trade =
        outcome.closedTrades.size() == 1 ? positions.closedTrade(outcome.closedTrades.first().id) : nullptr;
    // The list holds copies, so each entry is looked up by id and the link is written to the
    // stored one.
    for (const LedgerEntry &booked : entries) {
        LedgerEntry *e = accounts.entry(booked.id);
        // Brokerage amounts less than 0.005 apart count as equal: a trade carrying 20 of a 20 fill
        // takes the entry, while one carrying 12 leaves it with the order. Without a single closed
        // trade, brokerage goes to the order and a P&L entry stays unlinked.
        if (booked.type == QLatin1String("TRADE_PNL") && trade)
            e->tradeId = trade->id;
        else if (booked.type == QLatin1String("BROKERAGE") && trade && std::abs(trade->brokerage - brokerage) < 0.005)
            e->tradeId = trade->id;
        else if (booked.type == QLatin1String("BROKERAGE"))
            e->orderId = orderId;
    }
}

void OrderExecution::fillOrReject(qint64 orderId, double price, const TradingActor &actor)
{
    const Fill result = fill(orderId, price, actor, now(), true);
    if (result == Fill::Done)
        return;
    EngineOrder *o = orders.find(orderId);
    reject(*o, result == Fill::NoMargin ? kInsufficientMargin : QStringLiteral("No market price available"), actor);
    pushRisk(o->clientId);
}

void OrderExecution::evaluate(qint64 orderId, bool entering, const TradingActor &actor)
{
    EngineOrder *o = orders.find(orderId);
    if (!o || !o->isWorking())
        return;
    const auto quote = market->quote(o->token);
    if (!quote)
        return;
    if (isStop(o->type) && !o->triggered) {
        // Without a trigger price the order's own price serves as the trigger. Stops watch the
        // last price: a BUY stop at 100 fires at 100 or above, a SELL stop at 100 or below.
        const double trigger = o->triggerPrice.value_or(o->price);
        const bool reached = o->isBuy() ? quote->ltp >= trigger - kEpsilon : quote->ltp <= trigger + kEpsilon;
        if (!reached)
            return;
        o->triggered = true;
        o->updatedAt = now();
        // From here a stop acts like an order placed this moment, so an SL that is already
        // marketable takes the quoted side rather than its limit.
        entering = true;
        qCInfo(lcTrading) << "Order" << o->id << "triggered at" << quote->ltp;
        // Only SL turns into an open limit order, which may then rest with its trigger spent; SL_M
        // goes straight on to the market fill below.
        if (o->type == QLatin1String("SL")) {
            o->status = kOpen;
            pushOrder(*o);
        }
    }
    if (o->type == QLatin1String("MARKET") || o->type == QLatin1String("SL_M")) {
        fillOrReject(orderId, marketPrice(o->token, o->isBuy()), actor);
        return;
    }
    const double side = o->isBuy() ? quote->ask : quote->bid;
    // A limit order waits for a real bid or ask; unlike marketPrice(), there is no fallback to the
    // last price.
    if (!(side > 0))
        return;
    const bool crosses = o->isBuy() ? side <= o->price + kEpsilon : side >= o->price - kEpsilon;
    // For a BUY limit of 100 and an ask of 98, an entering order pays 98, while one that was
    // resting pays 100.
    if (crosses)
        fillOrReject(orderId, entering ? side : o->price, actor);
}

void OrderExecution::liquidateIfNeeded(qint64 clientId)
{
    const EngineAccount *account = accounts.find(clientId);
    if (!account || account->profile.ignoreLiquidation)
        return;
    const TradingPolicy &policy = accounts.policyOf(clientId);
    if (!policy.maintenanceMarginPercent)
        return;
    const RiskFigures f = risk.figures(clientId, now());
    // With 10000 of margin in use and 50 percent maintenance the threshold is 5000, and equity of
    // exactly 5000 already liquidates. With no margin in use the account is left alone.
    const double threshold = f.usedMargin * *policy.maintenanceMarginPercent / 100.0;
    if (f.usedMargin <= 0 || f.equity > threshold)
        return;
    qCWarning(lcTrading) << "Liquidating client" << clientId << "equity" << f.equity << "threshold" << threshold;
    const TradingActor system = TradingActor::system();
    // Working orders are cancelled first, so that none of them can fill and open new exposure
    // while the positions are being closed.
    for (qint64 id : orders.working(clientId)) {
        EngineOrder *o = orders.find(id);
        o->status = kCancelled;
        o->updatedAt = now();
        pushOrder(*o);
    }
    for (const EnginePosition &p : positions.openPositions(clientId)) {
        EngineOrder o;
        o.clientId = clientId;
        o.token = p.token;
        o.symbol = p.symbol;
        o.exchange = p.exchange;
        o.lotSize = p.lotSize;
        o.side = p.netQuantity > 0 ? QStringLiteral("SELL") : QStringLiteral("BUY");
        o.type = QStringLiteral("MARKET");
        o.productType = p.productType;
        o.quantity = std::abs(p.netQuantity);
        o.status = QStringLiteral("PENDING");
        o.positionId = p.id;
        o.description = QStringLiteral("Liquidation");
        o.createdAt = now();
        o.updatedAt = o.createdAt;
        // add() numbers its own copy, so the returned id, not o.id, leads to the stored order. The
        // fill skips the margin check because an account this low on equity must still be able to
        // close.
        const qint64 id = orders.add(o);
        fill(id, marketPrice(p.token, o.side == QLatin1String("BUY")), system, now(), false,
             QStringLiteral("Liquidation of %1 %2").arg(quantityText(o.quantity), p.symbol));
    }
    pushActivity(QStringLiteral("LIQUIDATION"), clientId, system, {}, {}, 0, 0,
                 QStringLiteral("Account liquidated: equity ₹%1 at or below maintenance margin ₹%2")
                     .arg(amountText(f.equity), amountText(threshold)));
    pushRisk(clientId);
}

// A client passes only when its user id equals the owner's id; other actors pass for every owner.
bool OrderExecution::mayTouch(const TradingActor &actor, qint64 ownerId)
{
    return !actor.isClient || actor.userId == ownerId;
}

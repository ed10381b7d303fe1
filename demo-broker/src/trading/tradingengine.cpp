/*
 * Turns trading requests and price moves into changes of the account, order and position books
 * held in Impl, and answers with JSON or a typed failure. A request is checked and stored as a
 * PENDING order, then filled, rejected or left working; quote updates later evaluate the working
 * orders and, after them, liquidate accounts that need it. The same books feed the read methods,
 * the history desk, the settlement desk and the history seeder. Changes are pushed to listeners
 * after the books are updated, so a new operation should keep that order: change first, push the
 * order and activity, push risk last.
 */
#include "trading/tradingengine.h"

#include "market/marketsimulator.h"
#include "trading/historydesk.h"
#include "trading/historyseeder.h"
#include "trading/orderexecution.h"
#include "trading/settlementdesk.h"

#include <cmath>

using namespace Execution;

namespace {

/// Exchanges take derivatives in whole lots and shares in whole units; empty text when `quantity` is tradable.
QString lotViolation(const QString &symbol, double lotSize, double quantity)
{
    // A lot size of zero or less counts as 1, which also avoids dividing by zero below.
    const double lot = lotSize > 0 ? lotSize : 1;
    const double lots = quantity / lot;
    // The tolerance grows with the number of lots because the rounding error of the division does
    // too. With lots of 75, 150 gives 2 and passes, while 100 gives 1.333 and is refused. 0.3 in
    // lots of 0.1 comes out a hair under 3 and still passes.
    if (std::abs(lots - std::round(lots)) <= 1e-9 * std::max(1.0, lots))
        return {};
    if (lot == 1)
        return QStringLiteral("Quantity %1 is not a whole number of units of %2").arg(quantityText(quantity), symbol);
    return QStringLiteral("Quantity %1 is not a whole number of lots: %2 trades in lots of %3")
        .arg(quantityText(quantity), symbol, quantityText(lot));
}

} // namespace

/// The engine's books and the steps its operations share.
struct TradingEngine::Impl : OrderExecution
{
    using OrderExecution::OrderExecution;
};

TradingEngine::TradingEngine(MarketSimulator *market, Options options, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>(this, market, std::move(options)))
{
    // Quotes drive the engine through this connection alone; with the engine as receiver, Qt drops
    // it when the engine is destroyed.
    connect(market, &MarketSimulator::quotesUpdated, this, &TradingEngine::onQuotesUpdated);
}

TradingEngine::TradingEngine(MarketSimulator *market, QObject *parent)
    : TradingEngine(market, Options{}, parent)
{
}

// Defined here and not in the header because deleting Impl needs its full definition, which exists
// only in this source file.
TradingEngine::~TradingEngine() = default;

// ---- accounts, policies and money ------------------------------------------------------------------------------

void TradingEngine::setPolicy(const TradingPolicy &policy)
{
    d->accounts.setPolicy(policy);
}

void TradingEngine::removePolicy(qint64 policyId)
{
    d->accounts.removePolicy(policyId);
}

bool TradingEngine::openAccount(qint64 clientId, const AccountProfile &profile, double walletBalance,
                                double creditBalance)
{
    return d->accounts.open(clientId, profile, walletBalance, creditBalance);
}

TradingResult<QJsonObject> TradingEngine::updateProfile(qint64 clientId, const AccountProfile &profile)
{
    EngineAccount *account = d->accounts.find(clientId);
    if (!account)
        return TradingResult<QJsonObject>::failure(QStringLiteral("Client %1 not found").arg(clientId),
                                                   TradingError::NotFound);
    // The whole profile is replaced, so the caller must pass the fields it wants to keep as well.
    // Rows from ledger() and closedTrades() take the username from here when they are read, so a
    // new name also shows on old entries.
    account->profile = profile;
    d->pushRisk(clientId);
    return this->account(clientId);
}

bool TradingEngine::hasAccount(qint64 clientId) const
{
    return d->accounts.find(clientId) != nullptr;
}

bool TradingEngine::removeAccount(qint64 clientId)
{
    // Orders and positions go first, while the account they belong to still exists. These two
    // steps run even for an unknown client; the returned value speaks for the account alone.
    d->orders.removeClient(clientId);
    d->positions.removeClient(clientId);
    return d->accounts.remove(clientId);
}

QList<qint64> TradingEngine::accountIds() const
{
    return d->accounts.ids();
}

TradingResult<QJsonObject> TradingEngine::account(qint64 clientId) const
{
    const EngineAccount *a = d->accounts.find(clientId);
    if (!a)
        return TradingResult<QJsonObject>::failure(QStringLiteral("Client %1 not found").arg(clientId),
                                                   TradingError::NotFound);
    // Amounts are rounded to two decimals for display only, 1234.567 becoming 1234.57, and the
    // book keeps the full value. An account without a policy reports policyId as null.
    return TradingResult<QJsonObject>::success(QJsonObject{
        {QStringLiteral("clientId"), a->clientId},
        {QStringLiteral("username"), a->profile.username},
        {QStringLiteral("walletBalance"), std::round(a->balance * 100.0) / 100.0},
        {QStringLiteral("creditBalance"), std::round(a->credit * 100.0) / 100.0},
        {QStringLiteral("policyId"), a->profile.policyId ? QJsonValue(*a->profile.policyId) : QJsonValue()},
        {QStringLiteral("tradingFrozen"), a->profile.tradingFrozen},
        {QStringLiteral("enabled"), a->profile.enabled},
        {QStringLiteral("ignoreLiquidation"), a->profile.ignoreLiquidation},
    });
}

TradingResult<QJsonObject> TradingEngine::postLedger(qint64 clientId, const QString &type, double amount,
                                                     const QString &description, const QString &actorName)
{
    // Free margin is taken before the entry is booked, so the account book judges the amount
    // against the state the client has now.
    const RiskFigures f = d->risk.figures(clientId, d->now());
    QString text = description;
    // The actor is worked into the text: "Deposit" posted by admin reads "Deposit (by admin)", and
    // an empty description becomes "By admin".
    if (!actorName.isEmpty())
        text =
            text.isEmpty() ? QStringLiteral("By %1").arg(actorName) : QStringLiteral("%1 (by %2)").arg(text, actorName);
    const auto posted = d->accounts.post(clientId, type, amount, text, f.freeMargin, d->now());
    if (!posted)
        return TradingResult<QJsonObject>::failure(posted.message(), posted.error());
    // The account is used without a null check because a successful post implies that it exists.
    // The entry is announced before the risk figures that follow from it.
    const QJsonObject entry = posted.value().toJson(d->accounts.find(clientId)->profile.username);
    Q_EMIT ledgerChanged(clientId, entry);
    d->pushRisk(clientId);
    return TradingResult<QJsonObject>::success(entry);
}

// ---- orders ----------------------------------------------------------------------------------------------------

TradingResult<QJsonObject> TradingEngine::placeOrder(const OrderRequest &request, const TradingActor &actor)
{
    using R = TradingResult<QJsonObject>;
    // Checked before everything else, so a halt also stops closePosition(), which places its order
    // through this method. forceClosePosition() and manualTrade() build their own orders and do
    // not pass here, which leaves staff able to act during a halt.
    if (m_halted)
        return R::failure(QStringLiteral("Trading is halted by the broker"), TradingError::Conflict);
    OrderRequest r = request;
    if (actor.isClient) {
        // A client may leave clientId at 0 to mean the own account. Staff must name the account,
        // as 0 is not replaced for them.
        if (r.clientId == 0)
            r.clientId = actor.userId;
        else if (r.clientId != actor.userId)
            return R::failure(QStringLiteral("You may only trade your own account"), TradingError::Forbidden);
    }
    const EngineAccount *account = d->accounts.find(r.clientId);
    if (!account)
        return R::failure(QStringLiteral("Client %1 not found").arg(r.clientId), TradingError::NotFound);
    // A repeated request gets the order it created the first time, in its present state, and books
    // nothing new. This stands before the other checks so that a retry is still answered when, for
    // example, its position has been closed in the meantime.
    if (const EngineOrder *earlier = d->orders.byRequestId(r.clientId, r.clientRequestId))
        return R::success(earlier->toJson());
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(r.quantity > 0))
        return R::failure(QStringLiteral("quantity must be greater than 0"));

    Instrument in;
    if (r.positionId) {
        const EnginePosition *pos = d->positions.open(*r.positionId);
        if (!pos) {
            // ownerOf() still answers for a closed position, which separates "already closed" from
            // "never existed". The first answer is given to the owner only; for anybody else's
            // position the reply is the same as for an unknown id.
            const auto owner = d->positions.ownerOf(*r.positionId);
            if (owner && *owner == r.clientId)
                return R::failure(QStringLiteral("Position %1 is already closed").arg(*r.positionId),
                                  TradingError::Conflict);
            return R::failure(QStringLiteral("Position %1 not found").arg(*r.positionId), TradingError::NotFound);
        }
        if (pos->clientId != r.clientId)
            return R::failure(QStringLiteral("Position %1 not found").arg(*r.positionId), TradingError::NotFound);
        // Both sides of the comparison are equal when the order would enlarge the position: net
        // +50 with BUY gives true and true, net -50 with SELL gives false and false. Only the
        // opposite side can reduce it.
        if ((pos->netQuantity > 0) == (r.side == QLatin1String("BUY")))
            return R::failure(QStringLiteral("A closing order must be on the opposite side of the position"));
        if (r.quantity > std::abs(pos->netQuantity) + kEpsilon)
            return R::failure(QStringLiteral("Quantity exceeds the open position"));
        in = d->risk.instrumentFor(*pos);
        // The position decides the product type, whatever the request says, so that the close is
        // booked under the same product as the holding.
        r.productType = pos->productType;
    } else {
        // The token takes precedence and 0 means that none was given; symbol and exchange are
        // tried when the token finds nothing.
        const Instrument *found = r.instrumentToken ? d->market->catalog().byToken(r.instrumentToken) : nullptr;
        if (!found && !r.symbol.isEmpty())
            found = d->market->catalog().bySymbol(r.symbol, r.exchange);
        if (!found)
            return R::failure(QStringLiteral("Unknown instrument %1")
                                  .arg(r.symbol.isEmpty() ? QString::number(r.instrumentToken) : r.symbol),
                              TradingError::NotFound);
        in = *found;
    }

    // Closing a whole position is always possible, even one booked in odd units by hand.
    const EnginePosition *closing = r.positionId ? d->positions.open(*r.positionId) : nullptr;
    // The lot rule is skipped only when the quantity equals the whole holding. With lots of 75 and
    // a position of 130, closing 130 passes, closing 75 passes as one lot, and closing 60 is
    // refused.
    if (!closing || std::abs(r.quantity - std::abs(closing->netQuantity)) > kEpsilon) {
        if (const QString problem = lotViolation(in.tradingSymbol, in.lotSize, r.quantity); !problem.isEmpty())
            return R::failure(problem);
    }

    // This must precede the price checks, since they and the status chosen later depend on the
    // final type.
    if (r.type == QLatin1String("LIMIT") && r.triggerPrice)
        r.type = QStringLiteral("SL"); // a limit with a trigger is a stop-limit order
    if ((r.type == QLatin1String("LIMIT") || r.type == QLatin1String("SL")) && !(r.price > 0))
        return R::failure(QStringLiteral("Price is required for a %1 order").arg(r.type));
    if (r.type == QLatin1String("SL_M") && !r.triggerPrice)
        return R::failure(QStringLiteral("Trigger price is required for a stop order"));
    // A stop-limit order without a trigger uses its limit price as the trigger: with price 101.50
    // it becomes active at 101.50 as well.
    if (r.type == QLatin1String("SL") && !r.triggerPrice)
        r.triggerPrice = r.price;
    // Market orders carry no price of their own, so values sent along are cleared before they
    // reach the stored order.
    if (r.type == QLatin1String("MARKET")) {
        r.price = 0;
        r.triggerPrice.reset();
    }

    EngineOrder o;
    o.clientId = r.clientId;
    o.token = in.instrumentToken;
    o.symbol = in.tradingSymbol;
    o.exchange = in.exchange;
    o.lotSize = in.lotSize;
    o.side = r.side;
    o.type = r.type;
    o.productType = r.productType;
    o.quantity = r.quantity;
    o.price = r.price;
    o.triggerPrice = r.triggerPrice;
    o.stopLoss = r.stopLoss;
    o.takeProfitPrice = r.takeProfitPrice;
    o.status = QStringLiteral("PENDING");
    o.clientRequestId = r.clientRequestId;
    o.positionId = r.positionId;
    o.createdAt = d->now();
    o.updatedAt = o.createdAt;
    // The rules are checked before the order is added, so the books they look at do not contain it
    // yet. The result is acted on only after storing, because a rejected order is kept in the book
    // too.
    const QString violation = d->ruleViolation(*account, in, o, actor);
    const qint64 id = d->orders.add(o);
    EngineOrder *placed = d->orders.find(id);
    if (!violation.isEmpty()) {
        // From here on a refusal is recorded as a rejected order and returned as a success.
        // Callers must read the status field; the earlier checks return a failure and store
        // nothing.
        d->reject(*placed, violation, actor);
        return R::success(placed->toJson());
    }

    if (r.type == QLatin1String("MARKET")) {
        // A market order ends here, either filled or rejected, and never rests. The order is
        // fetched again by id afterwards instead of relying on a pointer taken before the fill.
        d->fillOrReject(id, d->marketPrice(in.instrumentToken, placed->isBuy()), actor);
        return R::success(d->orders.find(id)->toJson());
    }

    // a resting order must find its margin now; it stays blocked while the order works. The order is stored as
    // PENDING, which counts as working, so the free margin below already has its block taken off.
    if (d->risk.orderBlock(*placed) > kEpsilon && d->risk.figures(r.clientId, d->now()).freeMargin < -kEpsilon) {
        // An account with 5000 free that places an order blocking 8000 shows -3000 at this point
        // and is refused. An order that blocks nothing passes even when the account is already
        // short, so a lack of margin does not stop it.
        d->reject(*placed, kInsufficientMargin, actor);
        return R::success(placed->toJson());
    }
    // The working status must be set before the evaluation: stops wait for their trigger, other
    // orders are open at once.
    placed->status = isStop(r.type) ? kTriggerPending : kOpen;
    // The price may already meet the order's terms, so it is evaluated now and not at the next
    // quote. It can be filled or ended by this call, hence the new lookup and the isWorking() test
    // below.
    d->evaluate(id, true, actor);
    placed = d->orders.find(id);
    if (placed->isWorking()) {
        d->pushOrder(*placed);
        // The text shows the limit price, or the trigger when there is no limit price, so a stop
        // order with price 0 and trigger 98.5 reads "@ 98.50".
        d->pushActivity(
            QStringLiteral("ORDER_PLACED"), placed->clientId, actor, placed->symbol, placed->side, placed->quantity,
            placed->price,
            QStringLiteral("%1 %2 %3 %4 @ %5")
                .arg(placed->type, placed->side, quantityText(placed->quantity), placed->symbol,
                     QString::number(placed->price > 0 ? placed->price : placed->triggerPrice.value_or(0), 'f', 2)),
            placed->id);
        d->pushRisk(placed->clientId);
    }
    return R::success(placed->toJson());
}

TradingResult<QJsonObject> TradingEngine::modifyOrder(qint64 orderId, const OrderChange &change,
                                                      const TradingActor &actor)
{
    using R = TradingResult<QJsonObject>;
    EngineOrder *o = d->orders.find(orderId);
    // An order the actor may not touch gets the same answer as one that does not exist.
    if (!o || !Impl::mayTouch(actor, o->clientId))
        return R::failure(QStringLiteral("Order %1 not found").arg(orderId), TradingError::NotFound);
    if (!o->isWorking())
        return R::failure(QStringLiteral("Order %1 is %2 and cannot be modified").arg(orderId).arg(o->status),
                          TradingError::Conflict);

    // The changes are made on a copy, so each failed check below can return without having touched
    // the stored order. A field absent from the change keeps its present value.
    EngineOrder next = *o;
    if (change.type)
        next.type = *change.type;
    if (change.quantity)
        next.quantity = *change.quantity;
    if (change.price)
        next.price = *change.price;
    if (change.triggerPrice)
        next.triggerPrice = change.triggerPrice;
    if ((next.type == QLatin1String("LIMIT") || next.type == QLatin1String("SL")) && !(next.price > 0))
        return R::failure(QStringLiteral("Price is required for a %1 order").arg(next.type));
    if (next.type == QLatin1String("SL") && !next.triggerPrice)
        next.triggerPrice = next.price;
    if (next.type == QLatin1String("SL_M") && !next.triggerPrice)
        return R::failure(QStringLiteral("Trigger price is required for a stop order"));
    if (next.type == QLatin1String("MARKET")) {
        next.price = 0;
        next.triggerPrice.reset();
    }
    // Null for an ordinary order, and also when the position has been closed since the order was
    // placed; the size limit then does not apply.
    const EnginePosition *closing = next.positionId ? d->positions.open(*next.positionId) : nullptr;
    if (closing && next.quantity > std::abs(closing->netQuantity) + kEpsilon)
        return R::failure(QStringLiteral("Quantity exceeds the open position"));
    // Lots are checked only when the quantity is part of the change, so the price of an order with
    // an odd size can still be moved.
    if (change.quantity && (!closing || std::abs(next.quantity - std::abs(closing->netQuantity)) > kEpsilon)) {
        if (const QString problem = lotViolation(o->symbol, o->lotSize, next.quantity); !problem.isEmpty())
            return R::failure(problem);
    }
    // A trigger that has fired counts only for the type it fired under. Changing the type makes a
    // stop wait again, while a triggered stop with just a new price stays open.
    if (next.type != o->type)
        next.triggered = false;
    next.status = isStop(next.type) && !next.triggered ? kTriggerPending : kOpen;
    next.updatedAt = d->now();

    // the changed order must find its margin: swap it in, and back out when the account cannot carry it
    const EngineOrder previous = *o;
    *o = next;
    // The figures are read from the book, which is why the new order has to be in it. Both
    // conditions are needed: with 300 free, raising the block from 1000 to 1500 leaves -200 and is
    // refused, but an account already short may still reduce its order. Market orders are left to
    // the fill below, which can answer NoMargin.
    if (next.type != QLatin1String("MARKET") && d->risk.figures(o->clientId, d->now()).freeMargin < -kEpsilon &&
        d->risk.orderBlock(next) > d->risk.orderBlock(previous) + kEpsilon) {
        *o = previous;
        return R::failure(kInsufficientMargin, TradingError::Conflict);
    }
    if (next.type == QLatin1String("MARKET")) {
        // Changing the type to MARKET means filling at the current price within this call.
        const Impl::Fill result = d->fill(orderId, d->marketPrice(o->token, o->isBuy()), actor, d->now(), true);
        if (result != Impl::Fill::Done) {
            *d->orders.find(orderId) = previous;
            // The order was put back first, so a failed conversion leaves it working on its old
            // terms and does not reject it.
            return R::failure(result == Impl::Fill::NoMargin ? kInsufficientMargin
                                                             : QStringLiteral("No market price available"),
                              TradingError::Conflict);
        }
        return R::success(d->orders.find(orderId)->toJson());
    }
    qCInfo(lcTrading) << "Order" << orderId << "modified by" << actor.name;
    // The change is pushed before the evaluation, so listeners see the new terms before any fill
    // that follows from them.
    d->pushOrder(*o);
    d->evaluate(orderId, true, actor);
    const EngineOrder *after = d->orders.find(orderId);
    // Risk is pushed here only for an order that still works and so still has a say in the blocked
    // margin.
    if (after->isWorking())
        d->pushRisk(after->clientId);
    return R::success(after->toJson());
}

TradingResult<QJsonObject> TradingEngine::cancelOrder(qint64 orderId, const TradingActor &actor)
{
    using R = TradingResult<QJsonObject>;
    EngineOrder *o = d->orders.find(orderId);
    if (!o || !Impl::mayTouch(actor, o->clientId))
        return R::failure(QStringLiteral("Order %1 not found").arg(orderId), TradingError::NotFound);
    if (!o->isWorking())
        return R::failure(QStringLiteral("Order %1 is %2 and cannot be cancelled").arg(orderId).arg(o->status),
                          TradingError::Conflict);
    o->status = kCancelled;
    o->updatedAt = d->now();
    // A copy is taken once the status is final, and the pushes and the reply use it, so they do
    // not depend on a pointer into the book.
    const EngineOrder cancelled = *o;
    qCInfo(lcTrading) << "Order" << orderId << "cancelled by" << actor.name;
    d->pushOrder(cancelled);
    d->pushActivity(QStringLiteral("ORDER_CANCELLED"), cancelled.clientId, actor, cancelled.symbol, cancelled.side,
                    cancelled.quantity, cancelled.price,
                    QStringLiteral("Cancelled %1 %2 %3 %4")
                        .arg(cancelled.type, cancelled.side, quantityText(cancelled.quantity), cancelled.symbol),
                    cancelled.id);
    // Sent after the status change because only working orders block margin; the figures then show
    // the margin released.
    d->pushRisk(cancelled.clientId);
    return R::success(cancelled.toJson());
}

TradingResult<QJsonObject> TradingEngine::acceptOrder(qint64 orderId, const TradingActor &actor)
{
    using R = TradingResult<QJsonObject>;
    if (actor.isClient)
        return R::failure(QStringLiteral("Only staff may accept orders"), TradingError::Forbidden);
    EngineOrder *o = d->orders.find(orderId);
    if (!o)
        return R::failure(QStringLiteral("Order %1 not found").arg(orderId), TradingError::NotFound);
    if (!o->isWorking())
        return R::failure(QStringLiteral("Order %1 is %2 and cannot be accepted").arg(orderId).arg(o->status),
                          TradingError::Conflict);
    // The order's own price wins, even if the market is elsewhere: a BUY limit at 100 is filled at
    // 100 while the market is at 104. Orders without a price take the current market price for
    // their side.
    const double price = o->price > 0 ? o->price : d->marketPrice(o->token, o->isBuy());
    const Impl::Fill result =
        d->fill(orderId, price, actor, d->now(), true,
                QStringLiteral("%1 %2 %3 @ %4 (accepted by %5)")
                    .arg(o->side, quantityText(o->quantity), o->symbol, QString::number(price, 'f', 2), actor.name));
    // A fill that fails is reported as a conflict; this method does not reject the order itself.
    if (result != Impl::Fill::Done)
        return R::failure(result == Impl::Fill::NoMargin ? kInsufficientMargin
                                                         : QStringLiteral("No market price available"),
                          TradingError::Conflict);
    return R::success(d->orders.find(orderId)->toJson());
}

// ---- positions -------------------------------------------------------------------------------------------------

TradingResult<QJsonObject> TradingEngine::closePosition(qint64 positionId, std::optional<double> quantity,
                                                        const TradingActor &actor)
{
    using R = TradingResult<QJsonObject>;
    const EnginePosition *pos = d->positions.open(positionId);
    if (!pos) {
        const auto owner = d->positions.ownerOf(positionId);
        // Only an actor with access to the account learns that the position is closed; others are
        // told it was not found.
        if (owner && Impl::mayTouch(actor, *owner))
            return R::failure(QStringLiteral("Position %1 is already closed").arg(positionId), TradingError::Conflict);
        return R::failure(QStringLiteral("Position %1 not found").arg(positionId), TradingError::NotFound);
    }
    if (!Impl::mayTouch(actor, pos->clientId))
        return R::failure(QStringLiteral("Position %1 not found").arg(positionId), TradingError::NotFound);
    const double held = std::abs(pos->netQuantity);
    // Without a quantity the whole position is closed, and that amount also escapes the lot rule
    // in placeOrder().
    const double amount = quantity.value_or(held);
    if (!(amount > 0))
        return R::failure(QStringLiteral("quantity must be greater than 0"));
    if (amount > held + kEpsilon)
        return R::failure(QStringLiteral("Quantity exceeds the open position"));

    OrderRequest r;
    r.clientId = pos->clientId;
    r.instrumentToken = pos->token;
    r.symbol = pos->symbol;
    r.exchange = pos->exchange;
    // A long position is closed by selling and a short one by buying. The order then takes the
    // normal route, with its halt, rule and lot checks.
    r.side = pos->netQuantity > 0 ? QStringLiteral("SELL") : QStringLiteral("BUY");
    r.type = QStringLiteral("MARKET");
    r.productType = pos->productType;
    r.quantity = amount;
    r.positionId = positionId;
    const auto placed = placeOrder(r, actor);
    // placeOrder() returns a rejected order as a success. Here it becomes a failure carrying the
    // rejection reason, so a caller can tell from the result alone that nothing was closed.
    if (placed && placed.value().value(QStringLiteral("status")).toString() == kRejected)
        return R::failure(placed.value().value(QStringLiteral("rejectionReason")).toString(), TradingError::Conflict);
    return placed;
}

TradingResult<QJsonObject> TradingEngine::forceClosePosition(qint64 positionId, const TradingActor &actor)
{
    using R = TradingResult<QJsonObject>;
    if (actor.isClient)
        return R::failure(QStringLiteral("Only staff may force close positions"), TradingError::Forbidden);
    const EnginePosition *pos = d->positions.open(positionId);
    if (!pos) {
        if (d->positions.ownerOf(positionId))
            return R::failure(QStringLiteral("Position %1 is already closed").arg(positionId), TradingError::Conflict);
        return R::failure(QStringLiteral("Position %1 not found").arg(positionId), TradingError::NotFound);
    }
    // A short position has a negative net quantity and has to be bought back, and the side also
    // selects which market price applies.
    const bool buy = pos->netQuantity < 0;
    const double price = d->marketPrice(pos->token, buy);
    // Checked before the order is created, so a missing price leaves no order behind in the book.
    if (!(price > 0))
        return R::failure(QStringLiteral("No market price for %1").arg(pos->symbol), TradingError::Conflict);

    EngineOrder o;
    o.clientId = pos->clientId;
    o.token = pos->token;
    o.symbol = pos->symbol;
    o.exchange = pos->exchange;
    o.lotSize = pos->lotSize;
    o.side = buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
    o.type = QStringLiteral("MARKET");
    o.productType = pos->productType;
    // The full holding is always taken, without a lot check, so odd sizes can be force closed.
    o.quantity = std::abs(pos->netQuantity);
    o.status = QStringLiteral("PENDING");
    o.positionId = positionId;
    o.description = QStringLiteral("Force close by %1").arg(actor.name);
    o.createdAt = d->now();
    o.updatedAt = o.createdAt;
    const QString what =
        QStringLiteral("Force close of %1 %2 by %3").arg(quantityText(o.quantity), o.symbol, actor.name);
    // The order is stored and filled directly, without the halt and rule checks of placeOrder(),
    // as a forced close must not depend on them.
    const qint64 id = d->orders.add(o);
    d->fill(id, price, actor, d->now(), false, what);
    return R::success(d->orders.find(id)->toJson());
}

TradingResult<QJsonObject> TradingEngine::manualTrade(const ManualTradeRequest &request, const TradingActor &actor)
{
    using R = TradingResult<QJsonObject>;
    if (actor.isClient)
        return R::failure(QStringLiteral("Only staff may book manual trades"), TradingError::Forbidden);
    if (!d->accounts.find(request.clientId))
        return R::failure(QStringLiteral("Client %1 not found").arg(request.clientId), TradingError::NotFound);
    const Instrument *in = d->market->catalog().bySymbol(request.symbol, request.exchange);
    if (!in)
        return R::failure(QStringLiteral("Unknown instrument %1").arg(request.symbol), TradingError::NotFound);
    if (!(request.amount > 0) || !(request.price > 0))
        return R::failure(QStringLiteral("amount and price must be greater than 0"));
    const QDateTime now = d->now();
    // A trade without a valid date is booked as of now; a given date is converted to UTC.
    const QDateTime when = request.transactionDate.isValid() ? request.transactionDate.toUTC() : now;
    // Up to one minute ahead is accepted, which leaves room for clocks that differ slightly.
    if (when > now.addSecs(60))
        return R::failure(QStringLiteral("Transaction time cannot be in the future"));
    // An amount of 2 in lots of 75 becomes 150 units, and 150 entered as units gives the same
    // trade. The lot check runs on the converted quantity, so it covers both ways of entry.
    const double quantity = request.isLot ? request.amount * in->lotSize : request.amount;
    if (const QString problem = lotViolation(in->tradingSymbol, in->lotSize, quantity); !problem.isEmpty())
        return R::failure(problem);

    EngineOrder o;
    o.clientId = request.clientId;
    o.token = in->instrumentToken;
    o.symbol = in->tradingSymbol;
    o.exchange = in->exchange;
    o.lotSize = in->lotSize;
    o.side = request.side;
    o.type = QStringLiteral("MARKET");
    o.productType = request.productType;
    o.quantity = quantity;
    o.price = request.price;
    o.status = QStringLiteral("PENDING");
    o.manual = true;
    o.description = request.comment.isEmpty()
        ? QStringLiteral("Manual trade by %1").arg(actor.name)
        : QStringLiteral("Manual trade by %1: %2").arg(actor.name, request.comment);
    // Both times and the fill below use the transaction time, so a backdated trade appears in the
    // history at its own date. The price is likewise the one entered, not the market's.
    o.createdAt = when;
    o.updatedAt = when;
    const qint64 id = d->orders.add(o);
    d->fill(id, request.price, actor, when, false,
            QStringLiteral("Manual %1 %2 %3 @ %4")
                .arg(o.side, quantityText(quantity), o.symbol, QString::number(request.price, 'f', 2)));
    const EngineOrder *filled = d->orders.find(id);
    QJsonObject position;
    // The position is reported only if it is still open after the fill; a trade that closed it out
    // gives null.
    if (filled->positionId) {
        if (const EnginePosition *p = d->positions.open(*filled->positionId))
            position = d->risk.positionJson(*p);
    }
    return R::success(QJsonObject{
        {QStringLiteral("order"), filled->toJson()},
        {QStringLiteral("position"), position.isEmpty() ? QJsonValue() : QJsonValue(position)},
    });
}

// ---- reading ---------------------------------------------------------------------------------------------------

TradingResult<QJsonObject> TradingEngine::risk(qint64 clientId) const
{
    if (!d->accounts.find(clientId))
        return TradingResult<QJsonObject>::failure(QStringLiteral("Client %1 not found").arg(clientId),
                                                   TradingError::NotFound);
    return TradingResult<QJsonObject>::success(d->risk.riskJson(clientId, d->now()));
}

QJsonArray TradingEngine::openPositions(qint64 clientId) const
{
    QJsonArray result;
    for (const EnginePosition &p : d->positions.openPositions(clientId))
        result.append(d->risk.positionJson(p));
    return result;
}

QJsonArray TradingEngine::allOpenPositions() const
{
    QJsonArray result;
    for (const EnginePosition &p : d->positions.openPositions())
        result.append(d->risk.positionJson(p));
    return result;
}

QJsonArray TradingEngine::orders(std::optional<qint64> clientId, const QDateTime &from, const QDateTime &to) const
{
    QJsonArray result;
    for (const EngineOrder &o : d->orders.list(clientId, from, to))
        result.append(o.toJson());
    return result;
}

TradingResult<QJsonObject> TradingEngine::order(qint64 orderId) const
{
    const EngineOrder *o = d->orders.find(orderId);
    if (!o)
        return TradingResult<QJsonObject>::failure(QStringLiteral("Order %1 not found").arg(orderId),
                                                   TradingError::NotFound);
    return TradingResult<QJsonObject>::success(o->toJson());
}

QJsonArray TradingEngine::closedTrades(std::optional<qint64> clientId, const QDateTime &from, const QDateTime &to) const
{
    QJsonArray result;
    for (const ClosedTrade &t : d->positions.closedTrades(clientId, from, to)) {
        // A trade whose account can no longer be found is still listed, with an empty username.
        // ledger() does the same.
        const EngineAccount *a = d->accounts.find(t.clientId);
        result.append(t.toJson(a ? a->profile.username : QString()));
    }
    return result;
}

QJsonArray TradingEngine::ledger(std::optional<qint64> clientId, const QDateTime &from, const QDateTime &to) const
{
    QJsonArray result;
    for (const LedgerEntry &e : d->accounts.entries(clientId, from, to)) {
        const EngineAccount *a = d->accounts.find(e.clientId);
        result.append(e.toJson(a ? a->profile.username : QString()));
    }
    return result;
}

QJsonArray TradingEngine::highRiskPositions(double marginLevelBelow) const
{
    QJsonArray rows;
    QHash<qint64, RiskFigures> figures;
    for (const EnginePosition &p : d->positions.openPositions()) {
        // The figures belong to the account and not to the position, so they are worked out once
        // per client and reused for its other positions.
        if (!figures.contains(p.clientId))
            figures.insert(p.clientId, d->risk.figures(p.clientId, d->now()));
        const RiskFigures &f = figures[p.clientId];
        const double pnl = d->risk.floatingPnl(p);
        // The margin level is compared only when margin is in use, since without any it says
        // nothing about risk.
        const bool thin = f.usedMargin > 0 && f.marginLevel < marginLevelBelow;
        // With a limit of 150, a client at 120 has every position listed, profitable ones
        // included, while a client at 400 has only the losing ones listed. The unrounded P&L
        // decides, so a loss of a fraction of a cent still counts.
        if (!thin && pnl >= 0)
            continue;
        const double current = d->risk.lastPrice(p.token);
        rows.append(QJsonObject{
            {QStringLiteral("id"), p.id},
            {QStringLiteral("clientId"), p.clientId},
            {QStringLiteral("clientName"), d->clientName(p.clientId)},
            {QStringLiteral("symbol"), p.symbol},
            {QStringLiteral("instrumentToken"), p.token},
            {QStringLiteral("quantity"), p.netQuantity},
            {QStringLiteral("buyPrice"), p.averagePrice},
            {QStringLiteral("currentPrice"), current},
            {QStringLiteral("exposure"), std::round(std::abs(p.netQuantity) * current * 100.0) / 100.0},
            {QStringLiteral("pnl"), std::round(pnl * 100.0) / 100.0},
            {QStringLiteral("marginLevel"), std::round(f.marginLevel * 100.0) / 100.0},
        });
    }
    return rows;
}

std::optional<qint64> TradingEngine::orderOwner(qint64 orderId) const
{
    const EngineOrder *o = d->orders.find(orderId);
    return o ? std::optional<qint64>(o->clientId) : std::nullopt;
}

std::optional<qint64> TradingEngine::positionOwner(qint64 positionId) const
{
    return d->positions.ownerOf(positionId);
}

QSet<qint64> TradingEngine::tokensInUse() const
{
    // Open positions and working orders are also what onQuotesUpdated() matches quotes against, so
    // a quote for a token outside this set changes nothing there.
    QSet<qint64> tokens;
    for (const EnginePosition &p : d->positions.openPositions())
        tokens.insert(p.token);
    for (qint64 id : d->orders.working())
        tokens.insert(d->orders.find(id)->token);
    return tokens;
}

// ---- history corrections ---------------------------------------------------------------------------------------

std::optional<qint64> TradingEngine::historyOwner(HistoryKind kind, qint64 id) const
{
    return HistoryDesk(*d).owner(kind, id);
}

QJsonObject TradingEngine::historyRecord(HistoryKind kind, qint64 id) const
{
    // The lookups below are dereferenced without a check, so they rely on an owner being found
    // only for a record that exists in the book of that kind.
    const std::optional<qint64> owner = historyOwner(kind, id);
    if (!owner)
        return {};
    const EngineAccount *a = d->accounts.find(*owner);
    const QString username = a ? a->profile.username : QString();
    switch (kind) {
    case HistoryKind::Order:
        return d->orders.find(id)->toJson();
    case HistoryKind::Trade:
        return d->positions.closedTrade(id)->toJson(username);
    case HistoryKind::Transaction:
        return d->accounts.entry(id)->toJson(username);
    }
    // Reached only by a value outside the three kinds; the empty object is the same answer as for
    // an unknown id.
    return {};
}

TradingResult<HistoryChange> TradingEngine::correctHistory(HistoryKind kind, qint64 id, const HistoryCorrection &change)
{
    return HistoryDesk(*d).correct(kind, id, change);
}

TradingResult<QList<HistoryChange>> TradingEngine::deleteHistory(HistoryKind kind, const QList<qint64> &ids)
{
    return HistoryDesk(*d).remove(kind, ids);
}

// ---- settlements -----------------------------------------------------------------------------------------------

QString TradingEngine::settlementRefusal(qint64 clientId) const
{
    return SettlementDesk(*d).refusal(clientId);
}

TradingResult<SettlementOutcome> TradingEngine::settle(qint64 clientId, const SettlementTerms &terms)
{
    return SettlementDesk(*d).settle(clientId, terms);
}

// ---- seed history ----------------------------------------------------------------------------------------------

QStringList TradingEngine::importHistory(const QJsonObject &seed)
{
    // The seeder works on the engine's own books and does not go through placeOrder(), so imported
    // history is not held up by a halt. Nothing is pushed to listeners from here.
    HistorySeeder seeder(d->accounts, d->positions, d->orders, d->market->catalog());
    return seeder.import(seed, d->now());
}

void TradingEngine::generateHistory(qint64 clientId, int days, quint64 seed, bool devanagari)
{
    HistorySeeder seeder(d->accounts, d->positions, d->orders, d->market->catalog());
    // The engine's clock is passed in, so the generated history is dated relative to the same time
    // the rest of the engine uses.
    seeder.generate(clientId, days, seed, d->now(), devanagari);
}

// ---- prices ----------------------------------------------------------------------------------------------------

void TradingEngine::onQuotesUpdated(const QList<qint64> &tokens)
{
    // Quotes that arrive while accounts are being liquidated are dropped, so a nested call cannot
    // start a second round on books that are in the middle of changing.
    if (d->liquidating)
        return;
    const QSet<qint64> moved(tokens.cbegin(), tokens.cend());
    const TradingActor system = TradingActor::system();
    for (qint64 id : d->orders.working()) {
        // The list of ids is taken once, but evaluating one order can end another, for example
        // when it closes the position both refer to. Each order is therefore looked up and tested
        // again.
        const EngineOrder *o = d->orders.find(id);
        if (o && o->isWorking() && moved.contains(o->token))
            d->evaluate(id, false, system);
    }
    // Gathered after the orders, so a position opened by a fill a moment ago is included. The set
    // names each client once, however many positions moved, and keeps the liquidation from
    // altering the list of positions while it is being walked.
    QSet<qint64> holders;
    for (const EnginePosition &p : d->positions.openPositions()) {
        if (moved.contains(p.token))
            holders.insert(p.clientId);
    }
    d->liquidating = true;
    for (qint64 clientId : holders)
        d->liquidateIfNeeded(clientId);
    // Cleared only after the last client; as long as the flag is set, no quote update has any
    // effect.
    d->liquidating = false;
}

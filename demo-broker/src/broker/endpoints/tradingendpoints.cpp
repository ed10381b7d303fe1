/*
 * Gives staff the means to trade for clients, offers per-client reads to staff and to the clients
 * themselves, and opens market data to every signed-in user. The access rule on a route decides
 * who may call it; a second check inside the handler decides whether the named client, order or
 * position is within the caller's reach. That second check has to come before the engine call,
 * because the engine is given ids and an actor, not the caller's reach. Changes are journalled
 * from the engine's answer before the reply is built.
 */
#include "broker/endpoints/tradingendpoints.h"

#include "broker/brokercontext.h"
#include "broker/tradingjournal.h"
#include "http/restrouter.h"
#include "market/marketsimulator.h"
#include "trading/orderrequest.h"
#include "trading/tradingengine.h"

#include <QJsonArray>

namespace {
const QString kTradingExecute = QStringLiteral("TRADING_EXECUTE");
// Bounds a single subscribe or unsubscribe call, as both read their list through tokenList. The
// GET for ticks parses its own list and is not bound by it.
constexpr int kMaxSubscribeTokens = 5000;

// Turns an order into the reply to placing it. A rejected order is not thrown as an error: the
// envelope is marked false, takes the rejection reason as its message, or "Order Rejected" when
// there is none, and still carries the order so that the caller can show it.
HttpResult orderAnswer(const QJsonObject &order, const QString &successText)
{
    if (order.value(QStringLiteral("status")).toString() == QLatin1String("REJECTED")) {
        HttpResult result;
        result.body = HttpResult::envelope(
            false, order.value(QStringLiteral("rejectionReason")).toString(QStringLiteral("Order Rejected")), order);
        return result;
    }
    return HttpResult::ok(order, successText);
}

// One bad entry fails the whole list, so callers never act on part of it. Order and duplicates are
// kept, and an empty array gives an empty list. The checks rely on JsonBody::fail not returning.
QList<qint64> tokenList(const JsonBody &body)
{
    const QJsonValue value = body.object().value(QStringLiteral("tokens"));
    if (!value.isArray())
        JsonBody::fail(QStringLiteral("tokens"), QStringLiteral("must be a list of instrument tokens"));
    const QJsonArray array = value.toArray();
    // Checked before the loop, so an oversized list is refused without converting its entries.
    if (array.size() > kMaxSubscribeTokens)
        JsonBody::fail(QStringLiteral("tokens"), QStringLiteral("has more than %1 entries").arg(kMaxSubscribeTokens));
    QList<qint64> tokens;
    for (const QJsonValue &entry : array) {
        bool ok = entry.isDouble();
        qint64 token = qint64(entry.toDouble());
        if (entry.isString())
            token = entry.toString().trimmed().toLongLong(&ok);
        // Comparing the converted token with the original number catches fractions: 12.5 becomes
        // 12, which differs from 12.5, and is refused. Text needs no such test, since toLongLong
        // already fails on "12.5".
        if (!ok || token < 1 || (entry.isDouble() && double(token) != entry.toDouble()))
            JsonBody::fail(QStringLiteral("tokens"), QStringLiteral("must hold positive whole numbers only"));
        tokens.append(token);
    }
    return tokens;
}
} // namespace

void TradingEndpoints::install(RestRouter &router)
{
    installStaffOrders(router);
    installClientReads(router);
    installMarket(router);
}

// Each route acts on behalf of a client, and the signed-in staff member goes to the engine as the
// actor. Routes that take a client id check it directly, while routes that take an order id first
// look up whose order it is.
void TradingEndpoints::installStaffOrders(RestRouter &router)
{
    BrokerContext &ctx = m_context;

    router.add(QStringLiteral("POST"), QStringLiteral("/orders/place"), RouteAccess::staff({kTradingExecute}),
               [&ctx](RequestContext &request) {
                   const JsonBody body = request.body();
                   const qint64 clientId = body.requiredId(QStringLiteral("clientId"));
                   // Called for its check alone, as the returned account is not used. It has to
                   // stay ahead of the parsing and the engine call, or staff could place orders
                   // for clients outside their reach.
                   ctx.reachableClient(request.user(), clientId);
                   TradingResult<OrderRequest> parsed = OrderRequest::fromJson(body.object());
                   if (!parsed.ok())
                       throw ApiError{parsed.httpStatus(), parsed.message()};
                   OrderRequest order = parsed.value();
                   // Ties the order to the very id that was checked above, whatever the parser
                   // made of the body.
                   order.clientId = clientId;
                   // Reaching the client says nothing about the position the order names. Without
                   // this comparison, an order for client 5 could point at a position of client 9.
                   if (order.positionId && ctx.engine->positionOwner(*order.positionId) != clientId)
                       throw ApiError{
                           404,
                           QStringLiteral("Position %1 not found for client %2").arg(*order.positionId).arg(clientId)};
                   const QJsonObject placed =
                       BrokerContext::unwrap(ctx.engine->placeOrder(order, ctx.actorOf(request.user())));
                   // Written for accepted and rejected orders alike, since orderAnswer sorts them
                   // out afterwards.
                   TradingJournal::placed(ctx, request, placed);
                   return orderAnswer(placed, QStringLiteral("Order placed"));
               });

    router.add(QStringLiteral("PUT"), QStringLiteral("/orders/{id}"), RouteAccess::staff({kTradingExecute}),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   // The path holds an order id and no client, so the owner comes from the engine.
                   // This runs before the body is parsed, so a caller without reach learns nothing
                   // from body errors.
                   ctx.requireOwnerReachable(request.user(), ctx.engine->orderOwner(id), QStringLiteral("Order"), id);
                   TradingResult<OrderChange> change = OrderChange::fromJson(request.body().object());
                   if (!change.ok())
                       throw ApiError{change.httpStatus(), change.message()};
                   const QJsonObject modified =
                       BrokerContext::unwrap(ctx.engine->modifyOrder(id, change.value(), ctx.actorOf(request.user())));
                   TradingJournal::order(ctx, request, QStringLiteral("ORDER_MODIFIED"), modified);
                   return HttpResult::ok(modified, QStringLiteral("Order modified"));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/orders/{id}/cancel"), RouteAccess::staff({kTradingExecute}),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   ctx.requireOwnerReachable(request.user(), ctx.engine->orderOwner(id), QStringLiteral("Order"), id);
                   // Reached after the owner check. If unwrapping the result throws, the journal
                   // line below is skipped, so a cancellation is recorded once the engine has
                   // carried it out.
                   const QJsonObject cancelled =
                       BrokerContext::unwrap(ctx.engine->cancelOrder(id, ctx.actorOf(request.user())));
                   TradingJournal::order(ctx, request, QStringLiteral("ORDER_CANCELLED"), cancelled);
                   return HttpResult::ok(cancelled, QStringLiteral("Order cancelled"));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/orders/{id}/accept"), RouteAccess::staff({kTradingExecute}),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   ctx.requireOwnerReachable(request.user(), ctx.engine->orderOwner(id), QStringLiteral("Order"), id);
                   // Accepting goes through the same owner check as changing or cancelling,
                   // although the order was not placed by this caller. The journal keeps it apart
                   // from a change by its own action name.
                   const QJsonObject accepted =
                       BrokerContext::unwrap(ctx.engine->acceptOrder(id, ctx.actorOf(request.user())));
                   TradingJournal::order(ctx, request, QStringLiteral("ORDER_ACCEPTED"), accepted);
                   return HttpResult::ok(accepted, QStringLiteral("Order accepted and executed"));
               });

    // Guarded by a right of its own, so staff who may place orders cannot book trades by hand
    // unless they are granted this as well.
    router.add(QStringLiteral("POST"), QStringLiteral("/manual-trade/execute"),
               RouteAccess::staff({QStringLiteral("MANUAL_TRADE_EXECUTE")}), [&ctx](RequestContext &request) {
                   const JsonBody body = request.body();
                   const qint64 clientId = body.requiredId(QStringLiteral("clientId"));
                   ctx.reachableClient(request.user(), clientId);
                   TradingResult<ManualTradeRequest> parsed = ManualTradeRequest::fromJson(body.object());
                   if (!parsed.ok())
                       throw ApiError{parsed.httpStatus(), parsed.message()};
                   ManualTradeRequest trade = parsed.value();
                   // As with placed orders, the checked id overrides what the parsed request
                   // holds.
                   trade.clientId = clientId;
                   const QJsonObject booked =
                       BrokerContext::unwrap(ctx.engine->manualTrade(trade, ctx.actorOf(request.user())));
                   // The engine's answer nests the order inside a larger object. The journal takes
                   // just that order, while the caller gets the whole answer.
                   TradingJournal::order(ctx, request, QStringLiteral("MANUAL_TRADE"),
                                         booked.value(QStringLiteral("order")).toObject());
                   return HttpResult::ok(booked, QStringLiteral("Manual position created"));
               });
}

// Five reads share one access rule and one sequence: take the id from the path, check reach, ask
// the engine. The access rule lets clients in but does not compare ids, so dropping the
// reachableClient call from a handler would open other clients' data.
void TradingEndpoints::installClientReads(RestRouter &router)
{
    BrokerContext &ctx = m_context;
    // Staff who can pick the client (navigator, risk views); a client passes for its own id only.
    const RouteAccess readers = RouteAccess::staffOrClient(
        {QStringLiteral("CLIENT_READ"), QStringLiteral("RISK_READ"), QStringLiteral("TRADING_READ")});

    router.add(QStringLiteral("GET"), QStringLiteral("/risk/client/{id}"), readers, [&ctx](RequestContext &request) {
        const qint64 id = request.idParam(QStringLiteral("id"));
        ctx.reachableClient(request.user(), id);
        // Risk comes as a result that can carry a failure and has to be unwrapped, whereas the
        // positions below come as a plain list.
        return HttpResult::ok(BrokerContext::unwrap(ctx.engine->risk(id)));
    });

    router.add(QStringLiteral("GET"), QStringLiteral("/positions/client/{id}"), readers,
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   ctx.reachableClient(request.user(), id);
                   return HttpResult::ok(ctx.engine->openPositions(id));
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/orders/client/{id}"), readers, [&ctx](RequestContext &request) {
        const qint64 id = request.idParam(QStringLiteral("id"));
        ctx.reachableClient(request.user(), id);
        // Both dates are handed to the engine, which selects the orders; listOrPage works on the
        // finished list afterwards.
        return HttpResult::ok(request.listOrPage(ctx.engine->orders(id, request.dateQuery(QStringLiteral("startDate")),
                                                                    request.dateQuery(QStringLiteral("endDate")))));
    });

    router.add(
        QStringLiteral("GET"), QStringLiteral("/history/trades/client/{id}"), readers, [&ctx](RequestContext &request) {
            const qint64 id = request.idParam(QStringLiteral("id"));
            ctx.reachableClient(request.user(), id);
            return HttpResult::ok(request.listOrPage(ctx.engine->closedTrades(
                id, request.dateQuery(QStringLiteral("startDate")), request.dateQuery(QStringLiteral("endDate")))));
        });

    router.add(
        QStringLiteral("GET"), QStringLiteral("/transactions/client/{id}"), readers, [&ctx](RequestContext &request) {
            const qint64 id = request.idParam(QStringLiteral("id"));
            ctx.reachableClient(request.user(), id);
            // Same sequence as for trades, but over the ledger, so a client sees here what
            // /trader/transactions shows for its own account.
            return HttpResult::ok(request.listOrPage(ctx.engine->ledger(
                id, request.dateQuery(QStringLiteral("startDate")), request.dateQuery(QStringLiteral("endDate")))));
        });
}

// No client account is involved, so these routes need a signed-in user and no reach check.
void TradingEndpoints::installMarket(RestRouter &router)
{
    BrokerContext &ctx = m_context;

    router.add(QStringLiteral("POST"), QStringLiteral("/market/subscribe"), RouteAccess::authenticated(),
               [&ctx](RequestContext &request) {
                   const QList<qint64> tokens = tokenList(request.body());
                   // Subscriptions are held under the session id and not the user id, so one
                   // person signed in twice has a separate set for each session. The market
                   // returns the tokens it accepted, and both the list and the count in the reply
                   // come from those, not from what was asked for.
                   const QList<qint64> accepted = ctx.market->subscribe(request.user().sessionId, tokens);
                   QJsonArray list;
                   for (qint64 token : accepted)
                       list.append(double(token));
                   return HttpResult::ok(QJsonObject{{QStringLiteral("subscribed"), list}},
                                         QStringLiteral("Subscribed to %1 instrument(s)").arg(accepted.size()));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/market/unsubscribe"), RouteAccess::authenticated(),
               [&ctx](RequestContext &request) {
                   // Uses the same session id as the subscribe route, so a session can end its own
                   // subscriptions but not those of another.
                   ctx.market->unsubscribe(request.user().sessionId, tokenList(request.body()));
                   return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Unsubscribed"));
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/market/ticks"), RouteAccess::authenticated(),
               [&ctx](RequestContext &request) {
                   QList<qint64> tokens;
                   const QString given = request.request.queryValue(QStringLiteral("tokens"));
                   // Empty parts are skipped, so "5,,7" and a trailing comma are fine, and "5, 7"
                   // works because each part is trimmed. A part of blanks alone, as in "5, ,7", is
                   // not empty when split and fails as a number. One bad part refuses the whole
                   // request.
                   for (const QString &part : given.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                       bool ok = false;
                       const qint64 token = part.trimmed().toLongLong(&ok);
                       if (!ok || token < 1)
                           throw ApiError{400, QStringLiteral("Query parameter 'tokens' must list instrument tokens")};
                       tokens.append(token);
                   }
                   // Without a list: every instrument.
                   return HttpResult::ok(ctx.market->ticksJson(tokens));
               });

    router.add(
        QStringLiteral("GET"), QStringLiteral("/market/search"), RouteAccess::authenticated(),
        [&ctx](RequestContext &request) {
            QString query = request.request.queryValue(QStringLiteral("query"));
            // "q" is a second name for the same parameter and counts when "query" is absent or
            // empty; if both are given, "query" wins.
            if (query.isEmpty())
                query = request.request.queryValue(QStringLiteral("q"));
            // Measured before trimming, so surrounding blanks count towards the 100. An empty
            // query is let through to the search.
            if (query.size() > 100)
                throw ApiError{400, QStringLiteral("Query parameter 'query' is longer than 100 characters")};
            // Pages count from 0. Unlike the order list, the market does the paging itself, so
            // page and size are passed into the search.
            const int page = request.intQuery(QStringLiteral("page"), 0, 0, 1000000);
            const int size = request.intQuery(QStringLiteral("size"), 20, 1, 500);
            return HttpResult::ok(
                ctx.market->search(query.trimmed(), request.request.queryValue(QStringLiteral("exchange")), page, size)
                    .toJson());
        });

    router.add(
        QStringLiteral("GET"), QStringLiteral("/market/exchanges"), RouteAccess::authenticated(),
        [&ctx](RequestContext &) { return HttpResult::ok(QJsonArray::fromStringList(ctx.market->exchanges())); });
}

/*
 * Serves the /trader routes, through which signed-in users work on their own account. The account
 * is taken from the session's user id and not from the request, and a handler that gets an order
 * or position id checks its owner before acting. Funding requests are validated, stored, written
 * to the audit log and then published to two topics. Order and position changes go to the trading
 * engine first and are journalled from the engine's answer. The watchlist routes are open to staff
 * as well, while the other routes admit clients alone.
 */
#include "broker/endpoints/traderendpoints.h"

#include "broker/brokercontext.h"
#include "broker/tradingjournal.h"
#include "common/brokertime.h"
#include "http/restrouter.h"
#include "market/marketsimulator.h"
#include "trading/orderrequest.h"
#include "trading/tradingengine.h"

#include <QDateTime>
#include <QJsonArray>

namespace {
// These methods and the two limits below apply to deposits and withdrawals alike, through
// fundingMethod and fundingAmount.
const QStringList kFundingMethods{QStringLiteral("BANK"), QStringLiteral("UPI"), QStringLiteral("CRYPTO")};
constexpr double kMinFunding = 100;
constexpr double kMaxFunding = 10'000'000;

// The prefix keeps the two kinds of user apart where their numeric ids coincide: client 7 owns
// "client:7" and staff member 7 owns "staff:7". Stored watchlists are found by this key, so
// changing its form would orphan them.
QString ownerKey(const Principal &principal)
{
    return (principal.isClient ? QStringLiteral("client:") : QStringLiteral("staff:")) +
        QString::number(principal.userId);
}

// Reading, adding and removing all pass the name through here, so a missing or blank name means
// the same list, "Default", in each of them. The length is checked after trimming, so blanks
// around the name do not count towards the 50.
QString watchlistName(const QString &given)
{
    const QString name = given.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Default");
    if (name.size() > 50)
        throw ApiError{400, QStringLiteral("Watchlist name is longer than 50 characters")};
    return name;
}

// The limits are checked on the amount as sent, and the result is then rounded to two decimals:
// 100.456 becomes 10045.6, then 10046, then 100.46. Both limits are whole numbers, so rounding
// cannot carry an accepted amount past them; 99.999 is refused although it would round to 100. The
// code relies on JsonBody::fail not returning.
double fundingAmount(const JsonBody &body)
{
    const double amount = body.requiredNumber(QStringLiteral("amount"));
    if (amount < kMinFunding)
        JsonBody::fail(QStringLiteral("amount"), QStringLiteral("must be at least %1").arg(kMinFunding));
    if (amount > kMaxFunding)
        JsonBody::fail(QStringLiteral("amount"), QStringLiteral("must not exceed %1").arg(kMaxFunding, 0, 'f', 0));
    return std::round(amount * 100) / 100;
}

// Case and surrounding blanks are forgiven, so " upi " is accepted and stored as "UPI". Later code
// can compare the stored method exactly.
QString fundingMethod(const JsonBody &body)
{
    const QString method = body.requiredString(QStringLiteral("method"), 16).trimmed().toUpper();
    if (!kFundingMethods.contains(method))
        JsonBody::fail(QStringLiteral("method"), QStringLiteral("must be BANK, UPI or CRYPTO"));
    return method;
}

// Expects the request as stored, because the entry refers to it by id. The change text is built
// from amount and method, for example "amount: 2500.50 via UPI".
void journalRequest(BrokerContext &ctx, const RequestContext &request, const QString &action,
                    const WalletRequest &walletRequest)
{
    AuditLog::Entry entry = BrokerContext::auditEntry(request, action, QStringLiteral("FUNDS"));
    entry.clientId = walletRequest.clientId;
    entry.entity(QStringLiteral("walletRequest"), walletRequest.id);
    entry.changes = {
        QStringLiteral("amount: %1 via %2").arg(walletRequest.amount, 0, 'f', 2).arg(walletRequest.method)};
    ctx.audit.add(entry);
}
} // namespace

void TraderEndpoints::install(RestRouter &router)
{
    // The handlers capture the context through this local reference and not through the object
    // itself, so they do not depend on this TraderEndpoints living on. The context does have to
    // outlive the router. The other install methods follow the same pattern.
    BrokerContext &ctx = m_context;
    router.add(QStringLiteral("GET"), QStringLiteral("/trader/me"), RouteAccess::clientOnly(),
               [&ctx](RequestContext &request) {
                   // The caller's own id is passed as the client to reach, so the profile goes
                   // through the same lookup that staff routes use.
                   return HttpResult::ok(ctx.clientJson(ctx.reachableClient(request.user(), request.user().userId)));
               });
    installWatchlist(router);
    installFunds(router);
    installTrading(router);
}

// The three routes share one path and differ by HTTP method. A list is addressed by owner key and
// name together, so equal names of different users never meet.
void TraderEndpoints::installWatchlist(RestRouter &router)
{
    BrokerContext &ctx = m_context;

    // The market watch belongs to every signed-in user, staff included.
    router.add(QStringLiteral("GET"), QStringLiteral("/trader/watchlist/db"), RouteAccess::authenticated(),
               [&ctx](RequestContext &request) {
                   const QString name = watchlistName(request.request.queryValue(QStringLiteral("watchlistName")));
                   return HttpResult::ok(ctx.watchlists.list(ownerKey(request.user()), name));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/trader/watchlist/db"), RouteAccess::authenticated(),
               [&ctx](RequestContext &request) {
                   const JsonBody body = request.body();
                   const QString name =
                       watchlistName(body.optionalString(QStringLiteral("watchlistName"), 100).value_or(QString()));
                   const qint64 token = body.requiredId(QStringLiteral("instrumentToken"));
                   // The instrument must exist in the market's catalogue, and its symbol, exchange
                   // and expiry are taken from there. A caller therefore supplies a token and
                   // cannot store made-up details with it.
                   const Instrument *instrument = ctx.market->catalog().byToken(token);
                   if (!instrument)
                       throw ApiError{404, QStringLiteral("Instrument %1 not found").arg(token)};
                   const QString owner = ownerKey(request.user());
                   // The size is checked before the add, so a list that has reached the limit is
                   // answered with 422 and stays as it was.
                   if (ctx.watchlists.size(owner, name) >= Watchlists::kMaxItems)
                       throw ApiError{
                           422, QStringLiteral("The watchlist is full (%1 instruments)").arg(Watchlists::kMaxItems)};
                   // The token is kept as text, which is also the form the DELETE route passes to
                   // remove.
                   Watchlists::Item item{QString::number(token), instrument->tradingSymbol, instrument->exchange,
                                         instrument->expiry};
                   // A duplicate is no error: add returns false, and the answer is still a success
                   // with the item, just with another message. Clients can repeat the call without
                   // handling a special case.
                   const bool added = ctx.watchlists.add(owner, name, item);
                   return HttpResult::ok(item.toJson(),
                                         added ? QStringLiteral("Added to watchlist")
                                               : QStringLiteral("Already in watchlist"));
               });

    router.add(
        QStringLiteral("DELETE"), QStringLiteral("/trader/watchlist/db"), RouteAccess::authenticated(),
        [&ctx](RequestContext &request) {
            const QString name = watchlistName(request.request.queryValue(QStringLiteral("watchlistName")));
            // The token is not parsed as a number, because items hold it as text; "0123" would not
            // be taken for "123".
            const QString token = request.request.queryValue(QStringLiteral("instrumentToken")).trimmed();
            if (token.isEmpty())
                throw ApiError{400, QStringLiteral("Query parameter 'instrumentToken' is required")};
            // A failed removal becomes 404, so a second DELETE of the same token does not succeed
            // like the first. The echoed token is cut to 40 characters because it is unchecked
            // caller input of any length.
            if (!ctx.watchlists.remove(ownerKey(request.user()), name, token))
                throw ApiError{404, QStringLiteral("Instrument %1 is not in watchlist %2").arg(token.left(40), name)};
            return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Removed from watchlist"));
        });
}

// Both POST routes follow the same order: find the client, validate the body, check the account's
// permission, apply the route's own rule, then store, journal and publish. Throwing at any check
// leaves nothing stored and nothing announced.
void TraderEndpoints::installFunds(RestRouter &router)
{
    BrokerContext &ctx = m_context;

    router.add(QStringLiteral("GET"), QStringLiteral("/trader/funds/bank-details"), RouteAccess::clientOnly(),
               [&ctx](RequestContext &) { return HttpResult::ok(ctx.payments.activeGateways()); });

    router.add(QStringLiteral("GET"), QStringLiteral("/trader/funds/requests"), RouteAccess::clientOnly(),
               [&ctx](RequestContext &request) {
                   const ClientAccount &client = ctx.reachableClient(request.user(), request.user().userId);
                   // The rows are built in the order the payment desk returns them, each with the
                   // username, which the request record does not hold itself.
                   QJsonArray rows;
                   for (const WalletRequest &walletRequest : ctx.payments.requestsOf(client.id))
                       rows.append(walletRequest.toJson(client.username));
                   return HttpResult::ok(request.listOrPage(rows));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/trader/funds/deposit"), RouteAccess::clientOnly(),
               [&ctx](RequestContext &request) {
                   const ClientAccount &client = ctx.reachableClient(request.user(), request.user().userId);
                   const JsonBody body = request.body();
                   WalletRequest walletRequest;
                   // Client and type are set by the route, so a body cannot file a request for
                   // another account or turn a deposit into a withdrawal.
                   walletRequest.clientId = client.id;
                   walletRequest.type = QStringLiteral("DEPOSIT");
                   walletRequest.amount = fundingAmount(body);
                   walletRequest.method = fundingMethod(body);
                   // Trimmed before the duplicate search below, so that "TX1 " and "TX1" count as
                   // the same reference. Upper and lower case still differ.
                   walletRequest.referenceId = body.requiredString(QStringLiteral("referenceId"), 100).trimmed();
                   // Checked after the body, so a malformed request from a client without deposit
                   // rights gets the body error first.
                   if (!client.depositAllowed)
                       throw ApiError{422, QStringLiteral("Deposits are not enabled for this account")};
                   // A reference may back one deposit at a time. A rejected deposit does not block
                   // its reference, so the client can submit it again; a deposit in any other
                   // status leads to 409. The search covers this client's requests alone, so two
                   // clients may use the same reference.
                   for (const WalletRequest &earlier : ctx.payments.requestsOf(client.id)) {
                       if (earlier.type == walletRequest.type && earlier.referenceId == walletRequest.referenceId &&
                           earlier.status != QLatin1String("REJECTED"))
                           throw ApiError{409,
                                          QStringLiteral("A deposit with reference %1 was already submitted")
                                              .arg(walletRequest.referenceId)};
                   }
                   walletRequest.createdAt = QDateTime::currentDateTime();
                   // From here on the stored record is used and not the local one, since the
                   // answer, the audit entry and both messages must describe the request as the
                   // desk keeps it, including its id.
                   const WalletRequest &stored = ctx.payments.addRequest(walletRequest);
                   const QJsonObject record = stored.toJson(client.username);
                   journalRequest(ctx, request, QStringLiteral("DEPOSIT_REQUESTED"), stored);
                   // Published after storing and journalling, so a listener is not told of a
                   // request that has yet to be recorded. The admin topic gets the same JSON as
                   // the caller; the activity topic gets its own shape.
                   ctx.publish(QStringLiteral("/topic/admin/wallet"), record);
                   ctx.publish(QStringLiteral("/topic/live-activity"),
                               PaymentDesk::activityOf(QStringLiteral("DEPOSIT_REQUESTED"), client, stored));
                   return HttpResult::ok(record, QStringLiteral("Deposit request submitted"));
               });

    router.add(
        QStringLiteral("POST"), QStringLiteral("/trader/funds/withdraw"), RouteAccess::clientOnly(),
        [&ctx](RequestContext &request) {
            const ClientAccount &client = ctx.reachableClient(request.user(), request.user().userId);
            const JsonBody body = request.body();
            WalletRequest walletRequest;
            walletRequest.clientId = client.id;
            walletRequest.type = QStringLiteral("WITHDRAWAL");
            walletRequest.amount = fundingAmount(body);
            walletRequest.method = fundingMethod(body);
            // A withdrawal carries free-text payout details where a deposit carries a reference.
            // There is no duplicate search here; repeated requests are held back by the pending
            // sum below.
            walletRequest.details = body.requiredString(QStringLiteral("details"), 500).trimmed();
            if (!client.withdrawalAllowed)
                throw ApiError{422, QStringLiteral("Withdrawals are not enabled for this account")};
            const QJsonObject risk = BrokerContext::unwrap(ctx.engine->risk(client.id));
            // Falls back in steps: walletBalance, then balance, then 0. With neither figure
            // present nothing can be withdrawn, as the smallest accepted amount is 100.
            const double wallet =
                risk.value(QStringLiteral("walletBalance")).toDouble(risk.value(QStringLiteral("balance")).toDouble());
            // Without a free margin figure the wallet stands in for it, and the minimum below is
            // then the wallet itself.
            const double freeMargin = risk.value(QStringLiteral("freeMargin")).toDouble(wallet);
            // The smaller figure counts, so money tied up as margin cannot leave, and withdrawals
            // already waiting are taken off so that several requests cannot claim the same money.
            // With a wallet of 50000, a free margin of 32000 and 10000 pending, 22000 is left: a
            // request for 22000 passes and one for 25000 is refused.
            const double withdrawable = std::min(wallet, freeMargin) - ctx.payments.pendingWithdrawals(client.id);
            if (walletRequest.amount > withdrawable)
                throw ApiError{422,
                               QStringLiteral("Insufficient withdrawable balance: at most %1 can be withdrawn")
                                   .arg(std::max(0.0, withdrawable), 0, 'f', 2)};
            walletRequest.createdAt = QDateTime::currentDateTime();
            const WalletRequest &stored = ctx.payments.addRequest(walletRequest);
            const QJsonObject record = stored.toJson(client.username);
            journalRequest(ctx, request, QStringLiteral("WITHDRAWAL_REQUESTED"), stored);
            ctx.publish(QStringLiteral("/topic/admin/wallet"), record);
            ctx.publish(QStringLiteral("/topic/live-activity"),
                        PaymentDesk::activityOf(QStringLiteral("WITHDRAWAL_REQUESTED"), client, stored));
            return HttpResult::ok(record, QStringLiteral("Withdrawal request submitted"));
        });
}

// Reads pass the caller's id straight to the engine. Writes that name an order or position first
// check its owner, then let the engine act, and journal the outcome last; a call the engine
// refuses with an error therefore leaves no journal entry from here.
void TraderEndpoints::installTrading(RestRouter &router)
{
    BrokerContext &ctx = m_context;

    router.add(QStringLiteral("GET"), QStringLiteral("/trader/risk"), RouteAccess::clientOnly(),
               [&ctx](RequestContext &request) {
                   return HttpResult::ok(BrokerContext::unwrap(ctx.engine->risk(request.user().userId)));
               });

    router.add(
        QStringLiteral("GET"), QStringLiteral("/trader/positions/open"), RouteAccess::clientOnly(),
        [&ctx](RequestContext &request) { return HttpResult::ok(ctx.engine->openPositions(request.user().userId)); });

    router.add(QStringLiteral("GET"), QStringLiteral("/trader/orders"), RouteAccess::clientOnly(),
               [&ctx](RequestContext &request) {
                   const QJsonArray rows =
                       ctx.engine->orders(request.user().userId, request.dateQuery(QStringLiteral("startDate")),
                                          request.dateQuery(QStringLiteral("endDate")));
                   // This list is paged in every case, with page 0 and 100 rows unless the caller
                   // asks otherwise, unlike the history routes below, which leave that choice to
                   // listOrPage. Pages count from 0: page 2 with size 100 starts at the 201st row.
                   const int page = request.intQuery(QStringLiteral("page"), 0, 0, 1000000);
                   const int size = request.intQuery(QStringLiteral("size"), 100, 1, 10000);
                   return HttpResult::ok(pageOf(rows, page, size));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/trader/orders"), RouteAccess::clientOnly(),
               [&ctx](RequestContext &request) {
                   const JsonBody body = request.body();
                   TradingResult<OrderRequest> parsed = OrderRequest::fromJson(body.object());
                   if (!parsed.ok())
                       throw ApiError{parsed.httpStatus(), parsed.message()};
                   OrderRequest order = parsed.value();
                   // Set after parsing, so that it overrides any client id the body may have
                   // brought along.
                   order.clientId = request.user().userId;
                   const QJsonObject placed =
                       BrokerContext::unwrap(ctx.engine->placeOrder(order, ctx.actorOf(request.user())));
                   // Journalled before the rejection check, so rejected orders leave a trace too.
                   TradingJournal::placed(ctx, request, placed);
                   // A rejection is a regular outcome of placing an order and not an ApiError. The
                   // result keeps what HttpResult::ok set up, but its body is replaced by an
                   // envelope marked false, with the rejection reason as the message and the order
                   // as data. The trading client must look at that mark and not rely on the HTTP
                   // status.
                   if (placed.value(QStringLiteral("status")).toString() == QLatin1String("REJECTED")) {
                       HttpResult result = HttpResult::ok(placed);
                       result.body = HttpResult::envelope(
                           false,
                           placed.value(QStringLiteral("rejectionReason")).toString(QStringLiteral("Order Rejected")),
                           placed);
                       return result;
                   }
                   return HttpResult::ok(placed, QStringLiteral("Order placed"));
               });

    router.add(QStringLiteral("PUT"), QStringLiteral("/trader/orders/{id}"), RouteAccess::clientOnly(),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   // The id comes from the path and could belong to anyone, so its owner is
                   // resolved and checked before the body is even parsed.
                   ctx.requireOwnerReachable(request.user(), ctx.engine->orderOwner(id), QStringLiteral("Order"), id);
                   TradingResult<OrderChange> change = OrderChange::fromJson(request.body().object());
                   if (!change.ok())
                       throw ApiError{change.httpStatus(), change.message()};
                   const QJsonObject modified =
                       BrokerContext::unwrap(ctx.engine->modifyOrder(id, change.value(), ctx.actorOf(request.user())));
                   TradingJournal::order(ctx, request, QStringLiteral("ORDER_MODIFIED"), modified);
                   return HttpResult::ok(modified, QStringLiteral("Order modified"));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/trader/orders/{id}/cancel"), RouteAccess::clientOnly(),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   // The engine's cancelOrder gets an order id and an actor but no client id, so
                   // ownership has to be settled here first.
                   ctx.requireOwnerReachable(request.user(), ctx.engine->orderOwner(id), QStringLiteral("Order"), id);
                   const QJsonObject cancelled =
                       BrokerContext::unwrap(ctx.engine->cancelOrder(id, ctx.actorOf(request.user())));
                   TradingJournal::order(ctx, request, QStringLiteral("ORDER_CANCELLED"), cancelled);
                   return HttpResult::ok(cancelled, QStringLiteral("Order cancelled"));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/trader/positions/{id}/close"), RouteAccess::clientOnly(),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   ctx.requireOwnerReachable(request.user(), ctx.engine->positionOwner(id), QStringLiteral("Position"),
                                             id);
                   // The body may be left out altogether. The quantity then stays unset and is
                   // handed to the engine that way, which differs from sending 0: a quantity of 0
                   // or less is refused here.
                   const JsonBody body = request.optionalBody();
                   std::optional<double> quantity = body.optionalNumber(QStringLiteral("quantity"));
                   if (quantity && *quantity <= 0)
                       JsonBody::fail(QStringLiteral("quantity"), QStringLiteral("must be above 0"));
                   // The type is accepted in any letter case but not passed on, since
                   // closePosition has no parameter for it. Any other type is refused rather than
                   // silently closed at market.
                   const std::optional<QString> type = body.optionalString(QStringLiteral("type"), 16);
                   if (type && type->toUpper() != QLatin1String("MARKET"))
                       JsonBody::fail(QStringLiteral("type"), QStringLiteral("must be MARKET"));
                   const QJsonObject closing =
                       BrokerContext::unwrap(ctx.engine->closePosition(id, quantity, ctx.actorOf(request.user())));
                   TradingJournal::order(ctx, request, QStringLiteral("POSITION_CLOSED"), closing);
                   return HttpResult::ok(closing, QStringLiteral("Position closed"));
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/trader/history/trades"), RouteAccess::clientOnly(),
               [&ctx](RequestContext &request) {
                   // The engine returns the whole date range, and listOrPage then shapes the
                   // finished array, so paging shortens the answer but not the engine's work.
                   return HttpResult::ok(request.listOrPage(
                       ctx.engine->closedTrades(request.user().userId, request.dateQuery(QStringLiteral("startDate")),
                                                request.dateQuery(QStringLiteral("endDate")))));
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/trader/transactions"), RouteAccess::clientOnly(),
               [&ctx](RequestContext &request) {
                   // Transactions are the client's ledger entries; the date range and the list
                   // shaping work as for the trades above.
                   return HttpResult::ok(request.listOrPage(
                       ctx.engine->ledger(request.user().userId, request.dateQuery(QStringLiteral("startDate")),
                                          request.dateQuery(QStringLiteral("endDate")))));
               });
}

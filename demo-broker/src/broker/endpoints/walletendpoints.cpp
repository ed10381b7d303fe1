/*
 * Serves the staff side of deposit and withdrawal requests over REST. install binds four routes to
 * file-local functions: the two reads filter the payment desk's requests by type, pending status
 * and the caller's reach, while approve and reject look one up, change it in place and announce
 * the outcome. Refusals leave as a thrown ApiError carrying the HTTP status, so both handlers run
 * their checks before they change the request. In approve the ledger posting comes before the
 * status change, and the announcement comes last because it serializes the request as it then
 * stands.
 */
#include "broker/endpoints/walletendpoints.h"

#include "broker/brokercontext.h"
#include "common/brokertime.h"
#include "http/restrouter.h"
#include "trading/tradingengine.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace {

const QString kFinanceRead = QStringLiteral("FINANCE_READ");
const QString kFinanceManage = QStringLiteral("FINANCE_MANAGE");
constexpr int kMaxReason = 500;

// An id without an account gives an empty name instead of an error, so callers need no null check
// of their own.
QString usernameOf(const BrokerContext &ctx, qint64 clientId)
{
    const ClientAccount *client = ctx.accounts.clientById(clientId);
    return client ? client->username : QString();
}

/// The pending requests of one type within the caller's reach, oldest first.
QJsonArray pendingList(const BrokerContext &ctx, const Principal &user, const QString &type)
{
    QJsonArray rows;
    // No sort is needed as long as requests() hands out the stored order, because the desk appends
    // each request with a rising id.
    for (const WalletRequest &r : ctx.payments.requests()) {
        if (r.type == type && r.status == QLatin1String("PENDING") && ctx.accounts.canSeeClient(user, r.clientId))
            rows.append(r.toJson(usernameOf(ctx, r.clientId)));
    }
    return rows;
}

/// The request `id` if the caller reaches its client (404 otherwise, so that others' requests stay unknown).
WalletRequest &reachableRequest(BrokerContext &ctx, const Principal &user, qint64 id)
{
    WalletRequest *r = ctx.payments.request(id);
    if (!r || !ctx.accounts.canSeeClient(user, r->clientId))
        throw ApiError{404, QStringLiteral("Transaction %1 not found").arg(id)};
    // The reference points into the desk's own list, so writing to it changes the stored request.
    // It must not be held across addRequest, whose append may move the elements.
    return *r;
}

// Keeps a request from being decided twice: approving it again would post the same amount to the
// ledger a second time. The 409 names the status it already has.
void requirePending(const WalletRequest &r)
{
    if (r.status != QLatin1String("PENDING"))
        throw ApiError{409, QStringLiteral("Transaction %1 was already handled (%2)").arg(r.id).arg(r.status)};
}

// Keep the clientId key: LiveAccess::audienceFor narrows a live-activity message by it, and an
// event without it counts as meant for all staff who hold the code.
QJsonObject activity(const QString &type, const WalletRequest &r, const QString &clientName, const QString &actor,
                     const QString &description)
{
    return QJsonObject{{QStringLiteral("type"), type},
                       {QStringLiteral("timestamp"), BrokerTime::text(QDateTime::currentDateTimeUtc())},
                       {QStringLiteral("clientId"), double(r.clientId)},
                       {QStringLiteral("clientName"), clientName},
                       {QStringLiteral("actorName"), actor},
                       {QStringLiteral("amount"), r.amount},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("transactionId"), double(r.id)}};
}

/// Announces a decision: the queues, live activity, the client's own risk figures (the engine pushes them itself
/// when the approval moved the balance), the journal.
void announce(BrokerContext &ctx, const RequestContext &request, const WalletRequest &r, const QString &action,
              const QString &description, const QStringList &changes, bool balanceMoved)
{
    // The name, record and event are taken from r as it is now, so the caller must have set the
    // status and any adminComment beforehand.
    const QString clientName = usernameOf(ctx, r.clientId);
    const QJsonObject record = r.toJson(clientName);
    ctx.publish(QStringLiteral("/topic/admin/wallet"), record);
    ctx.publish(QStringLiteral("/topic/live-activity"),
                activity(action, r, clientName, request.user().username, description));
    // When the risk lookup fails only this push is dropped. The decision has already been made, so
    // it is still announced and journaled.
    const TradingResult<QJsonObject> risk = ctx.engine->risk(r.clientId);
    if (!balanceMoved && risk.ok())
        ctx.publish(QStringLiteral("/topic/user/%1/risk").arg(r.clientId), risk.value());

    AuditLog::Entry entry = BrokerContext::auditEntry(request, action, QStringLiteral("FINANCE"));
    entry.aboutClient(r.clientId);
    entry.entity(QStringLiteral("transaction"), r.id);
    entry.changes = changes;
    entry.reason = r.adminComment;
    ctx.audit.add(entry);
}

/// What the client can still take out: the wallet, limited by the free margin.
double coverable(BrokerContext &ctx, qint64 clientId)
{
    // walletBalance falls back to balance, and a missing freeMargin falls back to the wallet
    // figure and so sets no limit. A wallet of 500 with a free margin of 320 gives 320. A negative
    // free margin is passed on unclamped: at -50 every positive amount is refused.
    const QJsonObject risk = BrokerContext::unwrap(ctx.engine->risk(clientId));
    const double wallet =
        risk.value(QStringLiteral("walletBalance")).toDouble(risk.value(QStringLiteral("balance")).toDouble());
    return std::min(wallet, risk.value(QStringLiteral("freeMargin")).toDouble(wallet));
}

// Checks run from cheap to costly: the type parameter, reach, matching type, pending status, then
// cover. The type in the query must equal the stored one, so a caller who mixed up the two queues
// gets a 400 before any money moves.
HttpResult approve(BrokerContext &ctx, RequestContext &request)
{
    const qint64 id = request.idParam(QStringLiteral("id"));
    const QString type = request.request.queryValue(QStringLiteral("type")).trimmed().toUpper();
    if (type != QLatin1String("DEPOSIT") && type != QLatin1String("WITHDRAWAL"))
        throw ApiError{400, QStringLiteral("Query parameter 'type' must be DEPOSIT or WITHDRAWAL")};
    WalletRequest &r = reachableRequest(ctx, request.user(), id);
    if (r.type != type)
        throw ApiError{400, QStringLiteral("Transaction %1 is a %2 request, not a %3").arg(id).arg(r.type, type)};
    requirePending(r);
    const bool deposit = type == QLatin1String("DEPOSIT");
    // Cover is worked out at the moment of approval, since balance and margin may have moved after
    // the request was made. The 1e-9 absorbs floating-point rounding, so 100 against a cover of
    // 99.99999999999 still passes. Deposits skip the check.
    if (!deposit && r.amount > coverable(ctx, r.clientId) + 1e-9)
        throw ApiError{422, QStringLiteral("Insufficient balance: the client can no longer cover this withdrawal")};
    const QString description = deposit ? QStringLiteral("Deposit approved (ref %1)").arg(r.referenceId)
                                        : QStringLiteral("Withdrawal approved via %1").arg(r.method);
    // The amount goes in without a sign for both directions; type tells credit from debit. The
    // status is set only afterwards, so if unwrap does not return normally the request stays
    // PENDING and can be tried again.
    BrokerContext::unwrap(ctx.engine->postLedger(r.clientId, type, r.amount, description, request.user().username));
    r.status = QStringLiteral("APPROVED");
    const QString action = deposit ? QStringLiteral("DEPOSIT_APPROVED") : QStringLiteral("WITHDRAWAL_APPROVED");
    announce(ctx, request, r, action, description,
             {QStringLiteral("status: PENDING → APPROVED"),
              QStringLiteral("amount: %1 via %2").arg(r.amount, 0, 'f', 2).arg(r.method)},
             true);
    return HttpResult::ok(r.toJson(usernameOf(ctx, r.clientId)),
                          deposit ? QStringLiteral("Deposit approved and credited")
                                  : QStringLiteral("Withdrawal approved"));
}

// Turns a request down without touching the ledger. The reason is checked before the lookup, so an
// overlong one gives 400 even when the id does not exist.
HttpResult reject(BrokerContext &ctx, RequestContext &request)
{
    const qint64 id = request.idParam(QStringLiteral("id"));
    QString reason = request.request.queryValue(QStringLiteral("reason")).trimmed();
    // Measured after trimming, so surrounding blanks do not count and exactly 500 characters still
    // pass.
    if (reason.size() > kMaxReason)
        throw ApiError{400, QStringLiteral("Query parameter 'reason' is longer than %1 characters").arg(kMaxReason)};
    if (reason.isEmpty())
        reason = QStringLiteral("Rejected");
    WalletRequest &r = reachableRequest(ctx, request.user(), id);
    requirePending(r);
    r.status = QStringLiteral("REJECTED");
    // Must be set before announce, which copies adminComment into the journal entry as its reason.
    r.adminComment = reason;
    const bool deposit = r.type == QLatin1String("DEPOSIT");
    const QString action = deposit ? QStringLiteral("DEPOSIT_REJECTED") : QStringLiteral("WITHDRAWAL_REJECTED");
    announce(ctx, request, r, action,
             (deposit ? QStringLiteral("Deposit rejected: %1") : QStringLiteral("Withdrawal rejected: %1")).arg(reason),
             {QStringLiteral("status: PENDING → REJECTED")}, false);
    return HttpResult::ok(r.toJson(usernameOf(ctx, r.clientId)),
                          deposit ? QStringLiteral("Deposit rejected") : QStringLiteral("Withdrawal rejected"));
}

} // namespace

namespace WalletEndpoints {

// Seeing the queues takes FINANCE_READ, deciding takes FINANCE_MANAGE. The handlers keep ctx by
// reference, so the context has to live as long as the router may call them.
void install(RestRouter &router, BrokerContext &ctx)
{
    router.add(QStringLiteral("GET"), QStringLiteral("/wallet/withdrawals/pending"), RouteAccess::staff({kFinanceRead}),
               [&ctx](RequestContext &request) {
                   return HttpResult::ok(pendingList(ctx, request.user(), QStringLiteral("WITHDRAWAL")));
               });
    router.add(QStringLiteral("GET"), QStringLiteral("/wallet/deposits/pending"), RouteAccess::staff({kFinanceRead}),
               [&ctx](RequestContext &request) {
                   return HttpResult::ok(pendingList(ctx, request.user(), QStringLiteral("DEPOSIT")));
               });
    router.add(QStringLiteral("POST"), QStringLiteral("/wallet/transactions/{id}/approve"),
               RouteAccess::staff({kFinanceManage}), [&ctx](RequestContext &request) { return approve(ctx, request); });
    router.add(QStringLiteral("POST"), QStringLiteral("/wallet/transactions/{id}/reject"),
               RouteAccess::staff({kFinanceManage}), [&ctx](RequestContext &request) { return reject(ctx, request); });
}

} // namespace WalletEndpoints

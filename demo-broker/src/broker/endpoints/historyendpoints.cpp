/*
 * Lets staff correct or delete past orders, trades and transactions, and read the audit log. Both
 * changing routes turn the kind in the path into a HistoryKind, check through reachableOwner()
 * that the user may touch the record, validate the body and then leave the change to the trading
 * engine. take() turns an engine refusal into an ApiError, so audit entries are written only for
 * changes that were made. Both routes demand a reason, which is stored with each entry.
 */
#include "broker/endpoints/historyendpoints.h"

#include "broker/brokercontext.h"
#include "common/brokertime.h"
#include "http/restrouter.h"
#include "trading/tradingengine.h"

#include <QJsonArray>

#include <cmath>

namespace {

constexpr double kMaxQuantity = 1e10; // units, or a ledger entry's amount in rupees
constexpr double kMaxPrice = 1e9;
constexpr int kMaxIds = 1000;

// The match is exact, so "Order" is refused. An unknown kind gives 404 because it is part of the
// path, and left(40) keeps a long one from filling the message.
HistoryKind kindOf(const QString &text)
{
    if (text == QLatin1String("order"))
        return HistoryKind::Order;
    if (text == QLatin1String("trade"))
        return HistoryKind::Trade;
    if (text == QLatin1String("transaction"))
        return HistoryKind::Transaction;
    throw ApiError{404,
                   QStringLiteral("Unknown history kind '%1': use order, trade or transaction").arg(text.left(40))};
}

std::optional<double> boundedNumber(const JsonBody &body, const QString &key, double limit)
{
    const std::optional<double> value = body.optionalNumber(key);
    // The limit holds for both signs: with 1e9, the value -1e9 passes and -1.5e9 fails. An absent
    // value is passed on as absent.
    if (value && std::abs(*value) > limit)
        JsonBody::fail(key, QStringLiteral("is too large"));
    return value;
}

QString requiredReason(const JsonBody &body)
{
    const std::optional<QString> reason = body.optionalString(QStringLiteral("reason"), 500);
    // A reason made of blanks counts as missing.
    if (!reason || reason->trimmed().isEmpty())
        JsonBody::fail(QStringLiteral("reason"), QStringLiteral("is required: say why the history is changed"));
    return reason->trimmed();
}

QList<qint64> idList(const JsonBody &body)
{
    const QJsonValue value = body.object().value(QStringLiteral("ids"));
    // A missing key yields an undefined value, which is no array either and gets the same message.
    if (!value.isArray())
        JsonBody::fail(QStringLiteral("ids"), QStringLiteral("must be a list of record ids"));
    const QJsonArray array = value.toArray();
    if (array.isEmpty())
        JsonBody::fail(QStringLiteral("ids"), QStringLiteral("must list at least one record"));
    if (array.size() > kMaxIds)
        JsonBody::fail(QStringLiteral("ids"), QStringLiteral("has more than %1 entries").arg(kMaxIds));
    QList<qint64> ids;
    for (const QJsonValue &entry : array) {
        // Anything but a number reads as -1 and is refused, as is 3.5. The cap of 9e15 lies just
        // below 2^53, beyond which a double can no longer hold each whole number, so the cast is
        // exact.
        const double number = entry.toDouble(-1);
        if (!entry.isDouble() || number != std::floor(number) || number < 1 || number > 9e15)
            JsonBody::fail(QStringLiteral("ids"), QStringLiteral("must hold positive whole numbers only"));
        ids.append(qint64(number));
    }
    return ids;
}

// Unwraps an engine result: the value is moved out, or the engine's status and message are thrown.
// The parameter is the function's own object, so moving from it takes nothing from the caller.
template <typename T>
T take(TradingResult<T> result)
{
    if (!result.ok())
        throw ApiError{result.httpStatus(), result.message()};
    return std::move(result.value());
}

AuditLog::Entry auditEntry(const RequestContext &request, const QString &action, const QString &kind,
                           const HistoryChange &change, const QString &reason)
{
    // The qualified name is needed to reach the context's function instead of this one. The fields
    // below add the affected client, the record and the engine's list of changes.
    AuditLog::Entry entry = BrokerContext::auditEntry(request, action, QStringLiteral("HISTORY"));
    entry.clientId = change.clientId;
    entry.entityType = kind;
    entry.entityId = change.id;
    entry.changes = change.changes;
    entry.reason = reason;
    return entry;
}

} // namespace

void HistoryEndpoints::install(RestRouter &router)
{
    installCorrections(router);
    installAudit(router);
}

// Used for its check, as both callers ignore the returned id. The owner is dereferenced without a
// test, so requireOwnerReachable() must throw when there is none.
qint64 HistoryEndpoints::reachableOwner(const RequestContext &request, HistoryKind kind, qint64 id) const
{
    const std::optional<qint64> owner = m_context.engine->historyOwner(kind, id);
    m_context.requireOwnerReachable(request.user(), owner, historyKindName(kind), id);
    return *owner;
}

// A field the body leaves out stays unset in the result, so a correction carries only what was
// sent.
HistoryCorrection HistoryEndpoints::readCorrection(const JsonBody &body)
{
    HistoryCorrection change;
    change.quantity = boundedNumber(body, QStringLiteral("quantity"), kMaxQuantity);
    change.price = boundedNumber(body, QStringLiteral("price"), kMaxPrice);
    change.exitPrice = boundedNumber(body, QStringLiteral("exitPrice"), kMaxPrice);
    change.side = body.optionalString(QStringLiteral("side"), 32);
    // A blank side is treated as not given.
    if (change.side && change.side->trimmed().isEmpty())
        change.side.reset();
    // brokerage: a number sets it, null asks for the policy's figure, absence keeps it
    if (body.object().contains(QStringLiteral("brokerage"))) {
        change.brokerage = boundedNumber(body, QStringLiteral("brokerage"), kMaxPrice);
        // Tests for presence and not for zero: 0 sets the brokerage to 0, while null leaves the
        // optional empty and so asks for a new calculation.
        change.recomputeBrokerage = !change.brokerage;
    }
    change.description = body.optionalString(QStringLiteral("description"), 500);
    if (const std::optional<QString> text = body.optionalString(QStringLiteral("createdAt"), 40)) {
        change.createdAt = BrokerTime::fromText(*text);
        // Text that cannot be read as a date is an error, so a mistyped time is not silently
        // dropped while the other fields are changed.
        if (!change.createdAt.isValid())
            JsonBody::fail(QStringLiteral("createdAt"),
                           QStringLiteral("must be a local date-time like 2026-12-16T10:15:30.250"));
    }
    return change;
}

// The handlers capture this object as well as the context, so both must outlive them.
void HistoryEndpoints::installCorrections(RestRouter &router)
{
    BrokerContext &ctx = m_context;

    router.add(QStringLiteral("POST"), QStringLiteral("/dealer/history/{kind}/{id}/update"),
               RouteAccess::staff({QStringLiteral("HISTORY_UPDATE")}), [this, &ctx](RequestContext &request) {
                   const QString kindText = request.param(QStringLiteral("kind"));
                   const HistoryKind kind = kindOf(kindText);
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   // Called before the body is read, so a record out of reach is refused whatever
                   // the body holds.
                   reachableOwner(request, kind, id);
                   const JsonBody body = request.body();
                   const HistoryCorrection correction = readCorrection(body);
                   const QString reason = requiredReason(body);
                   // Runs after the correction and the reason have both been accepted, so a faulty
                   // body changes nothing.
                   const HistoryChange change = take(ctx.engine->correctHistory(kind, id, correction));
                   ctx.audit.add(auditEntry(request, QStringLiteral("HISTORY_UPDATE"), kindText, change, reason));
                   return HttpResult::ok(change.record,
                                         QStringLiteral("%1 %2 updated").arg(historyKindName(kind)).arg(id));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/dealer/history/{kind}/bulk-delete"),
               RouteAccess::staff({QStringLiteral("HISTORY_DELETE")}), [this, &ctx](RequestContext &request) {
                   const QString kindText = request.param(QStringLiteral("kind"));
                   const HistoryKind kind = kindOf(kindText);
                   const JsonBody body = request.body();
                   const QList<qint64> ids = idList(body);
                   const QString reason = requiredReason(body);
                   // The whole list is checked before the engine is called: if the third of five
                   // ids is out of reach, the request ends and none of the five is deleted.
                   for (qint64 id : ids)
                       reachableOwner(request, kind, id);
                   const QList<HistoryChange> removed = take(ctx.engine->deleteHistory(kind, ids));
                   QJsonArray deleted;
                   // Each deleted record gets its own audit entry with the shared reason. The ids
                   // in the answer are those the engine reports, not those requested.
                   for (const HistoryChange &change : removed) {
                       ctx.audit.add(auditEntry(request, QStringLiteral("HISTORY_DELETE"), kindText, change, reason));
                       deleted.append(change.id);
                   }
                   return HttpResult::ok(QJsonObject{{QStringLiteral("count"), removed.size()},
                                                     {QStringLiteral("deleted"), removed.size()},
                                                     {QStringLiteral("ids"), deleted}},
                                         QStringLiteral("%1 record(s) deleted").arg(removed.size()));
               });
}

void HistoryEndpoints::installAudit(RestRouter &router)
{
    BrokerContext &ctx = m_context;
    router.add(QStringLiteral("GET"), QStringLiteral("/audit/logs"), RouteAccess::staff({QStringLiteral("AUDIT_READ")}),
               [&ctx](RequestContext &request) {
                   const Principal &user = request.user();
                   // Entries are filtered by what the user may see before listOrPage() cuts pages,
                   // so pages are made of visible rows only.
                   const QJsonArray rows = ctx.audit.toJson(
                       [&ctx, &user](const AuditLog::Entry &entry) { return ctx.auditVisibleTo(user, entry); });
                   return HttpResult::ok(request.listOrPage(rows));
               });
}

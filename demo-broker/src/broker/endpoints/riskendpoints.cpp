/*
 * Serves the risk desk from the trading engine: one route lists positions at risk, the other
 * closes a single one. The engine calls name no caller's reach, so each handler compares the
 * owning client with the caller before a row is shown or a position touched. A force close runs in
 * a fixed order: find the owner, check reach, copy the open position, close it, then journal that
 * copy together with the resulting order.
 */
#include "broker/endpoints/riskendpoints.h"

#include "broker/brokercontext.h"
#include "http/restrouter.h"
#include "trading/tradingengine.h"

#include <QJsonArray>

namespace {

const QString kRiskRead = QStringLiteral("RISK_READ");
const QString kRiskManage = QStringLiteral("RISK_MANAGE");

/// What the force close changed, for the journal: "field: old → new" lines.
QStringList closeChanges(const QJsonObject &position, const QJsonObject &order)
{
    // Up to 12 significant digits without padding zeros: 75.0 becomes 75 and 1234.5 stays 1234.5.
    // A missing field reads as 0.
    const auto number = [](const QJsonValue &v) { return QString::number(v.toDouble(), 'g', 12); };
    return {
        QStringLiteral("status: OPEN → CLOSED"),
        QStringLiteral("netQuantity: %1 → 0").arg(number(position.value(QStringLiteral("netQuantity")))),
        QStringLiteral("exitPrice: %1").arg(number(order.value(QStringLiteral("averagePrice")))),
        QStringLiteral("pnl: %1").arg(number(position.value(QStringLiteral("pnl")))),
    };
}

/// The open position `id` of the client, as the engine lists it; empty when it is not open.
QJsonObject openPosition(const BrokerContext &ctx, qint64 clientId, qint64 id)
{
    // Searches only open positions, so it has to run before the close; afterwards the row would no
    // longer be found.
    for (const QJsonValue &row : ctx.engine->openPositions(clientId)) {
        if (row.toObject().value(QStringLiteral("id")).toInteger() == id)
            return row.toObject();
    }
    return {};
}

} // namespace

namespace RiskEndpoints {

void install(RestRouter &router, BrokerContext &ctx)
{
    router.add(QStringLiteral("GET"), QStringLiteral("/risk/high-risk"), RouteAccess::staff({kRiskRead}),
               [&ctx](RequestContext &request) {
                   QJsonArray rows;
                   for (const QJsonValue &row : ctx.engine->highRiskPositions()) {
                       const qint64 clientId = row.toObject().value(QStringLiteral("clientId")).toInteger();
                       // highRiskPositions() takes no caller, so rows outside the caller's
                       // hierarchy are dropped here.
                       if (ctx.accounts.canSeeClient(request.user(), clientId))
                           rows.append(row);
                   }
                   return HttpResult::ok(rows);
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/risk/force-close/{id}"), RouteAccess::staff({kRiskManage}),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   const std::optional<qint64> owner = ctx.engine->positionOwner(id);
                   // Must come before the lines below, which dereference `owner` and act on the
                   // position.
                   ctx.requireOwnerReachable(request.user(), owner, QStringLiteral("Position"), id);
                   const QJsonObject before = openPosition(ctx, *owner, id);
                   // The journal entry is built after this call, so a close that throws leaves no
                   // entry behind.
                   const QJsonObject order =
                       BrokerContext::unwrap(ctx.engine->forceClosePosition(id, ctx.actorOf(request.user())));

                   AuditLog::Entry entry;
                   entry.userId = request.user().username;
                   entry.action = QStringLiteral("FORCE_CLOSE");
                   entry.module = QStringLiteral("RISK");
                   entry.ipAddress = request.request.remoteAddress;
                   entry.clientId = *owner;
                   entry.entityType = QStringLiteral("position");
                   entry.entityId = id;
                   // Quantity and pnl come from the copy taken before the close, the exit price
                   // from the order.
                   entry.changes = closeChanges(before, order);
                   entry.reason = QStringLiteral("Force close from the risk monitor");
                   ctx.audit.add(entry);
                   return HttpResult::ok(order, QStringLiteral("Position force closed"));
               });
}

} // namespace RiskEndpoints

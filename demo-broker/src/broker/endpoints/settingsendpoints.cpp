/*
 * Lets staff change settings, halt trading, close MIS positions and manage notifications over
 * REST. install first sets the engine's halt from the stored settings, then registers the routes;
 * the handlers hold the BrokerContext by reference, so it must outlive the router. A handler
 * refuses bad input by throwing ApiError, and journal is called only after the work is done, so a
 * request refused that way writes no audit entry here. The one piece of state kept in this code is
 * the square-off log, an in-memory array shared by the handler that adds runs and the one that
 * lists them.
 */
#include "broker/endpoints/settingsendpoints.h"

#include "broker/brokercontext.h"
#include "common/brokertime.h"
#include "http/restrouter.h"
#include "market/marketsimulator.h"
#include "trading/tradingengine.h"

#include <QDateTime>
#include <QJsonArray>

#include <memory>

namespace {

// Guards the two GET routes, the square-off log and the full notification list; the POST, PUT and
// DELETE routes ask for SETTINGS_MANAGE instead.
const QString kSettingsRead = QStringLiteral("SETTINGS_READ");
const QString kSettingsManage = QStringLiteral("SETTINGS_MANAGE");
const QString kTradingKey = QStringLiteral("global_trading_enabled");
// Length limit handed to requiredString for a notification's content.
constexpr int kContentMax = 500;

// Square-off runs and new notifications both take their time stamp from here, so the two share one
// text format.
QString nowText()
{
    return BrokerTime::text(QDateTime::currentDateTimeUtc());
}

/// The exchanges a square-off scope covers; empty for an unknown scope.
QStringList scopeExchanges(const QString &scope)
{
    // Scopes match in lower case only, so "NSE" in the path counts as unknown. The nse scope
    // reaches past NSE itself to NFO, BSE and BFO.
    if (scope == QLatin1String("nse"))
        return {QStringLiteral("NSE"), QStringLiteral("NFO"), QStringLiteral("BSE"), QStringLiteral("BFO")};
    if (scope == QLatin1String("mcx"))
        return {QStringLiteral("MCX")};
    // The star is a marker, not an exchange: squareOff looks for it and then skips the exchange
    // test, so positions on exchanges not named here are closed too.
    if (scope == QLatin1String("all"))
        return {QStringLiteral("*")};
    return {};
}

/// Closes every open MIS position of the scope at the market; answers the run as the log keeps it.
QJsonObject squareOff(BrokerContext &ctx, const RequestContext &request, const QString &scope)
{
    const QStringList exchanges = scopeExchanges(scope);
    int closed = 0;
    int failed = 0;
    for (const QJsonValue &value : ctx.engine->allOpenPositions()) {
        const QJsonObject position = value.toObject();
        // compare answers 0 for a match, so a non-zero result means another product type and skips
        // the position. Case is ignored: "mis" counts as MIS.
        if (position.value(QStringLiteral("productType")).toString().compare(QLatin1String("MIS"), Qt::CaseInsensitive))
            continue;
        // Upper case is needed because the scope lists are in upper case and contains compares
        // exactly.
        const QString exchange = position.value(QStringLiteral("exchange")).toString().toUpper();
        if (!exchanges.contains(QStringLiteral("*")) && !exchanges.contains(exchange))
            continue;
        // A failed close is counted and the loop goes on, so one position that cannot be closed
        // does not keep the others open. The staff member who sent the request is passed as the
        // actor.
        const auto result = ctx.engine->forceClosePosition(position.value(QStringLiteral("id")).toInteger(),
                                                           ctx.actorOf(request.user()));
        result.ok() ? ++closed : ++failed;
    }
    // Stays NO_POSITIONS when nothing in the scope was tried. Otherwise 4 closed and 0 failed give
    // SUCCESS, 0 closed and 2 failed give FAILED, 3 closed and 1 failed give PARTIAL.
    QString status = QStringLiteral("NO_POSITIONS");
    if (closed + failed > 0)
        status = failed == 0 ? QStringLiteral("SUCCESS")
            : closed == 0    ? QStringLiteral("FAILED")
                             : QStringLiteral("PARTIAL");
    // The square-off handler reads successCount and failCount back by these names for its audit
    // line; a renamed key would show up there as 0.
    return {{QStringLiteral("exchange"), scope.toUpper()},
            {QStringLiteral("status"), status},
            {QStringLiteral("createdAt"), nowText()},
            {QStringLiteral("successCount"), closed},
            {QStringLiteral("failCount"), failed}};
}

/// The `content` of a notification body: text with something besides blanks (400 otherwise).
QString notificationContent(const JsonBody &body)
{
    const QString content = body.requiredString(QStringLiteral("content"), kContentMax);
    // Trimming serves the test only; the text is returned with its outer blanks as requiredString
    // delivered it.
    if (content.trimmed().isEmpty())
        throw ApiError{400, QStringLiteral("content must not be blank")};
    return content;
}

// The fallback is 0 for a new notification and the present priority for an edit, so an edit that
// leaves the field out keeps the old value.
int notificationPriority(const JsonBody &body, int fallback)
{
    const std::optional<double> priority = body.optionalNumber(QStringLiteral("priority"));
    if (!priority)
        return fallback;
    // The cast drops the fraction, so a difference reveals one: 2.5 becomes 2 and is refused, 7
    // stays 7 and passes. Both bounds are allowed.
    if (*priority != qint64(*priority) || *priority < -1000 || *priority > 1000)
        throw ApiError{400, QStringLiteral("priority must be a whole number between -1000 and 1000")};
    return int(*priority);
}

// Adds one audit entry under the SETTINGS module. Callers pass entityId 0 where no single record
// is concerned, as for a settings update or a square-off, and the notification's own id otherwise.
void journal(BrokerContext &ctx, const RequestContext &request, const QString &action, const QString &entityType,
             qint64 entityId, const QStringList &changes)
{
    AuditLog::Entry entry = BrokerContext::auditEntry(request, action, QStringLiteral("SETTINGS"));
    entry.entityType = entityType;
    entry.entityId = entityId;
    entry.changes = changes;
    ctx.audit.add(entry);
}

void installSettings(RestRouter &router, BrokerContext &ctx)
{
    router.add(QStringLiteral("POST"), QStringLiteral("/settings"), RouteAccess::staff({kSettingsManage}),
               [&ctx](RequestContext &request) {
                   const QJsonObject keys = request.body().object();
                   if (keys.isEmpty())
                       throw ApiError{400, QStringLiteral("No settings given")};
                   QStringList changes;
                   // The whole body is checked and compared before updateSettings runs: one bad
                   // key leaves the map as it was, and the old values are still there for the
                   // audit lines.
                   for (auto it = keys.begin(); it != keys.end(); ++it) {
                       // JSON numbers and booleans are refused, so a switch must be sent as the
                       // text "true", not as true. Keys may have up to 64 characters.
                       if (!it.value().isString() || it.key().trimmed().isEmpty() || it.key().size() > 64)
                           throw ApiError{400, QStringLiteral("Setting %1 must be a text value").arg(it.key())};
                       const QString old = ctx.notices.settings().value(it.key()).toString();
                       // Keys whose value stays the same get no line, yet the update is journalled
                       // even if the list ends up empty. One arg call with three texts fills them
                       // in a single pass, so a "%2" inside a value stays as typed.
                       if (old != it.value().toString())
                           changes.append(QStringLiteral("%1: %2 → %3").arg(it.key(), old, it.value().toString()));
                   }
                   ctx.notices.updateSettings(keys);
                   journal(ctx, request, QStringLiteral("SETTINGS_UPDATE"), QStringLiteral("settings"), 0, changes);
                   return HttpResult::ok(ctx.notices.settings(), QStringLiteral("Settings updated"));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/risk/kill-switch"), RouteAccess::staff({kSettingsManage}),
               [&ctx](RequestContext &request) {
                   const QString action = request.request.queryValue(QStringLiteral("action"));
                   // The match is exact: "disable" or a missing action is refused rather than
                   // taken for one of the two.
                   if (action != QLatin1String("DISABLE") && action != QLatin1String("ENABLE"))
                       throw ApiError{400, QStringLiteral("action must be DISABLE or ENABLE")};
                   // The action speaks of trading, the flag of the halt, so they run opposite
                   // ways: DISABLE gives halt = true, and the answer carries false, meaning
                   // trading is off.
                   const bool halt = action == QLatin1String("DISABLE");
                   ctx.engine->setTradingHalted(halt);
                   journal(
                       ctx, request, QStringLiteral("KILL_SWITCH"), QStringLiteral("settings"), 0,
                       {QStringLiteral("trading: %1").arg(halt ? QStringLiteral("HALTED") : QStringLiteral("LIVE"))});
                   return HttpResult::ok(QJsonValue(!halt),
                                         halt ? QStringLiteral("Trading halted") : QStringLiteral("Trading resumed"));
               });
}

void installRiskControls(RestRouter &router, BrokerContext &ctx)
{
    // Shared ownership is needed because this function returns before a handler runs. Both lambdas
    // hold a copy of the pointer and so see the same array, which starts empty whenever the routes
    // are installed.
    auto log = std::make_shared<QJsonArray>(); // newest run first
    router.add(QStringLiteral("POST"), QStringLiteral("/risk/square-off/{scope}"),
               RouteAccess::staff({kSettingsManage}), [&ctx, log](RequestContext &request) {
                   const QString scope = request.param(QStringLiteral("scope"));
                   // Without this check an unknown scope would match no position and be logged as
                   // a NO_POSITIONS run.
                   if (scopeExchanges(scope).isEmpty())
                       throw ApiError{400, QStringLiteral("scope must be nse, mcx or all")};
                   // A run with failed closes is still logged, journalled and answered with ok;
                   // callers learn of the failures from status and failCount.
                   const QJsonObject run = squareOff(ctx, request, scope);
                   log->prepend(run);
                   journal(ctx, request, QStringLiteral("SQUARE_OFF"), QStringLiteral("square-off"), 0,
                           {QStringLiteral("%1: %2 closed, %3 failed")
                                .arg(scope.toUpper())
                                .arg(run.value(QStringLiteral("successCount")).toInt())
                                .arg(run.value(QStringLiteral("failCount")).toInt())});
                   return HttpResult::ok(run, QStringLiteral("Square-off done"));
               });
    router.add(QStringLiteral("GET"), QStringLiteral("/risk/square-off/logs"), RouteAccess::staff({kSettingsRead}),
               [log](RequestContext &) { return HttpResult::ok(*log); });

    router.add(QStringLiteral("POST"), QStringLiteral("/market/snapshot/trigger"),
               RouteAccess::staff({kSettingsManage}), [&ctx](RequestContext &request) {
                   // Trimmed and put in upper case before the lookup, so " nse" is looked up as
                   // NSE. ALL is accepted beside the codes the market lists.
                   const QString code = request.request.queryValue(QStringLiteral("exchange")).trimmed().toUpper();
                   if (code != QLatin1String("ALL") && !ctx.market->exchanges().contains(code))
                       throw ApiError{400, QStringLiteral("Unknown exchange")};
                   // Only the total is used; the rows that search finds are not read.
                   const int symbols = ctx.market->search(QString(), code, 0, 1).totalElements;
                   journal(ctx, request, QStringLiteral("MARKET_SNAPSHOT"), QStringLiteral("snapshot"), 0,
                           {QStringLiteral("%1: %2 symbols").arg(code).arg(symbols)});
                   return HttpResult::ok(symbols, QStringLiteral("Snapshot saved"));
               });
}

void installNotifications(RestRouter &router, BrokerContext &ctx)
{
    // Base path of the four notification routes; PUT and DELETE append the id to it.
    const QString admin = QStringLiteral("/public/notifications/admin");
    router.add(QStringLiteral("GET"), admin, RouteAccess::staff({kSettingsRead}),
               [&ctx](RequestContext &) { return HttpResult::ok(ctx.notices.allNotifications()); });

    router.add(QStringLiteral("POST"), admin, RouteAccess::staff({kSettingsManage}), [&ctx](RequestContext &request) {
        const JsonBody body = request.body();
        // Content and priority are both checked before addNotification, so a bad priority leaves
        // no half-made notification.
        const QString content = notificationContent(body);
        const int priority = notificationPriority(body, 0);
        const QJsonObject created = ctx.notices.addNotification(content, priority, nowText());
        // The id is known only once the notification exists, so the audit entry takes it from the
        // created object.
        const qint64 id = created.value(QStringLiteral("id")).toInteger();
        journal(ctx, request, QStringLiteral("NOTIFICATION_CREATE"), QStringLiteral("notification"), id,
                {QStringLiteral("content: %1").arg(content)});
        return HttpResult::ok(created, QStringLiteral("Notification created"));
    });

    router.add(
        QStringLiteral("PUT"), admin + QStringLiteral("/{id}"), RouteAccess::staff({kSettingsManage}),
        [&ctx](RequestContext &request) {
            const qint64 id = request.idParam(QStringLiteral("id"));
            // Stays empty if no notification has this id, which gives the 404 below. A found one
            // supplies the defaults for priority and active.
            QJsonObject current;
            for (const QJsonValue &n : ctx.notices.allNotifications()) {
                if (n.toObject().value(QStringLiteral("id")).toInteger() == id)
                    current = n.toObject();
            }
            if (current.isEmpty())
                throw ApiError{404, QStringLiteral("Notification not found")};
            const JsonBody body = request.body();
            // Content has no fallback: an edit that only switches active must send the text again.
            const QString content = notificationContent(body);
            const int priority = notificationPriority(body, current.value(QStringLiteral("priority")).toInt());
            const bool active = body.boolOr(QStringLiteral("active"), current.value(QStringLiteral("active")).toBool());
            const QJsonObject updated = ctx.notices.updateNotification(id, content, priority, active);
            journal(ctx, request, QStringLiteral("NOTIFICATION_UPDATE"), QStringLiteral("notification"), id,
                    {QStringLiteral("active: %1").arg(active ? QStringLiteral("true") : QStringLiteral("false"))});
            return HttpResult::ok(updated, QStringLiteral("Notification updated"));
        });

    router.add(QStringLiteral("DELETE"), admin + QStringLiteral("/{id}"), RouteAccess::staff({kSettingsManage}),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   // The removal itself tells whether the id existed, so no lookup comes first; on
                   // false the request ends in 404 without an audit entry.
                   if (!ctx.notices.removeNotification(id))
                       throw ApiError{404, QStringLiteral("Notification not found")};
                   journal(ctx, request, QStringLiteral("NOTIFICATION_DELETE"), QStringLiteral("notification"), id,
                           {QStringLiteral("deleted")});
                   return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Notification deleted"));
               });
}

} // namespace

namespace SettingsEndpoints {

void install(RestRouter &router, BrokerContext &ctx)
{
    // Only the exact text "false" halts the engine; a missing key or another text, such as "no",
    // leaves trading live.
    ctx.engine->setTradingHalted(ctx.notices.settings().value(kTradingKey).toString() == QLatin1String("false"));
    installSettings(router, ctx);
    installRiskControls(router, ctx);
    installNotifications(router, ctx);
}

} // namespace SettingsEndpoints

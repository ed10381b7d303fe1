/*
 * Serves the release records under /app-updates from one list held in memory. install() fills the
 * list from the seed and gives each handler the same shared pointer, so a change made by one
 * request shows in the next listing. A POST body goes through recordFrom(), which checks it before
 * anything is stored, while toggle and delete look the record up by id first and answer 404 when
 * there is none. Each change ends in journal(), which hands the states before and after it to the
 * audit log.
 */
#include "broker/endpoints/appupdateendpoints.h"

#include "broker/brokercontext.h"
#include "common/brokertime.h"
#include "http/restrouter.h"

#include <QDateTime>
#include <QUrl>

#include <cmath>
#include <limits>
#include <memory>

namespace {

const QStringList kReaders{QStringLiteral("APP_UPDATE_READ")};
const QStringList kManagers{QStringLiteral("APP_UPDATE_MANAGE")};
constexpr int kVersionLength = 32;
constexpr int kUrlLength = 2048;
constexpr int kMessageLength = 4000;

/// The registry, newest record first.
struct Registry
{
    // GET sends the list in this order, so seed records are appended as given and a new release is
    // prepended.
    QList<QJsonObject> records;
    // Stays above the ids in the list and is never lowered, so a deleted record's id is not handed
    // out again.
    qint64 nextId = 1;

    // Scans the list and returns null when no record matches. The pointer leads into the list, so
    // it must not be kept across an insert or a removal.
    QJsonObject *find(qint64 id)
    {
        for (QJsonObject &r : records) {
            if (r.value(QStringLiteral("id")).toInteger() == id)
                return &r;
        }
        return nullptr;
    }
    // Throws the 404 itself, so handlers use the reference without a null check. An edit through
    // it changes the stored record directly.
    QJsonObject &stored(qint64 id)
    {
        QJsonObject *r = find(id);
        if (!r)
            throw ApiError{404, QStringLiteral("Release record %1 not found").arg(id)};
        return *r;
    }
};

/// A build number: a whole number from 0 within the int range, as a number or digit text.
int codeOf(const JsonBody &body, const QString &key)
{
    const double v = body.requiredNumber(key);
    // Tested on the double, before the cast could cut off a fraction or overflow. 12.5 fails
    // because its floor is 12; 2147483647 passes and 2147483648 fails.
    if (v != std::floor(v) || v < 0 || v > std::numeric_limits<int>::max())
        JsonBody::fail(key, QStringLiteral("must be a whole number of 0 or more"));
    return int(v);
}

QString versionOf(const JsonBody &body, const QString &key)
{
    return body.requiredString(key, kVersionLength).trimmed();
}

/// The record a POST body describes, checked completely before anything is stored.
QJsonObject recordFrom(const JsonBody &body)
{
    const QString latest = versionOf(body, QStringLiteral("latestVersion"));
    const int latestCode = codeOf(body, QStringLiteral("latestVersionCode"));
    const QString minimum = versionOf(body, QStringLiteral("minVersion"));
    const int minimumCode = codeOf(body, QStringLiteral("minVersionCode"));
    // Equal codes are allowed: 120 and 120 pass, while a minimum of 121 against a latest of 120
    // fails.
    if (minimumCode > latestCode)
        JsonBody::fail(QStringLiteral("minVersionCode"), QStringLiteral("must not be above latestVersionCode"));
    const QString address = body.requiredString(QStringLiteral("storeUrl"), kUrlLength).trimmed();
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A valid QUrl may still lack a scheme or host: "updates/setup.exe" parses as a relative
    // address, so both are tested separately.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        JsonBody::fail(QStringLiteral("storeUrl"), QStringLiteral("must be an http or https address"));
    // Only these fields are taken over, so a body cannot set id or createdAt; the POST handler
    // adds those. Without a flag in the body, a release is active and not forced.
    return QJsonObject{
        {QStringLiteral("latestVersion"), latest},
        {QStringLiteral("latestVersionCode"), latestCode},
        {QStringLiteral("minVersion"), minimum},
        {QStringLiteral("minVersionCode"), minimumCode},
        {QStringLiteral("storeUrl"), address},
        {QStringLiteral("updateMessage"),
         body.optionalString(QStringLiteral("updateMessage"), kMessageLength).value_or(QString())},
        {QStringLiteral("forceUpdate"), body.boolOr(QStringLiteral("forceUpdate"), false)},
        {QStringLiteral("active"), body.boolOr(QStringLiteral("active"), true)},
    };
}

// An empty object stands for the missing side: POST passes {} as before, DELETE passes {} as
// after.
void journal(BrokerContext &ctx, const RequestContext &request, const QString &action, qint64 id,
             const QJsonObject &before, const QJsonObject &after)
{
    AuditLog::Entry entry = BrokerContext::auditEntry(request, action, QStringLiteral("APP_UPDATES"));
    entry.entity(QStringLiteral("release"), id).changes = AuditLog::changesBetween(before, after);
    ctx.audit.add(entry);
}

} // namespace

namespace AppUpdateEndpoints {

// The handlers keep a reference to ctx, which must therefore outlive them. The seed is read only
// during this call.
void install(RestRouter &router, BrokerContext &ctx, const QJsonArray &seed)
{
    auto registry = std::make_shared<Registry>();
    for (const QJsonValue &v : seed) {
        QJsonObject record = v.toObject();
        qint64 id = record.value(QStringLiteral("id")).toInteger();
        // A missing id reads as 0 and is replaced like a repeated one. Seed ids 5, 5, 0 become 5,
        // 6, 7.
        if (id <= 0 || registry->find(id))
            id = registry->nextId;
        record.insert(QStringLiteral("id"), id);
        // The maximum matters because a newest-first seed has falling ids: 9 then 4 must leave
        // nextId at 10, not 5.
        registry->nextId = std::max(registry->nextId, id + 1);
        registry->records.append(record);
    }

    const QString list = QStringLiteral("/app-updates");
    router.add(QStringLiteral("GET"), list, RouteAccess::staff(kReaders), [registry](RequestContext &) {
        QJsonArray out;
        // The const view keeps the loop from detaching the list's shared data.
        for (const QJsonObject &r : std::as_const(registry->records))
            out.append(r);
        return HttpResult::ok(out);
    });

    router.add(QStringLiteral("POST"), list, RouteAccess::staff(kManagers), [&ctx, registry](RequestContext &request) {
        QJsonObject record = recordFrom(request.body());
        // Taken after recordFrom() has accepted the body, so a rejected request uses up no id.
        const qint64 id = registry->nextId++;
        record.insert(QStringLiteral("id"), id);
        record.insert(QStringLiteral("createdAt"), BrokerTime::text(QDateTime::currentDateTimeUtc()));
        registry->records.prepend(record);
        journal(ctx, request, QStringLiteral("APP_UPDATE_PUBLISH"), id, {}, record);
        return HttpResult::ok(record, QStringLiteral("Release published"));
    });

    router.add(QStringLiteral("PUT"), QStringLiteral("/app-updates/{id}/toggle"), RouteAccess::staff(kManagers),
               [&ctx, registry](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   QJsonObject &record = registry->stored(id);
                   // A copy, because the insert below changes the stored record through the
                   // reference.
                   const QJsonObject before = record;
                   // A seed record without the flag reads as false, so its first toggle activates
                   // it.
                   const bool active = !record.value(QStringLiteral("active")).toBool();
                   record.insert(QStringLiteral("active"), active);
                   journal(ctx, request,
                           active ? QStringLiteral("APP_UPDATE_ACTIVATE") : QStringLiteral("APP_UPDATE_DEACTIVATE"), id,
                           before, record);
                   return HttpResult::ok(record,
                                         active ? QStringLiteral("Release record activated")
                                                : QStringLiteral("Release record on standby"));
               });

    router.add(QStringLiteral("DELETE"), QStringLiteral("/app-updates/{id}"), RouteAccess::staff(kManagers),
               [&ctx, registry](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   // Copied, since the removal destroys the stored record while the journal still
                   // needs its content. An unknown id ends here with 404.
                   const QJsonObject before = registry->stored(id);
                   registry->records.removeIf(
                       [id](const QJsonObject &r) { return r.value(QStringLiteral("id")).toInteger() == id; });
                   journal(ctx, request, QStringLiteral("APP_UPDATE_DELETE"), id, before, {});
                   return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Release record deleted"));
               });
}

} // namespace AppUpdateEndpoints

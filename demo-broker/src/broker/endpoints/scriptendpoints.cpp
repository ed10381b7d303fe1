/*
 * Manages the catalogue of tradable scripts: a filtered, paged list for readers, and single or
 * bulk changes for managers. Single creates and updates go through one function that lays the
 * request over a base record, while bulk updates share its limit checks but may touch fewer
 * fields. Handlers work on copies and put them into the catalogue only once the checks have
 * passed, then journal the change. Scripts are addressed by id in requests but removed from the
 * catalogue by instrument token, so a removal starts with a lookup.
 */
#include "broker/endpoints/scriptendpoints.h"

#include "broker/brokercontext.h"
#include "http/restrouter.h"
#include "market/marketsimulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QStringList kReaders{QStringLiteral("SYMBOL_READ")};
const QStringList kManagers{QStringLiteral("SYMBOL_MANAGE")};
// The values the list accepts as `status`, also quoted in this order in the error text. ALL needs
// no branch in matchesStatus(), where it falls through to true, as an empty status does.
const QStringList kStatuses{
    QStringLiteral("ALL"),     QStringLiteral("ACTIVE"),         QStringLiteral("INACTIVE"),
    QStringLiteral("EXPIRED"), QStringLiteral("ACTIVE_EXPIRED"), QStringLiteral("INACTIVE_EXPIRED")};
// Drives both the loop in applyLimits() and the keys allowed in a bulk update. A new key also
// needs a branch in setLimit(), or its value is checked and then dropped, and its ending decides
// in limitOf() whether 0 is allowed.
const QStringList kLimits{QStringLiteral("lotSize"), QStringLiteral("minLot"), QStringLiteral("maxLot"),
                          QStringLiteral("minQty"), QStringLiteral("maxQty")};
constexpr int kMaxIds = 10000;
constexpr double kMaxLimit = 1e12;

InstrumentCatalog &catalog(BrokerContext &ctx)
{
    return ctx.market->catalog();
}

// Only the first ten characters are read, so a date followed by a time works too. A script is
// still valid on its expiry day: 2025-12-30 counts as expired from 2025-12-31 on. An empty or
// unreadable expiry never expires.
bool isExpired(const Instrument &in, QDate today)
{
    const QDate expiry = QDate::fromString(in.expiry.left(10), Qt::ISODate);
    return expiry.isValid() && expiry < today;
}

// ACTIVE and INACTIVE look at the flag alone, so a script past its expiry that is still switched
// on appears under ACTIVE, EXPIRED and ACTIVE_EXPIRED.
bool matchesStatus(const Instrument &in, const QString &status, QDate today)
{
    const bool expired = isExpired(in, today);
    if (status == QLatin1String("ACTIVE"))
        return in.active;
    if (status == QLatin1String("INACTIVE"))
        return !in.active;
    if (status == QLatin1String("EXPIRED"))
        return expired;
    if (status == QLatin1String("ACTIVE_EXPIRED"))
        return expired && in.active;
    if (status == QLatin1String("INACTIVE_EXPIRED"))
        return expired && !in.active;
    return true;
}

// Finds a script by scanning for its id and throws 404 instead of returning an empty result.
// Callers that go on to change or remove the script copy it first, so they still have the old
// state for the journal.
const Instrument &stored(BrokerContext &ctx, qint64 id)
{
    for (const Instrument &in : catalog(ctx).all()) {
        if (in.id == id)
            return in;
    }
    throw ApiError{404, QStringLiteral("Symbol %1 not found").arg(id)};
}

/// A limit of a body: a number above 0 (lotSize, minLot, maxLot) or from 0 (minQty, maxQty).
std::optional<double> limitOf(const JsonBody &body, const QString &key)
{
    // An absent limit gives no value, which tells applyLimits() to keep what the script has.
    const std::optional<double> v = body.optionalNumber(key);
    if (!v)
        return std::nullopt;
    // The ending of the key picks the rule: minQty 0 passes, minLot 0 is refused.
    const bool quantity = key.endsWith(QLatin1String("Qty"));
    if (*v > kMaxLimit || *v < 0 || (!quantity && *v == 0))
        JsonBody::fail(key, quantity ? QStringLiteral("must be 0 or more") : QStringLiteral("must be more than 0"));
    return v;
}

// A key outside kLimits changes nothing. Setting minQty or maxQty, even to 0, makes that optional
// limit present.
void setLimit(Instrument &in, const QString &key, double v)
{
    if (key == QLatin1String("lotSize"))
        in.lotSize = v;
    else if (key == QLatin1String("minLot"))
        in.minLot = v;
    else if (key == QLatin1String("maxLot"))
        in.maxLot = v;
    else if (key == QLatin1String("minQty"))
        in.minQty = v;
    else if (key == QLatin1String("maxQty"))
        in.maxQty = v;
}

/// The limits of `in` with those the body sets, checked together.
void applyLimits(Instrument &in, const JsonBody &body)
{
    // Writes into `in` while still checking, so a failure can leave it half changed. Pass a copy,
    // never a record that is already in use.
    for (const QString &key : kLimits) {
        if (const auto v = limitOf(body, key))
            setLimit(in, key, *v);
    }
    // Compared after merging, so one new value is held against the stored other: with minLot 1 and
    // maxLot 50, a body with only minLot 60 fails.
    if (in.maxLot < in.minLot)
        JsonBody::fail(QStringLiteral("maxLot"), QStringLiteral("must not be below minLot"));
    // Quantities are optional, so the pair is compared only when both are present.
    if (in.minQty && in.maxQty && *in.maxQty < *in.minQty)
        JsonBody::fail(QStringLiteral("maxQty"), QStringLiteral("must not be below minQty"));
}

/// A new or changed script from a POST or PUT body over `base`.
Instrument scriptFrom(BrokerContext &ctx, const JsonBody &body, Instrument base)
{
    // Symbol and exchange are required even for an update; expiry, limits and the active flag keep
    // the value of `base` when left out. `base` is a copy, so a failure at any step leaves the
    // catalogue as it was.
    static const QRegularExpression symbol(QStringLiteral("^[A-Z0-9][A-Z0-9&_.-]{0,59}$"));
    const QString text = body.requiredString(QStringLiteral("tradingsymbol"), 60).trimmed().toUpper();
    if (!symbol.match(text).hasMatch())
        JsonBody::fail(QStringLiteral("tradingsymbol"), QStringLiteral("must be capitals, digits and & _ . -"));
    const QString exchange = body.requiredString(QStringLiteral("exchange"), 10).trimmed().toUpper();
    if (!QStringList{QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("NFO"), QStringLiteral("MCX"),
                     QStringLiteral("CDS")}
             .contains(exchange))
        JsonBody::fail(QStringLiteral("exchange"), QStringLiteral("must be one of NSE, BSE, NFO, MCX, CDS"));
    // The pair of exchange and symbol must be unique, so the same symbol may exist on NSE and BSE.
    // Skipping the own id lets an update keep its name, and this is why `base.id` must be set
    // before the call.
    for (const Instrument &other : catalog(ctx).all()) {
        if (other.id != base.id && other.exchange == exchange && other.tradingSymbol == text)
            JsonBody::fail(QStringLiteral("tradingsymbol"), QStringLiteral("is already listed on %1").arg(exchange));
    }
    if (const auto expiry = body.optionalString(QStringLiteral("expiry"), 10)) {
        // An empty text is accepted and clears the expiry.
        if (!expiry->isEmpty() && !QDate::fromString(*expiry, Qt::ISODate).isValid())
            JsonBody::fail(QStringLiteral("expiry"), QStringLiteral("must be a date like 2026-12-31"));
        base.expiry = *expiry;
    }
    // Must be worked out before the next two lines overwrite the old values. For a new script the
    // old symbol is empty, so this is true and the segment gets derived.
    const bool renamed = text != base.tradingSymbol || exchange != base.exchange;
    base.tradingSymbol = text;
    base.exchange = exchange;
    if (renamed) {
        // Emptied first so that segmentCode() works from the new symbol and exchange without the
        // old segment in view.
        base.segment.clear();
        base.segment = base.segmentCode();
        base.expiryRule.clear(); // a renamed contract no longer rolls
    }
    applyLimits(base, body);
    base.active = body.boolOr(QStringLiteral("active"), base.active);
    return base;
}

/// The ids of a bulk body: a non-empty list of known scripts.
QList<qint64> idsOf(BrokerContext &ctx, const QJsonValue &value, const QString &key)
{
    // A missing key arrives here as an undefined value and fails the same test.
    if (!value.isArray() || value.toArray().isEmpty())
        JsonBody::fail(key, QStringLiteral("must be a non-empty list of ids"));
    const QJsonArray list = value.toArray();
    if (list.size() > kMaxIds)
        JsonBody::fail(key, QStringLiteral("must hold at most %1 ids").arg(kMaxIds));
    QList<qint64> ids;
    for (const QJsonValue &v : list) {
        // Anything but a number becomes -1. So 7 passes, while 0, 2.5 and the text "7" are
        // refused.
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d < 1 || d != std::floor(d))
            JsonBody::fail(key, QStringLiteral("must hold positive whole ids"));
        // Called only for its 404, so an unknown id stops the request before anything changes.
        stored(ctx, qint64(d));
        // Repeats are dropped, so [4, 4, 9] gives two ids and the reply counts two symbols.
        if (!ids.contains(qint64(d)))
            ids.append(qint64(d));
    }
    return ids;
}

void journal(BrokerContext &ctx, const RequestContext &request, const QString &action, qint64 id,
             const QStringList &changes)
{
    AuditLog::Entry entry = BrokerContext::auditEntry(request, action, QStringLiteral("SCRIPTS"));
    entry.entity(QStringLiteral("symbol"), id).changes = changes;
    ctx.audit.add(entry);
}

// Journals the differences between the two JSON forms under the script's id, which updates leave
// unchanged.
void journalChange(BrokerContext &ctx, const RequestContext &request, const QString &action, const Instrument &before,
                   const Instrument &after)
{
    journal(ctx, request, action, after.id, AuditLog::changesBetween(before.toJson(), after.toJson()));
}

// Filters the whole catalogue first and cuts out one page afterwards, so the totals describe the
// matches and not the page. Page numbers count from 0.
HttpResult page(BrokerContext &ctx, RequestContext &request)
{
    const int number = request.intQuery(QStringLiteral("page"), 0, 0, 1000000);
    const int size = request.intQuery(QStringLiteral("size"), 50, 1, 5000);
    const QString status = request.request.queryValue(QStringLiteral("status")).trimmed().toUpper();
    if (!status.isEmpty() && !kStatuses.contains(status))
        throw ApiError{400, QStringLiteral("Query parameter 'status' must be one of %1").arg(kStatuses.join(u", "))};
    const QString search = request.request.queryValue(QStringLiteral("search")).trimmed();
    const QString exchange = request.request.queryValue(QStringLiteral("exchange")).trimmed().toUpper();
    // Read once, so all rows of one answer are judged by the same date.
    const QDate today = catalog(ctx).today();
    QJsonArray rows;
    for (const Instrument &in : catalog(ctx).all()) {
        if (!exchange.isEmpty() && exchange != QLatin1String("ALL") && in.exchange != exchange)
            continue;
        // A match in either the symbol or the name is enough, in any case of letters.
        if (!search.isEmpty() && !in.tradingSymbol.contains(search, Qt::CaseInsensitive) &&
            !in.name.contains(search, Qt::CaseInsensitive))
            continue;
        if (matchesStatus(in, status, today))
            rows.append(in.toJson());
    }
    const int total = int(rows.size());
    QJsonArray content;
    // With 120 matches, size 50 and page 2, rows 100 to 119 are copied; page 3 would start at 150
    // and stay empty. The widening to qsizetype comes before the multiplication because 1000000 *
    // 5000 does not fit an int.
    for (qsizetype i = qsizetype(number) * size; i < total && i < qsizetype(number + 1) * size; ++i)
        content.append(rows.at(i));
    // The page count rounds up: 120 matches at size 50 give (120 + 49) / 50 = 3, and no matches
    // give 0.
    return HttpResult::ok(QJsonObject{{QStringLiteral("content"), content},
                                      {QStringLiteral("totalElements"), total},
                                      {QStringLiteral("totalPages"), (total + size - 1) / size},
                                      {QStringLiteral("number"), number},
                                      {QStringLiteral("size"), size}});
}

// Starts from default limits that the body may override, and numbers the script itself; id and
// token are not taken from the body.
HttpResult create(BrokerContext &ctx, RequestContext &request)
{
    const JsonBody body = request.body();
    Instrument base;
    base.lotSize = 1;
    base.minLot = 1;
    base.maxLot = 10000;
    qint64 id = 0;
    qint64 token = 0;
    // Finds the highest id and token separately: ids 3, 7 and 12 lead to 13, and an empty
    // catalogue starts at 1.
    for (const Instrument &in : catalog(ctx).all()) {
        id = std::max(id, in.id);
        token = std::max(token, in.instrumentToken);
    }
    base.id = id + 1;
    base.instrumentToken = token + 1;
    base.basePrice = 100;
    Instrument in = scriptFrom(ctx, body, base);
    catalog(ctx).upsert(in);
    journal(ctx, request, QStringLiteral("SYMBOL_CREATE"), in.id,
            {QStringLiteral("%1 on %2 added").arg(in.tradingSymbol, in.exchange)});
    return HttpResult::ok(in.toJson(), QStringLiteral("Symbol created"));
}

HttpResult update(BrokerContext &ctx, RequestContext &request)
{
    // A copy, so the journal can still compare with the old state after the upsert.
    const Instrument before = stored(ctx, request.idParam(QStringLiteral("id")));
    const Instrument after = scriptFrom(ctx, request.body(), before);
    catalog(ctx).upsert(after);
    journalChange(ctx, request, QStringLiteral("SYMBOL_UPDATE"), before, after);
    return HttpResult::ok(after.toJson(), QStringLiteral("Symbol updated"));
}

// The copy supplies the token for the removal and the symbol and exchange for the journal text.
HttpResult remove(BrokerContext &ctx, RequestContext &request)
{
    const Instrument before = stored(ctx, request.idParam(QStringLiteral("id")));
    catalog(ctx).remove(before.instrumentToken);
    journal(ctx, request, QStringLiteral("SYMBOL_DELETE"), before.id,
            {QStringLiteral("%1 on %2 deleted").arg(before.tradingSymbol, before.exchange)});
    return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Symbol deleted"));
}

// Applies one set of details to many scripts. Each gets its own journal entry, listing only its
// own differences.
HttpResult bulkUpdate(BrokerContext &ctx, RequestContext &request)
{
    const JsonBody body = request.body();
    const QList<qint64> ids = idsOf(ctx, body.object().value(QStringLiteral("ids")), QStringLiteral("ids"));
    const QJsonValue detailsValue = body.object().value(QStringLiteral("details"));
    if (!detailsValue.isObject())
        JsonBody::fail(QStringLiteral("details"), QStringLiteral("must be an object"));
    const JsonBody details(detailsValue.toObject());
    // Symbol, exchange and expiry belong to a single script, so any key beyond the limits and
    // `active` is refused by name.
    for (auto it = details.object().constBegin(); it != details.object().constEnd(); ++it) {
        if (it.key() != QLatin1String("active") && !kLimits.contains(it.key()))
            JsonBody::fail(it.key(), QStringLiteral("cannot be set in bulk"));
    }
    if (details.object().isEmpty())
        JsonBody::fail(QStringLiteral("details"), QStringLiteral("must set at least one field"));
    // Every script is checked before any is changed.
    QList<QPair<Instrument, Instrument>> changes;
    for (const qint64 id : ids) {
        const Instrument before = stored(ctx, id);
        Instrument after = before;
        // The details are merged with each script's own limits: minLot 20 suits a script with
        // maxLot 100 but fails one with maxLot 10, and that one failure refuses the whole request.
        applyLimits(after, details);
        after.active = details.boolOr(QStringLiteral("active"), after.active);
        changes.append({before, after});
    }
    for (const auto &[before, after] : changes) {
        catalog(ctx).upsert(after);
        journalChange(ctx, request, QStringLiteral("SYMBOL_BULK_UPDATE"), before, after);
    }
    return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("%1 symbols updated").arg(ids.size()));
}

HttpResult bulkDelete(BrokerContext &ctx, RequestContext &request)
{
    // The body here is a bare list of ids, not an object, so it is parsed directly. Broken JSON or
    // another shape becomes a null value, which idsOf() refuses.
    const QJsonDocument doc = QJsonDocument::fromJson(request.request.body);
    const QList<qint64> ids = idsOf(ctx, doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(), QStringLiteral("ids"));
    // idsOf() has dropped repeats; otherwise the second lookup of an id would throw 404 with part
    // of the list already deleted.
    for (const qint64 id : ids) {
        const Instrument before = stored(ctx, id);
        catalog(ctx).remove(before.instrumentToken);
        journal(ctx, request, QStringLiteral("SYMBOL_BULK_DELETE"), id,
                {QStringLiteral("%1 on %2 deleted").arg(before.tradingSymbol, before.exchange)});
    }
    return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("%1 symbols deleted").arg(ids.size()));
}

// Switches off active scripts whose expiry has passed; those already inactive are left alone and
// not counted.
HttpResult deactivateExpired(BrokerContext &ctx, RequestContext &request)
{
    const QDate today = catalog(ctx).today();
    QList<Instrument> expired;
    // Matches are collected first so that the catalogue is not changed while its list is being
    // walked.
    for (const Instrument &in : catalog(ctx).all()) {
        if (in.active && isExpired(in, today))
            expired.append(in);
    }
    for (Instrument in : expired) {
        in.active = false;
        catalog(ctx).upsert(in);
    }
    // One entry stands for the whole run, hence id 0 instead of a script's id. It is written even
    // when the count is 0.
    journal(ctx, request, QStringLiteral("SYMBOL_DEACTIVATE_EXPIRED"), 0,
            {QStringLiteral("%1 expired symbols deactivated").arg(expired.size())});
    return HttpResult::ok(QJsonValue(QJsonValue::Undefined),
                          QStringLiteral("%1 expired symbols deactivated").arg(expired.size()));
}

} // namespace

namespace ScriptEndpoints {

void install(RestRouter &router, BrokerContext &ctx)
{
    // Turns a plain handler function into the one-argument form the router takes. The context is
    // held by reference, so it must outlive the routes; the function pointer is copied.
    auto with = [&ctx](HttpResult (*handler)(BrokerContext &, RequestContext &)) {
        return [&ctx, handler](RequestContext &request) { return handler(ctx, request); };
    };
    router.add(QStringLiteral("GET"), QStringLiteral("/symbols"), RouteAccess::staff(kReaders), with(page));
    router.add(QStringLiteral("POST"), QStringLiteral("/symbols"), RouteAccess::staff(kManagers), with(create));
    router.add(QStringLiteral("PUT"), QStringLiteral("/symbols/{id}"), RouteAccess::staff(kManagers), with(update));
    router.add(QStringLiteral("DELETE"), QStringLiteral("/symbols/{id}"), RouteAccess::staff(kManagers), with(remove));
    router.add(QStringLiteral("PUT"), QStringLiteral("/symbols/bulk"), RouteAccess::staff(kManagers), with(bulkUpdate));
    router.add(QStringLiteral("DELETE"), QStringLiteral("/symbols/bulk"), RouteAccess::staff(kManagers),
               with(bulkDelete));
    router.add(QStringLiteral("POST"), QStringLiteral("/symbols/deactivate-expired"), RouteAccess::staff(kManagers),
               with(deactivateExpired));
}

} // namespace ScriptEndpoints

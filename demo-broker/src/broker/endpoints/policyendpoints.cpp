/*
 * Serves trading policies as JSON records and ties clients to them. A save body passes through
 * PolicyBody, which either refuses it or returns a complete record; the handler then stores the
 * record in the accounts, hands it to the engine and writes an audit entry. Order matters
 * throughout: checks come before the first write, and the stored state changes before client
 * profiles are rebuilt from it. The handlers share the broker context by reference, so it must
 * outlive the router's use of them.
 */
#include "broker/endpoints/policyendpoints.h"

#include "broker/brokercontext.h"
#include "common/brokertime.h"
#include "http/restrouter.h"
#include "trading/tradingengine.h"
#include "trading/tradingpolicy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <functional>

namespace {

const QStringList kReaders{QStringLiteral("POLICY_READ")};
const QStringList kWriters{QStringLiteral("POLICY_MANAGE")};

constexpr int kMaxNameLength = 80; // characters, not UTF-16 units: Devanagari names are common
constexpr int kMaxDescriptionLength = 1000;
constexpr int kMaxSegmentsLength = 1000;
constexpr double kMaxFlatBrokerage = 10000; // rupees per order
constexpr double kMaxPercentBrokerage = 5;  // per cent of the order value
constexpr double kMaxLimit = 1e10;          // rupees: order value, daily loss
constexpr double kMaxMargin = 1e8;          // a leverage multiplier or rupees per lot
constexpr double kMaxOpenPositions = 1e6;
constexpr double kMaxHoldSeconds = 86400;
constexpr int kMaxMapEntries = 1000;
constexpr int kMaxKeyLength = 40;

// Fixed notation without decimals: 1e10 reads 10000000000 in a message, where the default format
// would give 1e+10.
QString limitText(double value)
{
    return QString::number(value, 'f', 0);
}

/// The save body of the policy editors, checked field by field. Numbers must be JSON numbers and flags JSON
/// booleans: a form that sends text there is broken, and guessing would store something nobody asked for.
class PolicyBody
{
public:
    explicit PolicyBody(const QJsonObject &body)
        : m_body(body)
    {
    }

    /// The record to store, without `id`; absent optional fields take the defaults of a new policy.
    QJsonObject record() const
    {
        // The fields are read in this order and the first bad one ends the save, so a body with
        // two errors reports only the earlier. Keys of the body that are not named here are
        // dropped.
        QJsonObject p;
        p.insert(QStringLiteral("name"), name());
        p.insert(QStringLiteral("description"), description());
        // The type is read first because it sets the bound of the value: 20 is accepted as FLAT,
        // where up to 10000 is allowed, but refused as PERCENT, where the bound is 5.
        const QString brokerageType = choice(QStringLiteral("brokerageType"), QStringLiteral("FLAT"),
                                             {QStringLiteral("FLAT"), QStringLiteral("PERCENT")});
        p.insert(QStringLiteral("brokerageType"), brokerageType);
        const bool percent = brokerageType == QLatin1String("PERCENT");
        p.insert(QStringLiteral("brokerageValue"),
                 numberOr(QStringLiteral("brokerageValue"), 0, percent ? kMaxPercentBrokerage : kMaxFlatBrokerage));
        // 0 is accepted for the limits and read as "no limit", like null.
        p.insert(QStringLiteral("maxOrderValue"), nullableNumber(QStringLiteral("maxOrderValue"), kMaxLimit));
        p.insert(QStringLiteral("dailyLossLimit"), nullableNumber(QStringLiteral("dailyLossLimit"), kMaxLimit));
        p.insert(QStringLiteral("maxOpenPositions"),
                 nullableNumber(QStringLiteral("maxOpenPositions"), kMaxOpenPositions, true));
        p.insert(QStringLiteral("allowedSegments"), segments());
        p.insert(QStringLiteral("intradayAllowed"), flag(QStringLiteral("intradayAllowed"), true));
        // Positional trading is the one flag that is off unless the body turns it on; the others
        // default to true.
        p.insert(QStringLiteral("positionalAllowed"), flag(QStringLiteral("positionalAllowed"), false));
        p.insert(QStringLiteral("active"), flag(QStringLiteral("active"), true));
        p.insert(QStringLiteral("maintenanceMarginPercent"),
                 nullableNumber(QStringLiteral("maintenanceMarginPercent"), 100));
        // The four margin maps share one reader. A refusal names both the map and the entry, as in
        // "entry 'NSE' must be a number". The reader may hold `key` by reference because map() has
        // finished with it before it returns.
        for (const QString &key : {QStringLiteral("segmentMargins"), QStringLiteral("intradaySegmentMargins"),
                                   QStringLiteral("scriptMargins"), QStringLiteral("scriptIntradayMargins")})
            p.insert(key, map(key, [&key](const QString &entry, const QJsonValue &value) {
                         return QJsonValue(number(key, value, kMaxMargin, QStringLiteral("entry '%1' ").arg(entry)));
                     }));
        p.insert(QStringLiteral("segmentMarginTypes"), marginTypes());
        p.insert(QStringLiteral("optionSellingAllowed"), flag(QStringLiteral("optionSellingAllowed"), true));
        for (const QString &key : {QStringLiteral("nseOptionSellingMIS"), QStringLiteral("nseOptionSellingNRML"),
                                   QStringLiteral("mcxOptionSellingMIS"), QStringLiteral("mcxOptionSellingNRML")})
            p.insert(key, nullableNumber(key, kMaxMargin));
        // Whole seconds from 0 to 86400, which is one day; a missing value is stored as 0, not as
        // null.
        p.insert(QStringLiteral("minHoldTimeSeconds"),
                 numberOr(QStringLiteral("minHoldTimeSeconds"), 0, kMaxHoldSeconds, true));
        p.insert(QStringLiteral("holdTimeApplyToLoss"), flag(QStringLiteral("holdTimeApplyToLoss"), true));
        p.insert(QStringLiteral("enableNBP"), flag(QStringLiteral("enableNBP"), true));
        p.insert(QStringLiteral("deductionType"),
                 choice(QStringLiteral("deductionType"), QStringLiteral("EQUITY_BASED"),
                        {QStringLiteral("EQUITY_BASED"), QStringLiteral("BALANCE_BASED")}));
        return p;
    }

private:
    // Undefined means the key is missing, null that it was sent as null. The readers below treat
    // both as "not given", except flag(), which refuses null.
    static bool absent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

    QString name() const
    {
        const QJsonValue value = m_body.value(QStringLiteral("name"));
        if (!absent(value) && !value.isString())
            JsonBody::fail(QStringLiteral("name"), QStringLiteral("must be a text"));
        // A missing or null name turns into empty text here and is answered with "is required". A
        // name of blanks alone ends the same way, since it is trimmed before the test.
        const QString name = value.toString().trimmed();
        if (name.isEmpty())
            JsonBody::fail(QStringLiteral("name"), QStringLiteral("is required"));
        // Counted in code points: 80 emoji take 160 UTF-16 units and still pass, while size()
        // would refuse them.
        if (name.toUcs4().size() > kMaxNameLength)
            JsonBody::fail(QStringLiteral("name"),
                           QStringLiteral("must be at most %1 characters long").arg(kMaxNameLength));
        return name;
    }

    QJsonValue description() const
    {
        const QJsonValue value = m_body.value(QStringLiteral("description"));
        if (absent(value))
            return QJsonValue();
        // The type is tested before the length, because toString() gives empty text for a
        // non-string and would slip under the bound. An accepted text is stored as sent, outer
        // blanks included.
        if (!value.isString())
            JsonBody::fail(QStringLiteral("description"), QStringLiteral("must be a text or null"));
        if (value.toString().size() > kMaxDescriptionLength)
            JsonBody::fail(QStringLiteral("description"),
                           QStringLiteral("is longer than %1 characters").arg(kMaxDescriptionLength));
        return value;
    }

    /// A JSON number from 0 to `maximum` (`what` names a map entry in the message).
    static double number(const QString &key, const QJsonValue &value, double maximum, const QString &what = {},
                         bool whole = false)
    {
        if (!value.isDouble() || !std::isfinite(value.toDouble()))
            JsonBody::fail(key, QStringLiteral("%1must be a number").arg(what));
        const double n = value.toDouble();
        if (n < 0)
            JsonBody::fail(key, QStringLiteral("%1must not be negative").arg(what));
        // Both ends of the range are allowed: with a maximum of 5, the values 0 and 5 pass and
        // 5.01 is refused.
        if (n > maximum)
            JsonBody::fail(key, QStringLiteral("%1must be at most %2").arg(what, limitText(maximum)));
        // JSON has no separate integer type, so 3.0 passes as 3, while 2.5 differs from its floor
        // of 2 and is refused.
        if (whole && n != std::floor(n))
            JsonBody::fail(key, QStringLiteral("%1must be a whole number").arg(what));
        return n;
    }

    // For fields that hold a number in each stored record. The fallback is returned as it is,
    // without a range check, so a caller must pass one that fits.
    double numberOr(const QString &key, double fallback, double maximum, bool whole = false) const
    {
        const QJsonValue value = m_body.value(key);
        return absent(value) ? fallback : number(key, value, maximum, {}, whole);
    }

    // For fields where "not set" has a meaning of its own: missing and null are both stored as
    // null rather than replaced by a number.
    QJsonValue nullableNumber(const QString &key, double maximum, bool whole = false) const
    {
        const QJsonValue value = m_body.value(key);
        return absent(value) ? QJsonValue() : QJsonValue(number(key, value, maximum, {}, whole));
    }

    // Only a missing key takes the fallback. An explicit null is no boolean and is refused, unlike
    // in the other readers.
    bool flag(const QString &key, bool fallback) const
    {
        const QJsonValue value = m_body.value(key);
        if (value.isUndefined())
            return fallback;
        if (!value.isBool())
            JsonBody::fail(key, QStringLiteral("must be true or false"));
        return value.toBool();
    }

    // Case and outer blanks are forgiven, and the canonical spelling is what gets stored: "
    // percent " becomes PERCENT. Empty text is not "absent" and is refused as an unknown option.
    QString choice(const QString &key, const QString &fallback, const QStringList &options) const
    {
        const QJsonValue value = m_body.value(key);
        if (absent(value))
            return fallback;
        const QString text = value.toString().trimmed().toUpper();
        if (!value.isString() || !options.contains(text))
            JsonBody::fail(key, QStringLiteral("must be %1").arg(options.join(QStringLiteral(" or "))));
        return text;
    }

    /// Comma-separated codes in the order sent, upper case, each once.
    QString segments() const
    {
        // As an example, "nse, MCX,,NSE" is stored as "NSE,MCX". A missing or null value, or one
        // holding only commas and blanks, gives empty text.
        const QString key = QStringLiteral("allowedSegments");
        const QJsonValue value = m_body.value(key);
        if (absent(value))
            return {};
        if (!value.isString())
            JsonBody::fail(key, QStringLiteral("must be a comma-separated text of segment codes"));
        // The bound applies to the raw text, before splitting, so it also limits the work of the
        // loop below.
        if (value.toString().size() > kMaxSegmentsLength)
            JsonBody::fail(key, QStringLiteral("is longer than %1 characters").arg(kMaxSegmentsLength));
        // A code has 1 to 20 characters: a letter or digit, then up to 19 letters, digits,
        // underscores or hyphens. The pattern knows capitals only, so a piece must be upper-cased
        // before it is matched. Being static, it is built once.
        static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9][A-Z0-9_-]{0,19}$"));
        QStringList codes;
        for (const QString &piece : value.toString().split(QLatin1Char(','))) {
            const QString code = piece.trimmed().toUpper();
            // Doubled commas and repeated codes are skipped, not refused. The comparison with the
            // codes so far works because they are stored in upper case too.
            if (code.isEmpty() || codes.contains(code))
                continue;
            // At most 24 characters of the piece are quoted, which keeps the message short when a
            // long text without commas was sent.
            if (!pattern.match(code).hasMatch())
                JsonBody::fail(key, QStringLiteral("holds '%1', which is no segment code").arg(code.left(24)));
            codes.append(code);
        }
        return codes.join(QLatin1Char(','));
    }

    /// An object with trimmed keys; `read` checks each value.
    QJsonObject map(const QString &key,
                    const std::function<QJsonValue(const QString &, const QJsonValue &)> &read) const
    {
        // The shared rules of the map fields: missing or null gives an empty object, and the
        // number of entries is tested before the entries are read. One bad entry refuses the whole
        // body.
        const QJsonValue value = m_body.value(key);
        if (absent(value))
            return {};
        if (!value.isObject())
            JsonBody::fail(key, QStringLiteral("must be an object"));
        const QJsonObject in = value.toObject();
        if (in.size() > kMaxMapEntries)
            JsonBody::fail(key, QStringLiteral("has more than %1 entries").arg(kMaxMapEntries));
        QJsonObject out;
        for (auto it = in.constBegin(); it != in.constEnd(); ++it) {
            const QString entry = it.key().trimmed();
            // The length is that of the trimmed key, so outer blanks do not count towards the 40.
            if (entry.isEmpty() || entry.size() > kMaxKeyLength)
                JsonBody::fail(key, QStringLiteral("has a blank or over-long key"));
            // Trimming can make two distinct JSON keys equal: "NSE" and " NSE" both become NSE,
            // and without this test the later one would silently replace the earlier. Case is
            // kept, so "nse" and "NSE" remain two entries.
            if (out.contains(entry))
                JsonBody::fail(key, QStringLiteral("names '%1' twice").arg(entry));
            out.insert(entry, read(entry, it.value()));
        }
        return out;
    }

    // Follows the key rules of map(). Values are trimmed and upper-cased, so " fixed" is stored as
    // FIXED.
    QJsonObject marginTypes() const
    {
        const QString key = QStringLiteral("segmentMarginTypes");
        return map(key, [&key](const QString &entry, const QJsonValue &value) {
            const QString type = value.toString().trimmed().toUpper();
            if (!value.isString() || (type != QLatin1String("MULTIPLIER") && type != QLatin1String("FIXED")))
                JsonBody::fail(key, QStringLiteral("entry '%1' must be MULTIPLIER or FIXED").arg(entry));
            return QJsonValue(type);
        });
    }

    // Held by value, so the checker does not depend on how long the caller's object lives.
    const QJsonObject m_body;
};

// Adds the policy's details to the common entry. `clientId` is given only for an assignment, the
// one change here that concerns a single client.
AuditLog::Entry auditEntry(const RequestContext &request, const QString &action, qint64 policyId,
                           const QStringList &changes, std::optional<qint64> clientId = std::nullopt)
{
    AuditLog::Entry entry = BrokerContext::auditEntry(request, action, QStringLiteral("POLICY"));
    entry.clientId = clientId;
    entry.entityType = QStringLiteral("policy");
    entry.entityId = policyId;
    entry.changes = changes;
    return entry;
}

// The handlers call this before they change anything, so an unknown id ends in 404 with nothing
// touched. The result is a copy, which lets a caller keep it as the "before" state for the
// journal.
QJsonObject existingPolicy(const BrokerContext &ctx, qint64 id)
{
    const std::optional<QJsonObject> policy = ctx.accounts.policy(id);
    if (!policy)
        throw ApiError{404, QStringLiteral("Policy %1 not found").arg(id)};
    return *policy;
}

// An update passes the policy's own id as `exceptId`, otherwise saving it under its unchanged name
// would collide with itself. A new policy has no id yet and passes 0.
void requireFreeName(const BrokerContext &ctx, const QJsonObject &record, qint64 exceptId)
{
    const QString name = record.value(QStringLiteral("name")).toString();
    if (ctx.accounts.policyNameTaken(name, exceptId))
        throw ApiError{409, QStringLiteral("Field 'name': another policy is already called '%1'").arg(name)};
}

QString nowText()
{
    return BrokerTime::text(QDateTime::currentDateTimeUtc());
}

/// Gives the account its current profile again, so the engine sends its figures under the changed rules.
void refreshAccount(BrokerContext &ctx, qint64 clientId)
{
    // An id without an account is skipped silently.
    if (const ClientAccount *client = ctx.accounts.clientById(clientId))
        ctx.engine->updateProfile(clientId, ctx.profileOf(*client));
}

/// The engine trades every client of the policy under the stored record from the next order on.
void applyToEngine(BrokerContext &ctx, const QJsonObject &record)
{
    // The policy goes to the engine first, so that the accounts refreshed afterwards are figured
    // under the new rules. The record must already carry its `id`: the search for its clients
    // reads it from there, and a missing one would read as 0.
    ctx.engine->setPolicy(TradingPolicy::fromJson(record));
    for (qint64 clientId : ctx.accounts.clientsOnPolicy(record.value(QStringLiteral("id")).toInteger()))
        refreshAccount(ctx, clientId);
}

void installLists(RestRouter &router, BrokerContext &ctx)
{
    router.add(QStringLiteral("GET"), QStringLiteral("/policies"), RouteAccess::staff(kReaders),
               [&ctx](RequestContext &request) {
                   QJsonArray rows;
                   for (const QJsonObject &policy : ctx.accounts.policies())
                       rows.append(policy);
                   return HttpResult::ok(request.listOrPage(rows));
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/policies/active"),
               RouteAccess::staff(
                   {QStringLiteral("POLICY_READ"), QStringLiteral("CLIENT_CREATE"), QStringLiteral("CLIENT_UPDATE")}),
               [&ctx](RequestContext &) {
                   QJsonArray rows;
                   for (const QJsonObject &policy : ctx.accounts.policies()) {
                       // A record without the flag counts as active; the toggle handler uses the
                       // same default, and the two must agree.
                       if (policy.value(QStringLiteral("active")).toBool(true))
                           rows.append(policy);
                   }
                   return HttpResult::ok(rows);
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/policies/{id}/clients"), RouteAccess::staff(kReaders),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   // Called for its 404 alone. Without it an unknown policy would look like one
                   // that has no clients.
                   existingPolicy(ctx, id);
                   QJsonArray rows;
                   // Starts from the clients the caller may see, so the answer can be shorter than
                   // the policy's full list of clients.
                   for (const ClientAccount *client : ctx.accounts.visibleClients(request.user())) {
                       if (client->tradingPolicyId == id)
                           rows.append(ctx.clientJson(*client));
                   }
                   return HttpResult::ok(request.listOrPage(rows));
               });
}

void installChanges(RestRouter &router, BrokerContext &ctx)
{
    router.add(QStringLiteral("POST"), QStringLiteral("/policies"), RouteAccess::staff(kWriters),
               [&ctx](RequestContext &request) {
                   QJsonObject record = PolicyBody(request.body().object()).record();
                   // The name is tested before the record is stored, so a conflict leaves no
                   // half-made policy behind.
                   requireFreeName(ctx, record, 0);
                   // The clock is read once, so a new policy has equal creation and update times.
                   const QString now = nowText();
                   record.insert(QStringLiteral("createdAt"), now);
                   record.insert(QStringLiteral("updatedAt"), now);
                   // The id is taken from the stored record, as PolicyBody supplies none. From
                   // here on the stored copy is used, because the engine and the journal both need
                   // the id.
                   const QJsonObject stored = ctx.accounts.addPolicy(record);
                   const qint64 id = stored.value(QStringLiteral("id")).toInteger();
                   // Sending the policy alone is enough here: a policy just created has no clients
                   // whose profiles would need refreshing.
                   ctx.engine->setPolicy(TradingPolicy::fromJson(stored));
                   ctx.audit.add(
                       auditEntry(request, QStringLiteral("POLICY_CREATE"), id, AuditLog::changesBetween({}, stored)));
                   return HttpResult::ok(stored, QStringLiteral("Policy created"));
               });

    router.add(QStringLiteral("PUT"), QStringLiteral("/policies/{id}"), RouteAccess::staff(kWriters),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   const QJsonObject before = existingPolicy(ctx, id);
                   // An update replaces the whole policy; it does not merge. A field left out of
                   // the body returns to its default: without maxOrderValue a limit of 50000
                   // becomes null, and without `active` an inactive policy becomes active again.
                   QJsonObject record = PolicyBody(request.body().object()).record();
                   requireFreeName(ctx, record, id);
                   // The body's record has neither id nor creation time, so both are carried over
                   // by hand. The id is stored as a JSON number in a double, which is exact up to
                   // 2^53.
                   record.insert(QStringLiteral("id"), double(id));
                   if (before.contains(QStringLiteral("createdAt")))
                       record.insert(QStringLiteral("createdAt"), before.value(QStringLiteral("createdAt")));
                   record.insert(QStringLiteral("updatedAt"), nowText());
                   // The store is updated before the engine, because the profiles sent by
                   // applyToEngine are built from the accounts.
                   ctx.accounts.replacePolicy(id, record);
                   applyToEngine(ctx, record);
                   ctx.audit.add(auditEntry(request, QStringLiteral("POLICY_UPDATE"), id,
                                            AuditLog::changesBetween(before, record)));
                   return HttpResult::ok(record, QStringLiteral("Policy updated"));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/policies/{id}/toggle-active"), RouteAccess::staff(kWriters),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   const QJsonObject before = existingPolicy(ctx, id);
                   // Clients already on an inactive policy keep trading under it; it is only no longer offered.
                   const bool active = !before.value(QStringLiteral("active")).toBool(true);
                   // Starts from the stored record, not from a request body, so the limits and
                   // margins stay as they are and need no new check.
                   QJsonObject record = before;
                   record.insert(QStringLiteral("active"), active);
                   record.insert(QStringLiteral("updatedAt"), nowText());
                   ctx.accounts.replacePolicy(id, record);
                   // The engine gets the policy, but client profiles are not refreshed as they are
                   // after an update, since only the flag and the update time differ.
                   ctx.engine->setPolicy(TradingPolicy::fromJson(record));
                   ctx.audit.add(auditEntry(
                       request, active ? QStringLiteral("POLICY_ACTIVATE") : QStringLiteral("POLICY_DEACTIVATE"), id,
                       AuditLog::changesBetween(before, record)));
                   return HttpResult::ok(
                       record, active ? QStringLiteral("Policy activated") : QStringLiteral("Policy deactivated"));
               });
}

void installRemovalAndAssignment(RestRouter &router, BrokerContext &ctx)
{
    router.add(QStringLiteral("DELETE"), QStringLiteral("/policies/{id}"), RouteAccess::staff(kWriters),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   const QJsonObject before = existingPolicy(ctx, id);
                   // Taken before the removal, while the clients still refer to the policy; the
                   // refresh and the journal both need the ids afterwards.
                   const QList<qint64> unassigned = ctx.accounts.clientsOnPolicy(id);
                   ctx.accounts.removePolicy(id);
                   ctx.engine->removePolicy(id);
                   // Runs only after the accounts and the engine have both dropped the policy, so
                   // the profiles are built from the state without it.
                   for (qint64 clientId : unassigned)
                       refreshAccount(ctx, clientId);
                   QStringList ids;
                   for (qint64 clientId : unassigned)
                       ids.append(QString::number(clientId));
                   // The journal lists the removed fields and then the clients concerned, for
                   // example "unassigned clients: 4, 9", or "none" when nobody was on the policy.
                   QStringList changes = AuditLog::changesBetween(before, {});
                   changes.append(QStringLiteral("unassigned clients: %1")
                                      .arg(ids.isEmpty() ? QStringLiteral("none") : ids.join(QStringLiteral(", "))));
                   ctx.audit.add(auditEntry(request, QStringLiteral("POLICY_DELETE"), id, changes));
                   return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Policy deleted"));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/policies/{id}/assign/{clientId}"), RouteAccess::staff(kWriters),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   const QJsonObject policy = existingPolicy(ctx, id);
                   const qint64 clientId = request.idParam(QStringLiteral("clientId"));
                   // Must stay ahead of the lookup below: the pointer is used without a null test
                   // and relies on this call to refuse a client the caller cannot reach.
                   ctx.reachableClient(request.user(), clientId);
                   ClientAccount *client = ctx.accounts.clientById(clientId);
                   const qint64 previous = client->tradingPolicyId;
                   // Assigning the policy the client already has succeeds, but neither refreshes
                   // the account nor adds a journal entry.
                   if (previous != id) {
                       // Set on the stored account before the refresh, which looks the client up
                       // again and builds the profile from it.
                       client->tradingPolicyId = id;
                       refreshAccount(ctx, clientId);
                       // A previous id of 0 or less means there was no policy and is written as
                       // null: "tradingPolicyId: null → 7" for a first assignment, "3 → 7" for a
                       // move.
                       ctx.audit.add(
                           auditEntry(request, QStringLiteral("POLICY_ASSIGN"), id,
                                      {QStringLiteral("tradingPolicyId: %1 → %2")
                                           .arg(previous > 0 ? QString::number(previous) : QStringLiteral("null"))
                                           .arg(id)},
                                      clientId));
                   }
                   return HttpResult::ok(ctx.clientJson(*client),
                                         QStringLiteral("Client %1 assigned to %2")
                                             .arg(client->username, policy.value(QStringLiteral("name")).toString()));
               });
}

} // namespace

namespace PolicyEndpoints {

void install(RestRouter &router, BrokerContext &ctx)
{
    installLists(router, ctx);
    installChanges(router, ctx);
    installRemovalAndAssignment(router, ctx);
}

} // namespace PolicyEndpoints

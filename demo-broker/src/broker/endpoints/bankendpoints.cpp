/*
 * Lets staff with BANK_MANAGE maintain the payment gateways held by ctx.payments. A POST or PUT
 * body goes through gatewayFrom(), which builds a new object from the known fields, and then
 * through checkUnique(), so the PaymentDesk is changed only after both have passed. Handlers for
 * an existing gateway copy its stored state first, which gives the 404 for an unknown id and the
 * "before" side of the audit entry. journal() runs last, so a rejected request leaves no entry.
 */
#include "broker/endpoints/bankendpoints.h"

#include "broker/brokercontext.h"
#include "http/restrouter.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

const QStringList kBankManagers{QStringLiteral("BANK_MANAGE")};
constexpr int kTextLength = 100;

// Returns the trimmed text, the same text the pattern was tested on. match() also finds partial
// hits, so a pattern passed here must carry its own ^ and $. The form completes the error text
// "must be ...".
QString matching(const JsonBody &body, const QString &key, const QRegularExpression &pattern, const QString &form)
{
    const QString text = body.requiredString(key, kTextLength).trimmed();
    if (!pattern.match(text).hasMatch())
        JsonBody::fail(key, QStringLiteral("must be %1").arg(form));
    return text;
}

/// The gateway a POST or PUT body describes, checked field by field. A UPI gateway carries the fixed bank texts and
/// a bank account no UPI id, whatever the body says.
QJsonObject gatewayFrom(const JsonBody &body)
{
    // Case and outer blanks do not matter: " upi " becomes "UPI". Past the check below, whatever
    // is not UPI is handled as BANK.
    const QString type = body.requiredString(QStringLiteral("type"), 10).trimmed().toUpper();
    if (type != QLatin1String("BANK") && type != QLatin1String("UPI"))
        JsonBody::fail(QStringLiteral("type"), QStringLiteral("must be BANK or UPI"));
    QJsonObject g{{QStringLiteral("type"), type},
                  {QStringLiteral("accountHolderName"),
                   body.requiredString(QStringLiteral("accountHolderName"), kTextLength).trimmed()},
                  {QStringLiteral("active"), body.boolOr(QStringLiteral("active"), true)}};
    if (type == QLatin1String("UPI")) {
        // Takes 2 to 64 characters before the @ and 2 to 32 after it, the first of those a letter.
        // "name.one@Bank1" passes and is stored as "name.one@bank1"; "a@bank" is too short in
        // front.
        static const QRegularExpression upi(QStringLiteral("^[A-Za-z0-9._-]{2,64}@[A-Za-z][A-Za-z0-9]{1,31}$"));
        g.insert(QStringLiteral("upiId"),
                 matching(body, QStringLiteral("upiId"), upi, QStringLiteral("a UPI id like name@bank")).toLower());
        // Both types thus carry the same keys. Neither the number nor the code would pass the
        // patterns for a bank account below, so they cannot equal one entered through this
        // function.
        g.insert(QStringLiteral("bankName"), QStringLiteral("UPI"));
        g.insert(QStringLiteral("accountNumber"), QStringLiteral("0"));
        g.insert(QStringLiteral("ifscCode"), QStringLiteral("UPI0000000"));
        return g;
    }
    static const QRegularExpression account(QStringLiteral("^[0-9]{6,18}$"));
    // Eleven characters: four capitals, a zero, then six capitals or digits. The case is not
    // changed first, so "hdfc0001234" is rejected.
    static const QRegularExpression ifsc(QStringLiteral("^[A-Z]{4}0[A-Z0-9]{6}$"));
    g.insert(QStringLiteral("bankName"), body.requiredString(QStringLiteral("bankName"), kTextLength).trimmed());
    // Stored as text, which keeps leading zeros: "000123" stays six digits long.
    g.insert(QStringLiteral("accountNumber"),
             matching(body, QStringLiteral("accountNumber"), account, QStringLiteral("6 to 18 digits")));
    g.insert(QStringLiteral("ifscCode"),
             matching(body, QStringLiteral("ifscCode"), ifsc, QStringLiteral("an IFSC code like HDFC0001234")));
    // An explicit null keeps the key present. checkUnique() reads it as empty text, which no
    // accepted UPI id equals.
    g.insert(QStringLiteral("upiId"), QJsonValue());
    return g;
}

/// 400 when another gateway already takes the same account or UPI id.
void checkUnique(const PaymentDesk &desk, const QJsonObject &g, qint64 selfId)
{
    const bool upi = g.value(QStringLiteral("type")).toString() == QLatin1String("UPI");
    // The active flag is not looked at, so a gateway that is switched off still blocks a
    // duplicate.
    for (const QJsonObject &other : desk.gateways()) {
        // Without this skip, a PUT that keeps the account or UPI id would clash with its own
        // stored record.
        if (other.value(QStringLiteral("id")).toInteger() == selfId)
            continue;
        // Case is ignored, so a stored id with capitals still counts as the same one.
        if (upi &&
            other.value(QStringLiteral("upiId"))
                    .toString()
                    .compare(g.value(QStringLiteral("upiId")).toString(), Qt::CaseInsensitive) == 0)
            JsonBody::fail(QStringLiteral("upiId"), QStringLiteral("is already listed"));
        // Number and IFSC code must both match; the same number under another code is accepted.
        if (!upi && other.value(QStringLiteral("type")).toString() == QLatin1String("BANK") &&
            other.value(QStringLiteral("accountNumber")) == g.value(QStringLiteral("accountNumber")) &&
            other.value(QStringLiteral("ifscCode")) == g.value(QStringLiteral("ifscCode")))
            JsonBody::fail(QStringLiteral("accountNumber"), QStringLiteral("is already listed at this branch"));
    }
}

// The reference leads into the desk's data, so callers copy it before they replace or remove the
// gateway.
const QJsonObject &storedGateway(const PaymentDesk &desk, qint64 id)
{
    const QJsonObject *g = desk.gateway(id);
    if (!g)
        throw ApiError{404, QStringLiteral("Payment gateway %1 not found").arg(id)};
    return *g;
}

// The side that does not exist is an empty object: {} as before when adding, {} as after when
// deleting.
void journal(BrokerContext &ctx, const RequestContext &request, const QString &action, qint64 id,
             const QJsonObject &before, const QJsonObject &after)
{
    AuditLog::Entry entry = BrokerContext::auditEntry(request, action, QStringLiteral("BANKS"));
    entry.entity(QStringLiteral("gateway"), id).changes = AuditLog::changesBetween(before, after);
    ctx.audit.add(entry);
}

} // namespace

namespace BankEndpoints {

// The handlers keep a reference to ctx, so it must live as long as they can be called.
void install(RestRouter &router, BrokerContext &ctx)
{
    router.add(QStringLiteral("GET"), QStringLiteral("/admin/banks"), RouteAccess::staff(kBankManagers),
               [&ctx](RequestContext &) {
                   QJsonArray list;
                   for (const QJsonObject &g : ctx.payments.gateways())
                       list.append(g);
                   return HttpResult::ok(list);
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/admin/banks"), RouteAccess::staff(kBankManagers),
               [&ctx](RequestContext &request) {
                   const QJsonObject g = gatewayFrom(request.body());
                   // A new gateway has no id of its own to skip yet, hence 0.
                   checkUnique(ctx.payments, g, 0);
                   const QJsonObject &stored = ctx.payments.addGateway(g);
                   // gatewayFrom() sets no id, so it is read from the record the desk returns.
                   const qint64 id = stored.value(QStringLiteral("id")).toInteger();
                   journal(ctx, request, QStringLiteral("BANK_CREATE"), id, {}, stored);
                   return HttpResult::ok(stored, QStringLiteral("Payment gateway added"));
               });

    router.add(QStringLiteral("PUT"), QStringLiteral("/admin/banks/{id}"), RouteAccess::staff(kBankManagers),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   // Looked up before the body is read, so an unknown id gives 404 even with a
                   // faulty body.
                   const QJsonObject before = storedGateway(ctx.payments, id);
                   // Built from the body alone and not merged with the stored record: a body
                   // without "active" yields true, even for a gateway that was switched off.
                   const QJsonObject g = gatewayFrom(request.body());
                   checkUnique(ctx.payments, g, id);
                   ctx.payments.replaceGateway(id, g);
                   // Read back because g has no id; the audit entry and the answer show the record
                   // as the desk now holds it.
                   const QJsonObject after = storedGateway(ctx.payments, id);
                   journal(ctx, request, QStringLiteral("BANK_UPDATE"), id, before, after);
                   return HttpResult::ok(after, QStringLiteral("Payment gateway updated"));
               });

    router.add(QStringLiteral("PATCH"), QStringLiteral("/admin/banks/{id}/toggle"), RouteAccess::staff(kBankManagers),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   const QJsonObject before = storedGateway(ctx.payments, id);
                   // replaceGateway() is given a whole record, so the flag is flipped in a full
                   // copy. The account fields stay as they are, which makes another uniqueness
                   // check needless.
                   QJsonObject after = before;
                   const bool active = !before.value(QStringLiteral("active")).toBool();
                   after.insert(QStringLiteral("active"), active);
                   ctx.payments.replaceGateway(id, after);
                   journal(ctx, request, active ? QStringLiteral("BANK_ENABLE") : QStringLiteral("BANK_DISABLE"), id,
                           before, after);
                   return HttpResult::ok(after,
                                         active ? QStringLiteral("Payment gateway enabled")
                                                : QStringLiteral("Payment gateway disabled"));
               });

    router.add(QStringLiteral("DELETE"), QStringLiteral("/admin/banks/{id}"), RouteAccess::staff(kBankManagers),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   // Copied before the removal, because the audit entry needs the content
                   // afterwards.
                   const QJsonObject before = storedGateway(ctx.payments, id);
                   ctx.payments.removeGateway(id);
                   journal(ctx, request, QStringLiteral("BANK_DELETE"), id, before, {});
                   return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Payment gateway deleted"));
               });
}

} // namespace BankEndpoints

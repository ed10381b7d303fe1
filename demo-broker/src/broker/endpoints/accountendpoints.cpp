/*
 * Registers the staff REST routes that list, create, change and delete client accounts and staff
 * users, post manual ledger entries and read the role catalogue. A request is checked first, for
 * reach within the caller's hierarchy and for valid fields, then applied to the shared account
 * store, passed on to the trading engine and session registry where they are concerned, and
 * written to the audit log last. The handlers share one BrokerContext. Bad input leaves a handler
 * by exception, so code after a check relies on it having passed.
 */
#include "broker/endpoints/accountendpoints.h"

#include "auth/passwordhash.h"
#include "auth/sessionregistry.h"
#include "broker/brokercontext.h"
#include "http/restrouter.h"
#include "trading/tradingengine.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {
// The transactions route accepts just these types and prints them in this order in its error text.
// A type added here also yields a new audit action, since that is built as FUNDS_ plus the type.
const QStringList kManualLedgerTypes{QStringLiteral("CREDIT_IN"), QStringLiteral("CREDIT_OUT"),
                                     QStringLiteral("DEPOSIT"), QStringLiteral("WITHDRAWAL"),
                                     QStringLiteral("ADJUSTMENT")};
// Bounds the magnitude, not the signed value, so an ADJUSTMENT of -2e10 is refused just as +2e10
// is. Exactly 1e10 still passes.
constexpr double kMaxAmount = 1e10;

// Trims before matching, so "  asha.k " is accepted and returned as "asha.k", while "as ha" fails
// on the inner space. Uniqueness is not tested here; the create routes do that themselves just
// before they draw an id.
QString validUsername(const JsonBody &body)
{
    const QString username = body.requiredString(QStringLiteral("username"), 50).trimmed();
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.@-]{3,50}$"));
    if (!pattern.match(username).hasMatch())
        JsonBody::fail(QStringLiteral("username"),
                       QStringLiteral("must be 3 to 50 letters, digits or the characters _ . @ -"));
    return username;
}

// An empty result means "no password given" and can come back only when `required` is false. The
// update paths rely on that: they test isEmpty() and leave the stored hash alone.
QString validPassword(const JsonBody &body, bool required)
{
    const std::optional<QString> password = body.optionalString(QStringLiteral("password"), 128);
    // Blank text counts as absent, so an edit form that sends "" or a few spaces does not change
    // the password. Trimming serves this test alone.
    if (!password || password->trimmed().isEmpty()) {
        if (required)
            JsonBody::fail(QStringLiteral("password"), QStringLiteral("is required"));
        return {};
    }
    // Counts the untrimmed text, and that same text is returned and hashed. Spaces at either end
    // are therefore part of the password: " abcd " has six characters and passes.
    if (password->size() < 6)
        JsonBody::fail(QStringLiteral("password"), QStringLiteral("must have at least 6 characters"));
    return *password;
}

/// Trimmed e-mail or null; a non-empty value must look like an address.
std::optional<std::optional<QString>> emailField(const JsonBody &body)
{
    // The two layers of optional tell three cases apart. An absent key gives an empty outer value,
    // meaning leave the field as it is; a blank text gives a filled outer value with nothing
    // inside, meaning clear it; otherwise the inner value holds the new text. Updates need the
    // difference, while creation folds the first two together with value_or(std::nullopt).
    if (!body.object().contains(QStringLiteral("email")))
        return std::nullopt;
    const std::optional<QString> text = body.optionalString(QStringLiteral("email"), 254);
    if (!text || text->trimmed().isEmpty())
        return std::optional<QString>{};
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!pattern.match(text->trimmed()).hasMatch())
        JsonBody::fail(QStringLiteral("email"), QStringLiteral("is not a valid e-mail address"));
    return std::optional<QString>(text->trimmed());
}

// Follows the same three-way scheme as emailField: absent, cleared or set. No pattern is applied,
// so any non-blank text is kept after trimming.
std::optional<std::optional<QString>> mobileField(const JsonBody &body)
{
    if (!body.object().contains(QStringLiteral("mobile")))
        return std::nullopt;
    const std::optional<QString> text = body.optionalString(QStringLiteral("mobile"), 32);
    if (!text || text->trimmed().isEmpty())
        return std::optional<QString>{};
    return std::optional<QString>(text->trimmed());
}

// Reduces role names to one spelling so that later lookups and the duplicate test compare like
// with like. An empty list is returned as such; both callers refuse it with their own message.
QStringList roleNames(const JsonBody &body)
{
    const QJsonValue value = body.object().value(QStringLiteral("roles"));
    if (!value.isArray())
        JsonBody::fail(QStringLiteral("roles"), QStringLiteral("must be a list of role names"));
    QStringList names;
    for (const QJsonValue &entry : value.toArray()) {
        // An entry may be a plain string or an object with a name, so " role_dealer " and {"name":
        // "DEALER"} both end up as "DEALER". A number, or an object lacking a name, turns into an
        // empty string and is refused below, as is a bare "ROLE_".
        QString name = entry.isObject() ? entry.toObject().value(QStringLiteral("name")).toString() : entry.toString();
        name = name.trimmed().toUpper();
        if (name.startsWith(QLatin1String("ROLE_")))
            name = name.mid(5);
        if (name.isEmpty())
            JsonBody::fail(QStringLiteral("roles"), QStringLiteral("must be a list of role names"));
        if (!names.contains(name))
            names.append(name);
    }
    // Runs after duplicates are dropped, so the limit counts distinct names: 25 entries naming 3
    // roles pass.
    if (names.size() > 20)
        JsonBody::fail(QStringLiteral("roles"), QStringLiteral("has too many entries"));
    return names;
}

/// CLIENT_TOGGLE or USER_TOGGLE when only switches changed, else the update action.
QString updateAction(const QJsonObject &before, const QJsonObject &after, const QString &prefix)
{
    // Stays false when no value differs, and the result is then the update action. That is the
    // case for a change the JSON does not show. If `enabled` goes from true to false the prefix
    // CLIENT gives CLIENT_TOGGLE, but one changed value that is not a bool returns CLIENT_UPDATE
    // at once, whatever switches changed with it.
    bool switchesOnly = false;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (before.value(it.key()) == it.value())
            continue;
        if (!it.value().isBool())
            return prefix + QStringLiteral("_UPDATE");
        switchesOnly = true;
    }
    return prefix + (switchesOnly ? QStringLiteral("_TOGGLE") : QStringLiteral("_UPDATE"));
}

/// The audit entry of removing an account: the account, and its owner so that the owner's tree still reads it.
AuditLog::Entry removalEntry(const RequestContext &request, const QString &action, const QString &module,
                             const QString &type, qint64 id, std::optional<qint64> ownerId, const QString &username)
{
    // Takes plain values rather than the account, because the callers build the entry after the
    // account has left the store.
    AuditLog::Entry entry = BrokerContext::auditEntry(request, action, module);
    entry.entity(type, id);
    // For a removed staff user clientId stays unset, and the user is identified by the entity
    // alone. staffId below holds the owner in both cases, never the removed user, and is empty
    // when the account had no owner.
    if (type == QLatin1String("client"))
        entry.clientId = id;
    entry.staffId = ownerId;
    entry.changes = {QStringLiteral("username: %1").arg(username)};
    return entry;
}
} // namespace

void AccountEndpoints::install(RestRouter &router)
{
    installClients(router);
    installStaff(router);
    installCatalogues(router);
}

// Decides where a new client or staff user hangs in the hierarchy. A parentId in the body wins,
// provided the caller may see that dealer. Without one, a restricted caller becomes the owner,
// since an account with no owner would fall outside the caller's own branch.
std::optional<qint64> AccountEndpoints::ownerFor(const Principal &principal, const JsonBody &body) const
{
    const std::optional<qint64> parentId = body.optionalId(QStringLiteral("parentId"));
    if (parentId) {
        if (!m_context.accounts.canSeeStaff(principal, *parentId))
            JsonBody::fail(QStringLiteral("parentId"), QStringLiteral("names no dealer you manage"));
        return parentId;
    }
    // Staff limited to their hierarchy keep what they create inside it.
    if (!principal.seesEverything)
        return principal.userId;
    // Reached only by a caller who sees everything and named no parent. The new account then has
    // no owner.
    return std::nullopt;
}

void AccountEndpoints::installClients(RestRouter &router)
{
    // The handlers run long after this method has returned. Capturing `ctx` by reference is still
    // valid because it refers to the context object itself, not to a local; handlers that also
    // capture `this` need the AccountEndpoints object to outlive the router's use of them.
    BrokerContext &ctx = m_context;

    router.add(QStringLiteral("GET"), QStringLiteral("/clients"), RouteAccess::staff({QStringLiteral("CLIENT_READ")}),
               [&ctx](RequestContext &request) {
                   QJsonArray rows;
                   for (const ClientAccount *client : ctx.accounts.visibleClients(request.user()))
                       rows.append(ctx.clientJson(*client));
                   return HttpResult::ok(request.listOrPage(rows));
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/clients/search"),
               RouteAccess::staff({QStringLiteral("CLIENT_READ")}), [&ctx](RequestContext &request) {
                   const QString query = request.request.queryValue(QStringLiteral("query")).trimmed();
                   QJsonArray rows;
                   for (const ClientAccount *client : ctx.accounts.visibleClients(request.user())) {
                       // An empty query lists every client the caller can see. Otherwise the text
                       // may occur anywhere in the username, id or e-mail, so "12" finds ids 12,
                       // 120 and 512. A client with no e-mail is compared as an empty string,
                       // which a non-empty query cannot match.
                       if (query.isEmpty() || client->username.contains(query, Qt::CaseInsensitive) ||
                           QString::number(client->id).contains(query) ||
                           client->email.value_or(QString()).contains(query, Qt::CaseInsensitive))
                           rows.append(ctx.clientJson(*client));
                   }
                   return HttpResult::ok(request.listOrPage(rows));
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/clients/{id}"),
               RouteAccess::staff({QStringLiteral("CLIENT_READ")}), [&ctx](RequestContext &request) {
                   const ClientAccount &client =
                       ctx.reachableClient(request.user(), request.idParam(QStringLiteral("id")));
                   return HttpResult::ok(ctx.clientJson(client));
               });

    // Checks everything before it changes anything: a refused request draws no id and leaves
    // neither a stored client nor an engine account. The order afterwards matters too, because the
    // engine account and the audit entry both use the stored record and its id.
    router.add(QStringLiteral("POST"), QStringLiteral("/clients"),
               RouteAccess::staff({QStringLiteral("CLIENT_CREATE")}), [this, &ctx](RequestContext &request) {
                   const JsonBody body = request.body();
                   ClientAccount client;
                   client.username = validUsername(body);
                   const QString password = validPassword(body, true);
                   client.email = emailField(body).value_or(std::nullopt);
                   client.mobile = mobileField(body).value_or(std::nullopt);
                   // Two keys are accepted for the policy. tradingPolicyId wins when both are
                   // sent, and policyId is read only if the first is missing. Errors name
                   // tradingPolicyId in either case.
                   std::optional<qint64> policyId = body.optionalId(QStringLiteral("tradingPolicyId"));
                   if (!policyId)
                       policyId = body.optionalId(QStringLiteral("policyId"));
                   if (!policyId)
                       JsonBody::fail(QStringLiteral("tradingPolicyId"), QStringLiteral("is required"));
                   const std::optional<QJsonObject> policy = ctx.accounts.policy(*policyId);
                   if (!policy)
                       JsonBody::fail(QStringLiteral("tradingPolicyId"), QStringLiteral("names no trading policy"));
                   // A policy without an `active` value counts as active; only an explicit false
                   // blocks it.
                   if (!policy->value(QStringLiteral("active")).toBool(true))
                       JsonBody::fail(QStringLiteral("tradingPolicyId"), QStringLiteral("names an inactive policy"));
                   client.tradingPolicyId = *policyId;
                   client.parentId = ownerFor(request.user(), body);
                   // Switches missing from the body take the defaults given here: a new client may
                   // deposit, withdraw and log in, is not frozen, and has neither the liquidation
                   // exemption nor several sessions.
                   client.withdrawalAllowed = body.boolOr(QStringLiteral("withdrawalAllowed"), true);
                   client.depositAllowed = body.boolOr(QStringLiteral("depositAllowed"), true);
                   client.tradingFrozen = body.boolOr(QStringLiteral("tradingFrozen"), false);
                   client.ignoreLiquidation = body.boolOr(QStringLiteral("ignoreLiquidation"), false);
                   client.multiSession = body.boolOr(QStringLiteral("multiSession"), false);
                   client.enabled = body.boolOr(QStringLiteral("enabled"), true);
                   if (ctx.accounts.usernameTaken(client.username))
                       throw ApiError{409, QStringLiteral("Username '%1' is already taken").arg(client.username)};

                   client.id = ctx.accounts.nextAccountId();
                   client.passwordHash = PasswordHash::make(password);
                   client.createdAt = QDateTime::currentDateTime();
                   // From here on `stored` is used instead of the local `client`, so the engine,
                   // the audit entry and the answer all describe the record held by the store.
                   const ClientAccount &stored = ctx.accounts.addClient(client);
                   ctx.engine->openAccount(stored.id, ctx.profileOf(stored), 0, 0);
                   AuditLog::Entry entry =
                       BrokerContext::auditEntry(request, QStringLiteral("CLIENT_CREATE"), QStringLiteral("CLIENTS"));
                   entry.aboutClient(stored.id).changes = AuditLog::changesBetween({}, stored.toJson());
                   ctx.audit.add(entry);
                   return HttpResult::ok(ctx.clientJson(stored), QStringLiteral("Client created"));
               });

    router.add(QStringLiteral("PUT"), QStringLiteral("/clients/{id}"),
               RouteAccess::staff({QStringLiteral("CLIENT_UPDATE")}), [this, &ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   // Called for its check, as the result is dropped. It has to come before
                   // clientById, whose pointer is used below without a null test.
                   ctx.reachableClient(request.user(), id);
                   const JsonBody body = request.body();
                   ClientAccount *client = ctx.accounts.clientById(id);
                   // Taken before the update because applyClientUpdate writes straight into the
                   // stored record. The two snapshots then decide both the audit action and the
                   // list of changes.
                   const QJsonObject before = client->toJson();
                   const QString oldHash = client->passwordHash;
                   applyClientUpdate(*client, body);
                   const QJsonObject after = client->toJson();
                   AuditLog::Entry entry = BrokerContext::auditEntry(
                       request, updateAction(before, after, QStringLiteral("CLIENT")), QStringLiteral("CLIENTS"));
                   entry.aboutClient(id).changes = AuditLog::changesBetween(before, after);
                   // A new password is noticed by comparing hashes, and the audit entry records
                   // only that it changed, with neither the password nor the hash.
                   if (client->passwordHash != oldHash)
                       entry.changes.append(QStringLiteral("password: changed"));
                   ctx.audit.add(entry);
                   return HttpResult::ok(ctx.clientJson(*client), QStringLiteral("Client updated"));
               });

    router.add(
        QStringLiteral("DELETE"), QStringLiteral("/clients/{id}"),
        RouteAccess::staff({QStringLiteral("CLIENT_DELETE")}), [&ctx](RequestContext &request) {
            const qint64 id = request.idParam(QStringLiteral("id"));
            // A copy on purpose. It is marked disabled below without touching the stored record,
            // gives the engine its final profile, and still supplies the owner and username for
            // the audit entry once the record is gone.
            ClientAccount client = ctx.reachableClient(request.user(), id);
            // Tested before any side effect, so a refused deletion leaves sessions and orders as
            // they were.
            if (!ctx.engine->openPositions(id).isEmpty())
                throw ApiError{409, QStringLiteral("Client %1 still has open positions; close them first").arg(id)};
            client.enabled = false;
            // The first argument selects the kind of account: true for clients here, false in the
            // staff routes. Client and staff calls must not be mixed up, or the sessions of the
            // wrong kind would be addressed.
            ctx.sessions->endAllOf(true, id, QStringLiteral("ACCOUNT_DELETED"));
            // Working orders of a deleted account must not fill later.
            static const QStringList working{QStringLiteral("OPEN"), QStringLiteral("PENDING"),
                                             QStringLiteral("TRIGGER_PENDING"), QStringLiteral("PARTIALLY_FILLED")};
            for (const QJsonValue &order : ctx.engine->orders(id)) {
                if (working.contains(order.toObject().value(QStringLiteral("status")).toString()))
                    ctx.engine->cancelOrder(order.toObject().value(QStringLiteral("id")).toInteger(),
                                            ctx.actorOf(request.user()));
            }
            // The engine account is kept by this route, unlike the hard deletion below, so it is
            // given a profile made from the disabled copy.
            ctx.engine->updateProfile(id, ctx.profileOf(client));
            ctx.accounts.removeClient(id);
            ctx.audit.add(removalEntry(request, QStringLiteral("CLIENT_DELETE"), QStringLiteral("CLIENTS"),
                                       QStringLiteral("client"), id, client.parentId, client.username));
            return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Client deleted"));
        });

    router.add(QStringLiteral("DELETE"), QStringLiteral("/clients/{id}/hard"),
               RouteAccess::staff({QStringLiteral("CLIENT_HARD_DELETE")}), [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   // Copied because the audit entry needs the owner and username after
                   // removeClient. Open positions do not stop this route, and orders are not
                   // cancelled one by one; the engine account is removed as a whole.
                   const ClientAccount client = ctx.reachableClient(request.user(), id);
                   ctx.sessions->endAllOf(true, id, QStringLiteral("ACCOUNT_DELETED"));
                   ctx.engine->removeAccount(id);
                   ctx.accounts.removeClient(id);
                   ctx.audit.add(removalEntry(request, QStringLiteral("CLIENT_HARD_DELETE"), QStringLiteral("CLIENTS"),
                                              QStringLiteral("client"), id, client.parentId, client.username));
                   return HttpResult::ok(QJsonValue(QJsonValue::Undefined),
                                         QStringLiteral("Client and all associated history deleted"));
               });

    router.add(
        QStringLiteral("POST"), QStringLiteral("/clients/{id}/transactions"),
        RouteAccess::staff({QStringLiteral("FINANCE_MANAGE")}), [&ctx](RequestContext &request) {
            const qint64 id = request.idParam(QStringLiteral("id"));
            ctx.reachableClient(request.user(), id);
            const JsonBody body = request.body();
            // Case and outer spaces are forgiven: " deposit " becomes "DEPOSIT" before it is
            // looked up, and that form goes to the ledger and into the audit action.
            const QString type = body.requiredString(QStringLiteral("type"), 32).trimmed().toUpper();
            if (!kManualLedgerTypes.contains(type))
                JsonBody::fail(QStringLiteral("type"),
                               QStringLiteral("must be one of %1").arg(kManualLedgerTypes.join(QStringLiteral(", "))));
            const double amount = body.requiredNumber(QStringLiteral("amount"));
            if (std::abs(amount) > kMaxAmount)
                JsonBody::fail(QStringLiteral("amount"), QStringLiteral("is too large"));
            // Only an ADJUSTMENT may carry a sign. For it -250 passes and 0 fails; for the other
            // types both -250 and 0 fail, so a WITHDRAWAL of 250 is sent as 250, not as -250.
            if (type == QLatin1String("ADJUSTMENT") ? amount == 0 : amount <= 0)
                JsonBody::fail(QStringLiteral("amount"),
                               type == QLatin1String("ADJUSTMENT") ? QStringLiteral("must not be 0")
                                                                   : QStringLiteral("must be above 0"));
            const QString description = body.optionalString(QStringLiteral("description"), 500).value_or(QString());
            if (body.has(QStringLiteral("transactionDate"))) {
                const QString text = body.optionalString(QStringLiteral("transactionDate"), 40).value_or(QString());
                if (!QDateTime::fromString(text, Qt::ISODateWithMs).isValid() &&
                    !QDateTime::fromString(text, Qt::ISODate).isValid())
                    JsonBody::fail(QStringLiteral("transactionDate"), QStringLiteral("is not an ISO-8601 date-time"));
            }
            // Posting comes before the audit entry, which takes the transaction's id from the
            // ledger's answer. The caller's username goes along with the posting.
            const QJsonObject entry =
                BrokerContext::unwrap(ctx.engine->postLedger(id, type, amount, description, request.user().username));
            AuditLog::Entry audit =
                BrokerContext::auditEntry(request, QStringLiteral("FUNDS_") + type, QStringLiteral("FINANCE"));
            // The entity of this entry is the transaction, so the client has to be set separately
            // to tie the entry to the account.
            audit.clientId = id;
            audit.entity(QStringLiteral("transaction"), entry.value(QStringLiteral("id")).toInteger());
            // Written in fixed notation with two decimals, so 1500 reads "amount: 1500.00" and
            // large sums do not turn into exponents.
            audit.changes = {QStringLiteral("amount: %1").arg(amount, 0, 'f', 2)};
            if (!description.isEmpty())
                audit.changes.append(QStringLiteral("description: %1").arg(description));
            ctx.audit.add(audit);
            return HttpResult::ok(entry, QStringLiteral("Transaction posted"));
        });
}

// `client` is the stored record, so a check that failed halfway through the assignments would
// leave it partly changed. Any new field should be read with the others at the top and assigned
// below them. Username and owner are not read, so sending them has no effect here.
void AccountEndpoints::applyClientUpdate(ClientAccount &client, const JsonBody &body)
{
    // Read and check everything first; apply only when all of it is valid.
    const auto email = emailField(body);
    const auto mobile = mobileField(body);
    const QString password = validPassword(body, false);
    std::optional<qint64> policyId = body.optionalId(QStringLiteral("tradingPolicyId"));
    if (!policyId)
        policyId = body.optionalId(QStringLiteral("policyId"));
    // The policy is looked up only when it differs from the current one. A form that sends back
    // every field can therefore still be saved for a client whose present policy has since become
    // inactive.
    if (policyId && *policyId != client.tradingPolicyId) {
        const std::optional<QJsonObject> policy = m_context.accounts.policy(*policyId);
        if (!policy)
            JsonBody::fail(QStringLiteral("tradingPolicyId"), QStringLiteral("names no trading policy"));
        if (!policy->value(QStringLiteral("active")).toBool(true))
            JsonBody::fail(QStringLiteral("tradingPolicyId"), QStringLiteral("names an inactive policy"));
    }
    const auto withdrawal = body.optionalBool(QStringLiteral("withdrawalAllowed"));
    const auto deposit = body.optionalBool(QStringLiteral("depositAllowed"));
    const auto frozen = body.optionalBool(QStringLiteral("tradingFrozen"));
    const auto exempt = body.optionalBool(QStringLiteral("ignoreLiquidation"));
    const auto multi = body.optionalBool(QStringLiteral("multiSession"));
    const auto enabled = body.optionalBool(QStringLiteral("enabled"));

    if (email)
        client.email = *email;
    if (mobile)
        client.mobile = *mobile;
    if (policyId)
        client.tradingPolicyId = *policyId;
    // An absent switch keeps its stored value, so a body holding only {"tradingFrozen": true}
    // changes that one switch.
    client.withdrawalAllowed = withdrawal.value_or(client.withdrawalAllowed);
    client.depositAllowed = deposit.value_or(client.depositAllowed);
    client.tradingFrozen = frozen.value_or(client.tradingFrozen);
    client.ignoreLiquidation = exempt.value_or(client.ignoreLiquidation);
    client.multiSession = multi.value_or(client.multiSession);
    client.enabled = enabled.value_or(client.enabled);
    // Must follow the assignments above, since the profile is built from the client's new values.
    // It runs on every update, even if nothing in the profile changed.
    m_context.engine->updateProfile(client.id, m_context.profileOf(client));
    // Sessions opened with the old password are ended as soon as the new hash is in place.
    if (!password.isEmpty()) {
        client.passwordHash = PasswordHash::make(password);
        m_context.sessions->endAllOf(true, client.id, QStringLiteral("PASSWORD_CHANGED"));
    }
    // Looks at the resulting state, not at the change, so any update of a client that is disabled
    // ends its sessions again. It is independent of the password step, and one request can trigger
    // both.
    if (!client.enabled)
        m_context.sessions->endAllOf(true, client.id, QStringLiteral("ACCOUNT_DISABLED"));
}

// Keeps staff from handing out more than they hold. Each role must exist, each of its permissions
// must be held by the caller, and a role that sees everything needs a caller who does too. A
// caller holding only CLIENT_READ cannot grant a role with CLIENT_READ and CLIENT_DELETE. The
// first breach ends the check, and an empty list passes, so callers test for that beforehand.
void AccountEndpoints::checkRolesGrantable(const Principal &principal, const QStringList &roles) const
{
    for (const QString &name : roles) {
        const Role *role = m_context.accounts.role(name);
        if (!role)
            JsonBody::fail(QStringLiteral("roles"), QStringLiteral("names an unknown role %1").arg(name));
        for (const QString &code : role->permissions) {
            if (!principal.has(code))
                throw ApiError{
                    400,
                    QStringLiteral("Access denied: role %1 grants %2, which you do not hold").arg(role->name, code)};
        }
        // Needed besides the permission loop, because the reach over all accounts is a flag of the
        // role and not one of its permission codes.
        if (role->seesEverything && !principal.seesEverything)
            throw ApiError{400, QStringLiteral("Access denied: role %1 is above your own").arg(role->name)};
    }
}

void AccountEndpoints::installStaff(RestRouter &router)
{
    BrokerContext &ctx = m_context;

    router.add(QStringLiteral("GET"), QStringLiteral("/users"), RouteAccess::staff({QStringLiteral("USER_READ")}),
               [&ctx](RequestContext &request) {
                   QJsonArray rows;
                   for (const StaffUser *user : ctx.accounts.visibleStaff(request.user()))
                       rows.append(user->toJson());
                   return HttpResult::ok(request.listOrPage(rows));
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/users/{id}"), RouteAccess::staff({QStringLiteral("USER_READ")}),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   // This check guards the staffById call below, whose pointer is used without a
                   // null test. A user outside the caller's hierarchy is reported as not found, so
                   // the answer does not reveal that the id exists.
                   if (!ctx.accounts.canSeeStaff(request.user(), id))
                       throw ApiError{404, QStringLiteral("User %1 not found").arg(id)};
                   return HttpResult::ok(ctx.accounts.staffById(id)->toJson());
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/users"), RouteAccess::staff({QStringLiteral("USER_CREATE")}),
               [this, &ctx](RequestContext &request) {
                   const JsonBody body = request.body();
                   StaffUser user;
                   user.username = validUsername(body);
                   const QString password = validPassword(body, true);
                   user.email = emailField(body).value_or(std::nullopt);
                   user.roles = roleNames(body);
                   if (user.roles.isEmpty())
                       JsonBody::fail(QStringLiteral("roles"), QStringLiteral("needs at least one role"));
                   user.multiSession = body.boolOr(QStringLiteral("multiSession"), false);
                   // The owner is settled and the roles are checked against the caller before the
                   // username is tested and an id drawn, so a refused request stores nothing.
                   user.parentId = ownerFor(request.user(), body);
                   checkRolesGrantable(request.user(), user.roles);
                   if (ctx.accounts.usernameTaken(user.username))
                       throw ApiError{409, QStringLiteral("Username '%1' is already taken").arg(user.username)};
                   user.id = ctx.accounts.nextAccountId();
                   user.passwordHash = PasswordHash::make(password);
                   user.createdAt = QDateTime::currentDateTime();
                   const StaffUser &stored = ctx.accounts.addStaff(user);
                   AuditLog::Entry entry =
                       BrokerContext::auditEntry(request, QStringLiteral("USER_CREATE"), QStringLiteral("USERS"));
                   entry.aboutStaff(stored.id).changes = AuditLog::changesBetween({}, stored.toJson());
                   ctx.audit.add(entry);
                   return HttpResult::ok(stored.toJson(), QStringLiteral("User created"));
               });

    router.add(QStringLiteral("PUT"), QStringLiteral("/users/{id}"),
               RouteAccess::staff({QStringLiteral("USER_UPDATE")}), [this, &ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   if (!ctx.accounts.canSeeStaff(request.user(), id))
                       throw ApiError{404, QStringLiteral("User %1 not found").arg(id)};
                   const JsonBody body = request.body();
                   const auto email = emailField(body);
                   const QString password = validPassword(body, false);
                   // Empty means the body did not mention roles and the present ones stay. When
                   // given, the list replaces the old one as a whole, so roles left out of it are
                   // lost.
                   std::optional<QStringList> roles;
                   if (body.has(QStringLiteral("roles"))) {
                       roles = roleNames(body);
                       if (roles->isEmpty())
                           JsonBody::fail(QStringLiteral("roles"), QStringLiteral("needs at least one role"));
                       checkRolesGrantable(request.user(), *roles);
                   }
                   const auto multi = body.optionalBool(QStringLiteral("multiSession"));
                   const auto enabled = body.optionalBool(QStringLiteral("enabled"));
                   // Comparing the optional with false is true only if it holds false; an absent
                   // `enabled` does not match. Staff can thus edit their own account but not lock
                   // themselves out.
                   if (enabled == false && id == request.user().userId)
                       throw ApiError{409, QStringLiteral("You cannot disable your own account")};

                   // The stored user is fetched and changed only after the checks above, so a
                   // rejected request leaves it untouched.
                   StaffUser *user = ctx.accounts.staffById(id);
                   const QJsonObject before = user->toJson();
                   if (email)
                       user->email = *email;
                   if (roles)
                       user->roles = *roles;
                   user->multiSession = multi.value_or(user->multiSession);
                   user->enabled = enabled.value_or(user->enabled);
                   // One snapshot serves as the response, as the "after" side of the audit
                   // comparison and as the input for choosing the action. It must follow the field
                   // assignments above.
                   const QJsonObject answer = user->toJson();
                   if (!password.isEmpty()) {
                       user->passwordHash = PasswordHash::make(password);
                       // Staff who change their own password stay logged in, including the session
                       // making this request. A change made by someone else ends the user's
                       // sessions.
                       if (id != request.user().userId)
                           ctx.sessions->endAllOf(false, id, QStringLiteral("PASSWORD_CHANGED"));
                   }
                   if (!user->enabled)
                       ctx.sessions->endAllOf(false, id, QStringLiteral("ACCOUNT_DISABLED"));
                   AuditLog::Entry entry = BrokerContext::auditEntry(
                       request, updateAction(before, answer, QStringLiteral("USER")), QStringLiteral("USERS"));
                   entry.aboutStaff(id).changes = AuditLog::changesBetween(before, answer);
                   if (!password.isEmpty())
                       entry.changes.append(QStringLiteral("password: changed"));
                   ctx.audit.add(entry);
                   return HttpResult::ok(answer, QStringLiteral("User updated"));
               });

    router.add(QStringLiteral("DELETE"), QStringLiteral("/users/{id}"),
               RouteAccess::staff({QStringLiteral("USER_DELETE")}), [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   if (!ctx.accounts.canSeeStaff(request.user(), id))
                       throw ApiError{404, QStringLiteral("User %1 not found").arg(id)};
                   if (id == request.user().userId)
                       throw ApiError{409, QStringLiteral("You cannot delete your own account")};
                   // Removing a dealer who still has accounts below it would leave their owner
                   // pointing at nobody, so they have to be moved or deleted first.
                   if (ctx.accounts.hasChildren(id))
                       throw ApiError{
                           409, QStringLiteral("Deletion failed: the dealer still has dealers or clients below it")};
                   // Copied before removeStaff, because the audit entry written afterwards still
                   // needs the owner and username.
                   const StaffUser removed = *ctx.accounts.staffById(id);
                   ctx.sessions->endAllOf(false, id, QStringLiteral("ACCOUNT_DELETED"));
                   ctx.accounts.removeStaff(id);
                   ctx.audit.add(removalEntry(request, QStringLiteral("USER_DELETE"), QStringLiteral("USERS"),
                                              QStringLiteral("user"), id, removed.parentId, removed.username));
                   return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("User deleted"));
               });
}

void AccountEndpoints::installCatalogues(RestRouter &router)
{
    BrokerContext &ctx = m_context;
    const QStringList roleReaders{QStringLiteral("USER_READ"), QStringLiteral("POLICY_READ")};

    router.add(QStringLiteral("GET"), QStringLiteral("/roles"), RouteAccess::staff(roleReaders),
               [&ctx](RequestContext &) {
                   QJsonArray rows;
                   for (const Role &role : ctx.accounts.roles())
                       rows.append(role.toJson(ctx.accounts.permissionCatalogue()));
                   return HttpResult::ok(rows);
               });

    router.add(
        QStringLiteral("GET"), QStringLiteral("/roles/permissions"), RouteAccess::staff(roleReaders),
        [&ctx](RequestContext &) {
            QJsonArray rows;
            const QStringList &catalogue = ctx.accounts.permissionCatalogue();
            // The ids are positions in the catalogue counted from 1, so the first entry has id 1
            // and the fifth id 5. Inserting or reordering entries renumbers those that follow; the
            // name is the stable key.
            for (qsizetype i = 0; i < catalogue.size(); ++i)
                rows.append(QJsonObject{{QStringLiteral("id"), int(i + 1)}, {QStringLiteral("name"), catalogue.at(i)}});
            return HttpResult::ok(rows);
        });
}

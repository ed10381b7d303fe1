/*
 * Handles the writing side of roles: create, change and delete, behind one shared permission. Each
 * handler first reads and checks the whole request, throwing on the first problem, then changes
 * the account store and last writes a journal entry with the role before and after. Roles found by
 * id are live pointers into that store, so assigning through them is the update itself, and the
 * earlier state has to be copied to JSON beforehand.
 */
#include "broker/endpoints/roleendpoints.h"

#include "broker/brokercontext.h"
#include "http/restrouter.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

const QStringList kRoleWriters{QStringLiteral("USER_UPDATE")};

// An exact comparison is enough because roleName() yields capitals without the ROLE_ prefix. These
// two names can be neither renamed nor deleted, but their description and permissions can still
// change.
bool isProtectedName(const QString &name)
{
    return name == QLatin1String("SUPER_ADMIN") || name == QLatin1String("ADMIN");
}

// Brings a name to its stored form before testing it: " role_desk  head " becomes ROLE_DESK_HEAD
// and then DESK_HEAD. Blanks turn into underscores before the prefix is cut, so "role desk" also
// ends as DESK. The pattern sees the name without the prefix, one letter plus 1 to 49 more
// characters.
QString roleName(const JsonBody &body)
{
    QString name = body.requiredString(QStringLiteral("name"), 60).trimmed().toUpper();
    name.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral("_"));
    if (name.startsWith(QLatin1String("ROLE_")))
        name = name.mid(5);
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Z0-9_]{1,49}$"));
    if (!pattern.match(name).hasMatch())
        JsonBody::fail(QStringLiteral("name"), QStringLiteral("must be 2 to 50 capital letters, digits or _"));
    return name;
}

/// The codes of `permissions` (texts or {name} records), each known to the catalogue.
QStringList roleCodes(const JsonBody &body, const QStringList &catalogue)
{
    // A missing or null list gives no codes. An update that must keep the old codes therefore has
    // to test for the key before calling this.
    const QJsonValue value = body.object().value(QStringLiteral("permissions"));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        JsonBody::fail(QStringLiteral("permissions"), QStringLiteral("must be a list of permission codes"));
    QStringList codes;
    for (const QJsonValue &entry : value.toArray()) {
        // Role records carry codes as {name} objects, so a client can send back the list it was
        // given.
        const QString code =
            (entry.isObject() ? entry.toObject().value(QStringLiteral("name")).toString() : entry.toString()).trimmed();
        if (!catalogue.contains(code))
            JsonBody::fail(QStringLiteral("permissions"), QStringLiteral("names an unknown code %1").arg(code));
        // Keeps the first of repeated codes, in the order sent.
        if (!codes.contains(code))
            codes.append(code);
    }
    return codes;
}

/// The role record with its codes as plain names, as the journal shows them.
QJsonObject journalRecord(QJsonObject record)
{
    // A creation has no earlier record and a deletion no later one; the empty side stays empty
    // instead of gaining a permissions field.
    if (record.isEmpty())
        return record;
    QStringList codes;
    for (const QJsonValue &code : record.value(QStringLiteral("permissions")).toArray())
        codes.append(code.toObject().value(QStringLiteral("name")).toString());
    // One joined text such as "A,B" lets the journal compare permissions as a single plain value.
    record.insert(QStringLiteral("permissions"), codes.join(QLatin1Char(',')));
    return record;
}

// Pass an empty `before` for a creation and an empty `after` for a deletion.
void journal(BrokerContext &ctx, const RequestContext &request, const QString &action, qint64 roleId,
             const QJsonObject &before, const QJsonObject &after)
{
    AuditLog::Entry entry = BrokerContext::auditEntry(request, action, QStringLiteral("ROLES"));
    entry.entity(QStringLiteral("role"), roleId).changes =
        AuditLog::changesBetween(journalRecord(before), journalRecord(after));
    ctx.audit.add(entry);
}

/// A role may only grant what its author holds. Answered 400, not 403: the caller's session is fine.
void checkGrantable(const Principal &principal, const QStringList &codes, const QStringList &alreadyThere)
{
    // Only added codes are tested. If the caller holds A and the role has A and B, sending A, B
    // passes, while A, B, C is refused because of C.
    for (const QString &code : codes) {
        if (!alreadyThere.contains(code) && !principal.has(code))
            throw ApiError{400, QStringLiteral("You cannot grant %1, which you do not hold").arg(code)};
    }
}

} // namespace

namespace RoleEndpoints {

void install(RestRouter &router, BrokerContext &ctx)
{
    router.add(QStringLiteral("POST"), QStringLiteral("/roles"), RouteAccess::staff(kRoleWriters),
               [&ctx](RequestContext &request) {
                   const JsonBody body = request.body();
                   Role role;
                   role.name = roleName(body);
                   role.description =
                       body.optionalString(QStringLiteral("description"), 500).value_or(QString()).trimmed();
                   role.permissions = roleCodes(body, ctx.accounts.permissionCatalogue());
                   // A new role has no codes yet, so the caller must hold every one listed.
                   checkGrantable(request.user(), role.permissions, {});
                   if (ctx.accounts.role(role.name))
                       throw ApiError{409, QStringLiteral("Role %1 already exists").arg(role.name)};
                   const Role &stored = ctx.accounts.addRole(role);
                   const QJsonObject record = stored.toJson(ctx.accounts.permissionCatalogue());
                   // The id comes from the stored role; the local `role` was never given one here.
                   journal(ctx, request, QStringLiteral("ROLE_CREATE"), stored.id, {}, record);
                   return HttpResult::ok(record, QStringLiteral("Role created"));
               });

    router.add(QStringLiteral("PUT"), QStringLiteral("/roles/{id}"), RouteAccess::staff(kRoleWriters),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   Role *role = ctx.accounts.roleById(id);
                   if (!role)
                       throw ApiError{404, QStringLiteral("Role %1 not found").arg(id)};
                   const JsonBody body = request.body();
                   const QString name = body.has(QStringLiteral("name")) ? roleName(body) : role->name;
                   // Sending the unchanged name is allowed, so a client may return the full
                   // record.
                   if (role->name == QLatin1String("SUPER_ADMIN") && name != role->name)
                       throw ApiError{409, QStringLiteral("The SUPER_ADMIN role cannot be renamed")};
                   // Also refuses a name another role already uses. The first comparison keeps a
                   // role from clashing with itself.
                   if (name != role->name && (isProtectedName(role->name) || ctx.accounts.role(name)))
                       throw ApiError{409, QStringLiteral("Role %1 cannot be renamed to %2").arg(role->name, name)};
                   // Leaving the key out keeps the codes; sending null or an empty list removes
                   // them all.
                   const QStringList codes = body.object().contains(QStringLiteral("permissions"))
                       ? roleCodes(body, ctx.accounts.permissionCatalogue())
                       : role->permissions;
                   checkGrantable(request.user(), codes, role->permissions);
                   // Read before the first change, so a description that is refused leaves the
                   // role untouched.
                   const std::optional<QString> description = body.optionalString(QStringLiteral("description"), 500);
                   // Taken now because `role` points at the live record and would show the new
                   // values later.
                   const QJsonObject before = role->toJson(ctx.accounts.permissionCatalogue());

                   if (name != role->name) {
                       // Needs the old name as well as the new one, so it runs before the name is
                       // overwritten.
                       ctx.accounts.renameRole(role->name, name);
                       role->name = name;
                   }
                   // A description that is present but holds no value clears the text; an absent
                   // one leaves it alone.
                   if (body.object().contains(QStringLiteral("description")))
                       role->description = description.value_or(QString()).trimmed();
                   role->permissions = codes;
                   const QJsonObject record = role->toJson(ctx.accounts.permissionCatalogue());
                   journal(ctx, request, QStringLiteral("ROLE_UPDATE"), id, before, record);
                   return HttpResult::ok(record, QStringLiteral("Role updated"));
               });

    router.add(QStringLiteral("DELETE"), QStringLiteral("/roles/{id}"), RouteAccess::staff(kRoleWriters),
               [&ctx](RequestContext &request) {
                   const qint64 id = request.idParam(QStringLiteral("id"));
                   Role *role = ctx.accounts.roleById(id);
                   if (!role)
                       throw ApiError{404, QStringLiteral("Role %1 not found").arg(id)};
                   if (isProtectedName(role->name))
                       throw ApiError{409, QStringLiteral("Role %1 cannot be deleted").arg(role->name)};
                   // The record must be copied while the role still exists; `role` must not be
                   // used after the removal.
                   const QJsonObject before = role->toJson(ctx.accounts.permissionCatalogue());
                   ctx.accounts.removeRole(id);
                   journal(ctx, request, QStringLiteral("ROLE_DELETE"), id, before, {});
                   return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Role deleted"));
               });
}

} // namespace RoleEndpoints

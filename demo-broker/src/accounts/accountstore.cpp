/*
 * Keeps roles, staff, clients and policies in plain lists and answers who exists, what they may do
 * and whom they may see. The lists are filled from a seed by load and then changed through the
 * add, remove, replace and rename methods. Lookups are linear searches that mostly return pointers
 * into these lists, so a pointer must not be kept across a call that adds or removes entries.
 * Staff users refer to roles by name, while clients refer to policies and parents by id, so
 * changing a role name or removing a policy has to update the records that refer to it. The
 * visibility checks combine a Principal with the staff tree that hierarchyOf derives from the
 * parent ids.
 */
#include "accounts/accountstore.h"

#include "auth/passwordhash.h"
#include "common/brokertime.h"
#include "http/principal.h"

#include <QJsonArray>

#include <algorithm>

namespace {
// Returns the trimmed text. A missing key, a value that is not a string and a string of blanks all
// count as absent.
std::optional<QString> optionalText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString().trimmed();
}

// Accepts numbers from 1 upwards and drops a fraction, so 7.9 gives 7. Text, zero, negative
// numbers and a missing key count as absent.
std::optional<qint64> optionalId(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isDouble() || value.toDouble() < 1)
        return std::nullopt;
    return qint64(value.toDouble());
}

// A missing or unreadable time falls back to 90 days before now, so createdAt is valid in each
// loaded record.
QDateTime seedTime(const QJsonObject &json, const QString &key)
{
    const QDateTime moment = BrokerTime::fromText(json.value(key).toString());
    return moment.isValid() ? moment : QDateTime::currentDateTime().addDays(-90);
}
} // namespace

// The sections build on each other, so their order matters: roles are checked against the
// catalogue, users against the roles, and clients against the staff already loaded. Entries are
// appended to what the store holds; nothing is cleared first.
void AccountStore::load(const QJsonObject &seed, QStringList *problems)
{
    // The caller may pass a null list, in which case the messages are dropped.
    auto problem = [problems](const QString &text) {
        if (problems)
            problems->append(text);
    };

    // Duplicates are dropped and the seed order is kept, because Role::toJson derives a code's id
    // from its position here.
    for (const QJsonValue &code : seed.value(QStringLiteral("permissions")).toArray()) {
        if (code.isString() && !m_catalogue.contains(code.toString()))
            m_catalogue.append(code.toString());
    }

    for (const QJsonValue &value : seed.value(QStringLiteral("roles")).toArray()) {
        const QJsonObject json = value.toObject();
        Role role;
        role.id = json.value(QStringLiteral("id")).toInteger();
        // Names are stored in upper case and without the prefix, the form that role() compares
        // with: " role_dealer " becomes "DEALER".
        role.name = json.value(QStringLiteral("name")).toString().trimmed().toUpper();
        if (role.name.startsWith(QLatin1String("ROLE_")))
            role.name = role.name.mid(5);
        role.description = json.value(QStringLiteral("description")).toString();
        role.seesEverything = json.value(QStringLiteral("seesEverything")).toBool();
        const QJsonValue codes = json.value(QStringLiteral("permissions"));
        // "*" grants the whole catalogue as loaded above. For an array, toString gives an empty
        // string, so a list of codes goes to the other branch.
        if (codes.toString() == QLatin1String("*")) {
            role.permissions = m_catalogue;
        } else {
            for (const QJsonValue &code : codes.toArray()) {
                if (!m_catalogue.contains(code.toString()))
                    problem(QStringLiteral("role %1: unknown permission %2").arg(role.name, code.toString()));
                else
                    role.permissions.append(code.toString());
            }
        }
        // The first role with a name wins. The explicit this-> is needed because the local
        // variable hides the method of the same name.
        if (role.id < 1 || role.name.isEmpty() || this->role(role.name)) {
            problem(QStringLiteral("role skipped: %1").arg(role.name));
            continue;
        }
        m_roles.append(role);
    }

    for (const QJsonValue &value : seed.value(QStringLiteral("policies")).toArray()) {
        const QJsonObject json = value.toObject();
        if (json.value(QStringLiteral("id")).toInteger() < 1) {
            problem(QStringLiteral("policy without id skipped"));
            continue;
        }
        // Tracks the highest id seen, so that addPolicy continues after it: seed ids 3 and 7 make
        // the next one 8.
        m_lastPolicyId = std::max(m_lastPolicyId, json.value(QStringLiteral("id")).toInteger());
        m_policies.append(json);
    }

    const QString defaultStaffPassword = seed.value(QStringLiteral("defaultStaffPassword")).toString();
    for (const QJsonValue &value : seed.value(QStringLiteral("users")).toArray()) {
        const QJsonObject json = value.toObject();
        StaffUser user;
        user.id = json.value(QStringLiteral("id")).toInteger();
        user.username = json.value(QStringLiteral("username")).toString().trimmed();
        user.email = optionalText(json, QStringLiteral("email"));
        // The default applies when the entry has no password or one that is not a string.
        user.passwordHash = PasswordHash::make(json.value(QStringLiteral("password")).toString(defaultStaffPassword));
        for (const QJsonValue &roleName : json.value(QStringLiteral("roles")).toArray()) {
            // An unknown role is reported and left out, but the user is still loaded with the
            // remaining roles.
            if (role(roleName.toString()))
                user.roles.append(roleName.toString());
            else
                problem(QStringLiteral("user %1: unknown role %2").arg(user.username, roleName.toString()));
        }
        user.multiSession = json.value(QStringLiteral("multiSession")).toBool(false);
        user.parentId = optionalId(json, QStringLiteral("parentId"));
        user.enabled = json.value(QStringLiteral("enabled")).toBool(true);
        user.createdAt = seedTime(json, QStringLiteral("createdAt"));
        // The check runs before the append, so the user is compared only with earlier entries, and
        // the first holder of an id or username keeps it.
        if (user.id < 1 || user.username.isEmpty() || usernameTaken(user.username) || staffById(user.id)) {
            problem(QStringLiteral("user skipped: %1").arg(user.username));
            continue;
        }
        m_staff.append(user);
    }

    const QString defaultClientPassword = seed.value(QStringLiteral("defaultClientPassword")).toString();
    for (const QJsonValue &value : seed.value(QStringLiteral("clients")).toArray()) {
        const QJsonObject json = value.toObject();
        ClientAccount client;
        client.id = json.value(QStringLiteral("id")).toInteger();
        client.username = json.value(QStringLiteral("username")).toString().trimmed();
        client.email = optionalText(json, QStringLiteral("email"));
        client.mobile = optionalText(json, QStringLiteral("mobile"));
        client.passwordHash =
            PasswordHash::make(json.value(QStringLiteral("password")).toString(defaultClientPassword));
        client.parentId = optionalId(json, QStringLiteral("parentId"));
        client.tradingPolicyId = json.value(QStringLiteral("tradingPolicyId")).toInteger();
        client.withdrawalAllowed = json.value(QStringLiteral("withdrawalAllowed")).toBool(true);
        client.depositAllowed = json.value(QStringLiteral("depositAllowed")).toBool(true);
        client.tradingFrozen = json.value(QStringLiteral("tradingFrozen")).toBool(false);
        client.ignoreLiquidation = json.value(QStringLiteral("ignoreLiquidation")).toBool(false);
        client.multiSession = json.value(QStringLiteral("multiSession")).toBool(false);
        client.enabled = json.value(QStringLiteral("enabled")).toBool(true);
        client.createdAt = seedTime(json, QStringLiteral("createdAt"));
        // Staff and clients share one range of ids and one set of usernames, so a clash with
        // either list skips the client.
        if (client.id < 1 || client.username.isEmpty() || usernameTaken(client.username) || clientById(client.id) ||
            staffById(client.id)) {
            problem(QStringLiteral("client skipped: %1").arg(client.username));
            continue;
        }
        // A client with an unknown parent is kept but loses the link. Among staff, only principals
        // with seesEverything can then reach it.
        if (client.parentId && !staffById(*client.parentId)) {
            problem(QStringLiteral("client %1: unknown dealer %2").arg(client.username).arg(*client.parentId));
            client.parentId.reset();
        }
        m_clients.append(client);
    }
}

// Finds a role whatever the case, outer blanks or "ROLE_" prefix of the given name, so "dealer"
// and "ROLE_DEALER" both match DEALER. Returns null when there is none.
const Role *AccountStore::role(const QString &name) const
{
    QString wanted = name.trimmed().toUpper();
    if (wanted.startsWith(QLatin1String("ROLE_")))
        wanted = wanted.mid(5);
    for (const Role &role : m_roles) {
        if (role.name == wanted)
            return &role;
    }
    return nullptr;
}

// Walks the user's roles in order and skips names that no longer match a role. With DEALER holding
// A and B, and MANAGER holding B and C, the result is ROLE_DEALER, ROLE_MANAGER, A, B, C.
QStringList AccountStore::permissionsOf(const StaffUser &user) const
{
    QStringList entries;
    QStringList codes;
    for (const QString &name : user.roles) {
        const Role *r = role(name);
        if (!r)
            continue;
        if (!entries.contains(r->roleEntry()))
            entries.append(r->roleEntry());
        for (const QString &code : r->permissions) {
            if (!codes.contains(code))
                codes.append(code);
        }
    }
    // The list is never empty: a user without a known role gets ROLE_USER, the same fallback as in
    // primaryRole.
    if (entries.isEmpty())
        entries.append(QStringLiteral("ROLE_USER"));
    return entries + codes;
}

// Takes the first role that exists in the store, which is also the first entry of permissionsOf.
QString AccountStore::primaryRole(const StaffUser &user) const
{
    for (const QString &name : user.roles) {
        if (const Role *r = role(name))
            return r->roleEntry();
    }
    return QStringLiteral("ROLE_USER");
}

// One role with the flag is enough, whatever the user's other roles are.
bool AccountStore::seesEverything(const StaffUser &user) const
{
    return std::any_of(user.roles.cbegin(), user.roles.cend(), [this](const QString &name) {
        const Role *r = role(name);
        return r && r->seesEverything;
    });
}

const StaffUser *AccountStore::staffById(qint64 id) const
{
    for (const StaffUser &user : m_staff) {
        if (user.id == id)
            return &user;
    }
    return nullptr;
}

StaffUser *AccountStore::staffById(qint64 id)
{
    // std::as_const selects the const overload; without it this method would call itself forever.
    // Casting the const away is allowed because the store is not const here.
    return const_cast<StaffUser *>(std::as_const(*this).staffById(id));
}

const StaffUser *AccountStore::staffByUsername(const QString &username) const
{
    for (const StaffUser &user : m_staff) {
        if (user.username.compare(username, Qt::CaseInsensitive) == 0)
            return &user;
    }
    return nullptr;
}

// Repeats passes over the staff until one adds nothing, so the order of the list does not matter.
// If 2 is below 1 and 3 is below 2, stored as 3, 2, the first pass adds 2, the second adds 3 and
// the third ends the loop. An id is inserted once, so a cycle of parents also ends. The starting
// id is in the result even when no staff user has it.
QSet<qint64> AccountStore::hierarchyOf(qint64 staffId) const
{
    QSet<qint64> ids{staffId};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const StaffUser &user : m_staff) {
            if (user.parentId && ids.contains(*user.parentId) && !ids.contains(user.id)) {
                ids.insert(user.id);
                grew = true;
            }
        }
    }
    return ids;
}

// Checks nothing: the caller picks the id, for instance with nextAccountId, and tests the username
// first. The returned reference is valid only until the list changes again.
StaffUser &AccountStore::addStaff(StaffUser user)
{
    m_staff.append(std::move(user));
    return m_staff.last();
}

// Removes only this record. Accounts below it keep their parentId, so hasChildren is the test to
// make beforehand.
bool AccountStore::removeStaff(qint64 id)
{
    return m_staff.removeIf([id](const StaffUser &user) { return user.id == id; }) > 0;
}

// Looks at direct children only, both staff and clients. An absent parentId never equals a number,
// so accounts without a parent do not count.
bool AccountStore::hasChildren(qint64 staffId) const
{
    return std::any_of(m_staff.cbegin(), m_staff.cend(),
                       [staffId](const StaffUser &u) { return u.parentId == staffId; }) ||
        std::any_of(m_clients.cbegin(), m_clients.cend(),
                    [staffId](const ClientAccount &c) { return c.parentId == staffId; });
}

const ClientAccount *AccountStore::clientById(qint64 id) const
{
    for (const ClientAccount &client : m_clients) {
        if (client.id == id)
            return &client;
    }
    return nullptr;
}

ClientAccount *AccountStore::clientById(qint64 id)
{
    return const_cast<ClientAccount *>(std::as_const(*this).clientById(id));
}

const ClientAccount *AccountStore::clientByUsername(const QString &username) const
{
    for (const ClientAccount &client : m_clients) {
        if (client.username.compare(username, Qt::CaseInsensitive) == 0)
            return &client;
    }
    return nullptr;
}

// Like addStaff, stores the record as given, without testing its id or username.
ClientAccount &AccountStore::addClient(ClientAccount client)
{
    m_clients.append(std::move(client));
    return m_clients.last();
}

bool AccountStore::removeClient(qint64 id)
{
    return m_clients.removeIf([id](const ClientAccount &client) { return client.id == id; }) > 0;
}

// Both lists are searched because AuthService::login looks for a client first: a staff user with
// the same name could not be reached.
bool AccountStore::usernameTaken(const QString &username) const
{
    return staffByUsername(username) || clientByUsername(username);
}

// Takes the highest id of both lists plus one: staff up to 4 and clients up to 9 give 10, and an
// empty store gives 1.
qint64 AccountStore::nextAccountId() const
{
    qint64 highest = 0;
    for (const StaffUser &user : m_staff)
        highest = std::max(highest, user.id);
    for (const ClientAccount &client : m_clients)
        highest = std::max(highest, client.id);
    return highest + 1;
}

// Existence is tested first, so an unknown id is refused even to a principal who sees everything.
// A client sees only itself; other staff need the client's parent to be themselves or someone
// below them.
bool AccountStore::canSeeClient(const Principal &principal, qint64 clientId) const
{
    const ClientAccount *client = clientById(clientId);
    if (!client)
        return false;
    if (principal.isClient)
        return principal.userId == clientId;
    if (principal.seesEverything)
        return true;
    return client->parentId && hierarchyOf(principal.userId).contains(*client->parentId);
}

// Clients see no staff. Staff users see themselves too, because hierarchyOf includes its starting
// id.
bool AccountStore::canSeeStaff(const Principal &principal, qint64 staffId) const
{
    if (principal.isClient || !staffById(staffId))
        return false;
    return principal.seesEverything || hierarchyOf(principal.userId).contains(staffId);
}

// Applies the same rule as canSeeClient, so a change to one belongs in the other. The hierarchy is
// computed once before the loop, not again for each client.
QList<const ClientAccount *> AccountStore::visibleClients(const Principal &principal) const
{
    QList<const ClientAccount *> list;
    const QSet<qint64> hierarchy = principal.isClient ? QSet<qint64>{} : hierarchyOf(principal.userId);
    for (const ClientAccount &client : m_clients) {
        const bool visible = principal.isClient
            ? client.id == principal.userId
            : principal.seesEverything || (client.parentId && hierarchy.contains(*client.parentId));
        if (visible)
            list.append(&client);
    }
    return list;
}

// Follows the rule of canSeeStaff for the whole list; a client gets an empty one.
QList<const StaffUser *> AccountStore::visibleStaff(const Principal &principal) const
{
    QList<const StaffUser *> list;
    if (principal.isClient)
        return list;
    const QSet<qint64> hierarchy = hierarchyOf(principal.userId);
    for (const StaffUser &user : m_staff) {
        if (principal.seesEverything || hierarchy.contains(user.id))
            list.append(&user);
    }
    return list;
}

// Returns a copy, so a changed record reaches the store only through replacePolicy.
std::optional<QJsonObject> AccountStore::policy(qint64 id) const
{
    for (const QJsonObject &record : m_policies) {
        if (record.value(QStringLiteral("id")).toInteger() == id)
            return record;
    }
    return std::nullopt;
}

// exceptId lets a policy keep its own name while it is edited. The default 0 excludes none, since
// stored ids start at 1.
bool AccountStore::policyNameTaken(const QString &name, qint64 exceptId) const
{
    const QString wanted = name.trimmed();
    return std::any_of(m_policies.cbegin(), m_policies.cend(), [&wanted, exceptId](const QJsonObject &record) {
        return record.value(QStringLiteral("id")).toInteger() != exceptId &&
            record.value(QStringLiteral("name")).toString().trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

QJsonObject AccountStore::addPolicy(QJsonObject record)
{
    // The counter is raised before use, and the new id overwrites one that the record may already
    // carry.
    record.insert(QStringLiteral("id"), double(++m_lastPolicyId));
    m_policies.append(record);
    return record;
}

bool AccountStore::replacePolicy(qint64 id, QJsonObject record)
{
    for (QJsonObject &stored : m_policies) {
        if (stored.value(QStringLiteral("id")).toInteger() == id) {
            // The id is set again from the argument, so an id inside the new record cannot
            // renumber the policy.
            record.insert(QStringLiteral("id"), double(id));
            stored = record;
            return true;
        }
    }
    return false;
}

bool AccountStore::removePolicy(qint64 id)
{
    const bool removed = m_policies.removeIf([id](const QJsonObject &record) {
        return record.value(QStringLiteral("id")).toInteger() == id;
    }) > 0;
    // Clients on the removed policy go back to 0, so none is left pointing at an id that no longer
    // exists.
    if (removed) {
        for (ClientAccount &client : m_clients) {
            if (client.tradingPolicyId == id)
                client.tradingPolicyId = 0;
        }
    }
    return removed;
}

QList<qint64> AccountStore::clientsOnPolicy(qint64 id) const
{
    QList<qint64> ids;
    for (const ClientAccount &client : m_clients) {
        if (client.tradingPolicyId == id)
            ids.append(client.id);
    }
    return ids;
}

// Gives direct access for editing. Staff hold role names and not ids, so a changed name has to be
// passed to renameRole as well.
Role *AccountStore::roleById(qint64 id)
{
    for (Role &role : m_roles) {
        if (role.id == id)
            return &role;
    }
    return nullptr;
}

// The new id is one above the highest in use, whatever id was passed in: roles 1 and 4 give 5, and
// an empty list gives 1.
Role &AccountStore::addRole(Role role)
{
    qint64 next = 1;
    for (const Role &r : m_roles)
        next = std::max(next, r.id + 1);
    role.id = next;
    m_roles.append(std::move(role));
    return m_roles.last();
}

bool AccountStore::removeRole(qint64 id)
{
    for (qsizetype i = 0; i < m_roles.size(); ++i) {
        if (m_roles.at(i).id != id)
            continue;
        // The name is copied before removeAt destroys the record, as it is still needed to clear
        // the role from the staff users.
        const QString name = m_roles.at(i).name;
        m_roles.removeAt(i);
        for (StaffUser &user : m_staff)
            user.roles.removeAll(name);
        return true;
    }
    return false;
}

// Updates only the lists of the staff users, by exact match; the caller changes the name in the
// Role record itself.
void AccountStore::renameRole(const QString &from, const QString &to)
{
    for (StaffUser &user : m_staff) {
        for (QString &name : user.roles) {
            if (name == from)
                name = to;
        }
    }
}

#pragma once

#include "accounts/accountrecords.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct Principal;

/// The people of one broker: roles and their codes, staff users in their hierarchy, client accounts, policies.
/// Money lives in the trading engine; this store keeps who is who and who may see whom.
class AccountStore
{
public:
    /// Loads `permissions`, `roles`, `policies`, `users` and `clients` of the seed. Problems are appended to
    /// `problems`; unusable entries are skipped.
    void load(const QJsonObject &seed, QStringList *problems);

    // roles and codes
    const QStringList &permissionCatalogue() const { return m_catalogue; }
    const QList<Role> &roles() const { return m_roles; }
    const Role *role(const QString &name) const;
    /// Role entries ("ROLE_X", primary first) followed by the union of the roles' codes.
    QStringList permissionsOf(const StaffUser &user) const;
    QString primaryRole(const StaffUser &user) const;
    bool seesEverything(const StaffUser &user) const;
    Role *roleById(qint64 id);
    /// Adds a role with the next free id; returns the stored role.
    Role &addRole(Role role);
    /// Removes a role and takes it off every staff user who had it.
    bool removeRole(qint64 id);
    /// Renames a role everywhere staff users name it.
    void renameRole(const QString &from, const QString &to);

    // staff
    const QList<StaffUser> &staff() const { return m_staff; }
    const StaffUser *staffById(qint64 id) const;
    StaffUser *staffById(qint64 id);
    const StaffUser *staffByUsername(const QString &username) const;
    /// The user and every staff user below them.
    QSet<qint64> hierarchyOf(qint64 staffId) const;
    StaffUser &addStaff(StaffUser user);
    bool removeStaff(qint64 id);
    bool hasChildren(qint64 staffId) const;

    // clients
    const QList<ClientAccount> &clients() const { return m_clients; }
    const ClientAccount *clientById(qint64 id) const;
    ClientAccount *clientById(qint64 id);
    const ClientAccount *clientByUsername(const QString &username) const;
    ClientAccount &addClient(ClientAccount client);
    bool removeClient(qint64 id);

    /// Any account, staff or client, already uses this login name (ignoring case).
    bool usernameTaken(const QString &username) const;
    /// Ids come from one sequence for staff and clients, so a user id names one account only.
    qint64 nextAccountId() const;

    // what a principal may reach
    bool canSeeClient(const Principal &principal, qint64 clientId) const;
    bool canSeeStaff(const Principal &principal, qint64 staffId) const;
    QList<const ClientAccount *> visibleClients(const Principal &principal) const;
    QList<const StaffUser *> visibleStaff(const Principal &principal) const;

    // policies (the full Policy records the staff editors maintain)
    const QList<QJsonObject> &policies() const { return m_policies; }
    std::optional<QJsonObject> policy(qint64 id) const;
    /// Another policy than `exceptId` already has this name (trimmed, ignoring case).
    bool policyNameTaken(const QString &name, qint64 exceptId = 0) const;
    /// Stores the record under the next policy id (ids are never reused) and returns it with its id.
    QJsonObject addPolicy(QJsonObject record);
    /// Replaces the record of policy `id`, keeping its id. False when there is none.
    bool replacePolicy(qint64 id, QJsonObject record);
    /// Removes policy `id` and unassigns every client on it. False when there is none.
    bool removePolicy(qint64 id);
    /// The ids of the clients assigned to policy `id`.
    QList<qint64> clientsOnPolicy(qint64 id) const;

private:
    QStringList m_catalogue;
    QList<Role> m_roles;
    QList<StaffUser> m_staff;
    QList<ClientAccount> m_clients;
    QList<QJsonObject> m_policies;
    qint64 m_lastPolicyId = 0;
};

#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct Principal;

/// One broker's journal of what users and the system changed, kept in memory, newest first when read.
class AuditLog
{
public:
    struct Entry
    {
        qint64 id = 0;
        QDateTime timestamp;
        QString userId;                // who acted: the username, or SYSTEM
        std::optional<qint64> actorId; // the acting account (none for the system)
        bool actorIsClient = false;
        QString action;                 // upper-case code: LOGIN, ORDER_PLACED, CLIENT_UPDATE, HISTORY_DELETE...
        QString module;                 // AUTH, CLIENTS, USERS, ROLES, FINANCE, FUNDS, TRADING, RISK, POLICY, HISTORY
        QString ipAddress;              // where the request came from ("internal" for the system)
        std::optional<qint64> clientId; // the client account concerned, when there is one
        std::optional<qint64> staffId;  // the staff user concerned, when there is one
        QString entityType;             // client, user, role, order, position, trade, transaction, policy...
        qint64 entityId = 0;
        QStringList changes; // "field: old → new", or what was done
        QString reason;

        /// An entry for what `actor` did from `ipAddress`.
        static Entry by(const Principal &actor, const QString &ipAddress, const QString &action, const QString &module);
        /// An entry for what the broker did by itself (liquidations, expired sessions).
        static Entry bySystem(const QString &action, const QString &module);

        Entry &aboutClient(qint64 id);
        Entry &aboutStaff(qint64 id);
        Entry &entity(const QString &type, qint64 id);

        /// The audit entry: id, timestamp (IST), userId, action, module, ipAddress, and the details of the change
        /// (clientId, staffId, entityType, entityId, changes, details, reason).
        QJsonObject toJson() const;
        /// An entry of the seed's `auditLog` (timestamp as IST text); nullopt when it lacks a time or an action.
        static std::optional<Entry> fromSeed(const QJsonObject &json);
    };

    static constexpr int kMaxEntries = 20000;

    /// "field: old → new" for every field that differs (bookkeeping fields left out).
    static QStringList changesBetween(const QJsonObject &before, const QJsonObject &after);

    /// Stores the entry under the next id, at the current time unless it has one; the oldest go beyond kMaxEntries.
    const Entry &add(Entry entry);
    /// The entries `visible` lets through, newest first.
    QJsonArray toJson(const std::function<bool(const Entry &)> &visible) const;
    /// The entries `wanted` lets through, oldest first.
    QList<Entry> entries(const std::function<bool(const Entry &)> &wanted) const;
    int size() const { return int(m_entries.size()); }

private:
    QList<Entry> m_entries;
    qint64 m_nextId = 1;
};

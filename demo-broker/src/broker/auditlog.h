#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// One broker's journal of what staff changed, kept in memory, newest first when read.
class AuditLog
{
public:
    struct Entry
    {
        qint64 id = 0;
        QDateTime timestamp;
        QString userId; // who acted: the username
        QString action; // HISTORY_UPDATE, HISTORY_DELETE
        QString module; // HISTORY
        QString ipAddress;
        std::optional<qint64> clientId; // the account concerned, when there is one
        QString entityType;             // order, trade, transaction
        qint64 entityId = 0;
        QStringList changes; // "field: old → new"
        QString reason;

        /// The audit entry: id, timestamp, userId, action, module, ipAddress, and the details of the change
        /// (clientId, entityType, entityId, changes, details, reason).
        QJsonObject toJson() const;
    };

    static constexpr int kMaxEntries = 20000;

    /// Stores the entry under the next id and the current time; the oldest go beyond kMaxEntries.
    const Entry &add(Entry entry);
    /// The entries `visible` lets through, newest first.
    QJsonArray toJson(const std::function<bool(const Entry &)> &visible) const;

private:
    QList<Entry> m_entries;
    qint64 m_nextId = 1;
};

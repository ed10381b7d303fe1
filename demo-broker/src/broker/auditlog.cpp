#include "broker/auditlog.h"

#include "common/brokertime.h"

QJsonObject AuditLog::Entry::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("timestamp"), BrokerTime::text(timestamp)},
        {QStringLiteral("userId"), userId},
        {QStringLiteral("action"), action},
        {QStringLiteral("module"), module},
        {QStringLiteral("ipAddress"), ipAddress},
        {QStringLiteral("clientId"), clientId ? QJsonValue(*clientId) : QJsonValue()},
        {QStringLiteral("entityType"), entityType},
        {QStringLiteral("entityId"), entityId},
        {QStringLiteral("changes"), QJsonArray::fromStringList(changes)},
        {QStringLiteral("details"), changes.join(QStringLiteral("; "))},
        {QStringLiteral("reason"), reason},
    };
}

const AuditLog::Entry &AuditLog::add(Entry entry)
{
    entry.id = m_nextId++;
    if (!entry.timestamp.isValid())
        entry.timestamp = QDateTime::currentDateTimeUtc();
    m_entries.append(entry);
    if (m_entries.size() > kMaxEntries)
        m_entries.removeFirst();
    return m_entries.last();
}

QJsonArray AuditLog::toJson(const std::function<bool(const Entry &)> &visible) const
{
    QJsonArray rows;
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (!visible || visible(*it))
            rows.append(it->toJson());
    }
    return rows;
}

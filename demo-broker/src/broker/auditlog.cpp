/*
 * Builds audit entries and keeps them in memory in the order they were added. An entry starts from
 * by() or bySystem(), gets its target through chained calls that return the same object, and
 * receives its id in add(). Seeded entries come from fromSeed() with their own timestamps. Reading
 * order follows insertion, not timestamps, so older entries must be added first for "newest first"
 * to hold.
 */
#include "broker/auditlog.h"

#include "common/brokertime.h"
#include "http/principal.h"

#include <QJsonDocument>

namespace {

QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        // Fifteen significant digits keep amounts readable: 1234567 stays as it is, where the
        // default six would give 1.23457e+06, and 0.1 + 0.2 prints as 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default:
        // Also reached for a key that is absent on one side, since its value is undefined.
        return QStringLiteral("null");
    }
}

} // namespace

QStringList AuditLog::changesBetween(const QJsonObject &before, const QJsonObject &after)
{
    static const QStringList bookkeeping{QStringLiteral("id"), QStringLiteral("userId"), QStringLiteral("createdAt"),
                                         QStringLiteral("updatedAt")};
    // The union of both key sets catches added and removed fields: {"a":1} against {"b":2} gives
    // "a: 1 → null" and "b: null → 2".
    QStringList keys = before.keys() + after.keys();
    keys.removeDuplicates();
    keys.sort();
    QStringList changes;
    for (const QString &key : std::as_const(keys)) {
        if (!bookkeeping.contains(key) && before.value(key) != after.value(key))
            changes.append(
                QStringLiteral("%1: %2 → %3").arg(key, valueText(before.value(key)), valueText(after.value(key))));
    }
    return changes;
}

// The username goes into userId for display; the numeric id goes into actorId, which
// BrokerContext::auditVisibleTo pairs with actorIsClient because client and staff ids can
// coincide.
AuditLog::Entry AuditLog::Entry::by(const Principal &actor, const QString &ipAddress, const QString &action,
                                    const QString &module)
{
    Entry entry;
    entry.userId = actor.username;
    entry.actorId = actor.userId;
    entry.actorIsClient = actor.isClient;
    entry.action = action;
    entry.module = module;
    entry.ipAddress = ipAddress;
    return entry;
}

// Leaves actorId unset, so staff with limited reach can see such an entry only through its
// clientId or staffId.
AuditLog::Entry AuditLog::Entry::bySystem(const QString &action, const QString &module)
{
    Entry entry;
    entry.userId = QStringLiteral("SYSTEM");
    entry.action = action;
    entry.module = module;
    entry.ipAddress = QStringLiteral("internal");
    return entry;
}

// Sets the client link and the entity together. A later entity() call replaces the entity but
// keeps clientId, so an entry can name an order and still belong to a client.
AuditLog::Entry &AuditLog::Entry::aboutClient(qint64 id)
{
    clientId = id;
    return entity(QStringLiteral("client"), id);
}

AuditLog::Entry &AuditLog::Entry::aboutStaff(qint64 id)
{
    staffId = id;
    return entity(QStringLiteral("user"), id);
}

AuditLog::Entry &AuditLog::Entry::entity(const QString &type, qint64 id)
{
    entityType = type;
    entityId = id;
    return *this;
}

QJsonObject AuditLog::Entry::toJson() const
{
    // Absent client and staff ids are written as null, so the keys are present in every row. The
    // actor's numeric id is not written.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("timestamp"), BrokerTime::text(timestamp)},
        {QStringLiteral("userId"), userId},
        {QStringLiteral("action"), action},
        {QStringLiteral("module"), module},
        {QStringLiteral("ipAddress"), ipAddress},
        {QStringLiteral("clientId"), clientId ? QJsonValue(*clientId) : QJsonValue()},
        {QStringLiteral("staffId"), staffId ? QJsonValue(*staffId) : QJsonValue()},
        {QStringLiteral("entityType"), entityType},
        {QStringLiteral("entityId"), entityId},
        {QStringLiteral("changes"), QJsonArray::fromStringList(changes)},
        {QStringLiteral("details"), changes.join(QStringLiteral("; "))},
        {QStringLiteral("reason"), reason},
    };
}

std::optional<AuditLog::Entry> AuditLog::Entry::fromSeed(const QJsonObject &json)
{
    Entry entry;
    entry.timestamp = BrokerTime::fromText(json.value(QStringLiteral("timestamp")).toString());
    entry.userId = json.value(QStringLiteral("userId")).toString();
    entry.action = json.value(QStringLiteral("action")).toString();
    // An entry without a valid time must be dropped here, because add() would otherwise stamp it
    // with the current time.
    if (!entry.timestamp.isValid() || entry.action.isEmpty() || entry.userId.isEmpty())
        return std::nullopt;
    entry.module = json.value(QStringLiteral("module")).toString();
    entry.ipAddress = json.value(QStringLiteral("ipAddress")).toString();
    // The type test keeps an absent or null id unset instead of turning it into account 0.
    if (json.value(QStringLiteral("clientId")).isDouble())
        entry.clientId = json.value(QStringLiteral("clientId")).toInteger();
    if (json.value(QStringLiteral("staffId")).isDouble())
        entry.staffId = json.value(QStringLiteral("staffId")).toInteger();
    entry.entityType = json.value(QStringLiteral("entityType")).toString();
    entry.entityId = json.value(QStringLiteral("entityId")).toInteger();
    for (const QJsonValue &change : json.value(QStringLiteral("changes")).toArray())
        entry.changes.append(change.toString());
    entry.reason = json.value(QStringLiteral("reason")).toString();
    return entry;
}

const AuditLog::Entry &AuditLog::add(Entry entry)
{
    // Overwrites whatever id the caller set. Numbers keep rising after old entries are dropped, so
    // an id is not reused.
    entry.id = m_nextId++;
    if (!entry.timestamp.isValid())
        entry.timestamp = QDateTime::currentDateTimeUtc();
    m_entries.append(entry);
    // One entry comes in per call, so removing one is enough to hold the limit.
    if (m_entries.size() > kMaxEntries)
        m_entries.removeFirst();
    // Refers to the list's own element; copy it if it is needed beyond the next add().
    return m_entries.last();
}

QJsonArray AuditLog::toJson(const std::function<bool(const Entry &)> &visible) const
{
    QJsonArray rows;
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        // An empty function lets everything through; the same holds in entries().
        if (!visible || visible(*it))
            rows.append(it->toJson());
    }
    return rows;
}

QList<AuditLog::Entry> AuditLog::entries(const std::function<bool(const Entry &)> &wanted) const
{
    // Returns copies, which stay valid when the journal later drops the originals.
    QList<Entry> out;
    for (const Entry &entry : m_entries) {
        if (!wanted || wanted(entry))
            out.append(entry);
    }
    return out;
}

/*
 * Reads one journal entry from JSON, member by member, with no check that the entry is complete.
 */
#include "app/audit/auditentry.h"

#include "model/jsonreader.h"

AuditEntry AuditEntry::fromJson(const QJsonObject &json)
{
    AuditEntry entry;
    // AuditModel uses this text as the row's identity and prints it after "#".
    entry.id = JsonReader::toIdText(json.value(QLatin1String("id")));
    entry.timestamp = JsonReader::toDateTimeText(json.value(QLatin1String("timestamp")));
    entry.userId = JsonReader::toString(json.value(QLatin1String("userId")));
    entry.action = JsonReader::toString(json.value(QLatin1String("action")));
    entry.module = JsonReader::toString(json.value(QLatin1String("module")));
    entry.ipAddress = JsonReader::toString(json.value(QLatin1String("ipAddress")));
    return entry;
}

/*
 * Builds a role record from the backend's JSON and tells by name which roles are protected.
 */
#include "app/roles/rolerecord.h"

#include "model/jsonreader.h"

RoleRecord RoleRecord::fromJson(const QJsonObject &o)
{
    RoleRecord r;
    r.id = JsonReader::toId(o.value(QLatin1String("id")));
    r.name = JsonReader::toString(o.value(QLatin1String("name")));
    r.description = JsonReader::toString(o.value(QLatin1String("description")));
    for (const QJsonValue &p : JsonReader::toArray(o.value(QLatin1String("permissions")))) {
        // A permission may arrive as an object or as a plain string: {"name": "USER_VIEW"} and
        // "USER_VIEW" both give the code USER_VIEW. Entries that yield no text are skipped.
        const QString code =
            p.isObject() ? JsonReader::toString(p.toObject().value(QLatin1String("name"))) : JsonReader::toString(p);
        if (!code.isEmpty())
            r.permissions.append(code);
    }
    return r;
}

bool RoleRecord::isProtected(const QString &name)
{
    // Trimming and upper case make " admin " count as protected too.
    const QString n = name.trimmed().toUpper();
    return n == QLatin1String("SUPER_ADMIN") || n == QLatin1String("ADMIN");
}

/*
 * Reads a staff user record, accepting roles as a list or a single value, and each role as text or
 * as an object with a name.
 */
#include "model/staffuser.h"

#include "model/jsonreader.h"

#include <QJsonArray>

StaffUser StaffUser::fromJson(const QJsonObject &o)
{
    StaffUser u;
    u.raw = o;
    u.id = JsonReader::toId(o.value(QLatin1String("id")));
    u.username = JsonReader::toString(o.value(QLatin1String("username")));
    u.email = JsonReader::toString(o.value(QLatin1String("email")));
    u.multiSession = JsonReader::toBool(o.value(QLatin1String("multiSession")), false);
    u.parentId = JsonReader::optId(o.value(QLatin1String("parentId")));
    const QJsonValue roles = o.value(QLatin1String("roles"));
    // A lone value is wrapped in a list of one, so the loop below handles both forms.
    const QJsonArray list = roles.isArray() ? roles.toArray() : QJsonArray{roles};
    for (const QJsonValue &r : list) {
        const QString name =
            r.isObject() ? JsonReader::toString(r.toObject().value(QLatin1String("name"))) : JsonReader::toString(r);
        // Names are stored trimmed because hasRole() compares whole entries.
        if (!name.trimmed().isEmpty())
            u.roles.append(name.trimmed());
    }
    return u;
}

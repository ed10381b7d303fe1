#include "app/roles/rolerecord.h"

#include "model/jsonreader.h"

using namespace Qt::Literals::StringLiterals;

RoleRecord RoleRecord::fromJson(const QJsonObject &o)
{
    RoleRecord r;
    r.id = JsonReader::toId(o.value("id"_L1));
    r.name = JsonReader::toString(o.value("name"_L1));
    r.description = JsonReader::toString(o.value("description"_L1));
    for (const QJsonValue &p : JsonReader::toArray(o.value("permissions"_L1))) {
        const QString code =
            p.isObject() ? JsonReader::toString(p.toObject().value("name"_L1)) : JsonReader::toString(p);
        if (!code.isEmpty())
            r.permissions.append(code);
    }
    return r;
}

bool RoleRecord::isProtected(const QString &name)
{
    const QString n = name.trimmed().toUpper();
    return n == "SUPER_ADMIN"_L1 || n == "ADMIN"_L1;
}

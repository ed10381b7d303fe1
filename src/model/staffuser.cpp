#include "model/staffuser.h"

#include "model/jsonreader.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

StaffUser StaffUser::fromJson(const QJsonObject &o)
{
    StaffUser u;
    u.raw = o;
    u.id = JsonReader::toId(o.value("id"_L1));
    u.username = JsonReader::toString(o.value("username"_L1));
    u.email = JsonReader::toString(o.value("email"_L1));
    u.multiSession = JsonReader::toBool(o.value("multiSession"_L1), false);
    u.parentId = JsonReader::optId(o.value("parentId"_L1));
    const QJsonValue roles = o.value("roles"_L1);
    const QJsonArray list = roles.isArray() ? roles.toArray() : QJsonArray{roles};
    for (const QJsonValue &r : list) {
        const QString name =
            r.isObject() ? JsonReader::toString(r.toObject().value("name"_L1)) : JsonReader::toString(r);
        if (!name.trimmed().isEmpty())
            u.roles.append(name.trimmed());
    }
    return u;
}

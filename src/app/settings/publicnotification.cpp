/*
 * Converts ticker messages between the broker's JSON and a plain struct. Reading keeps the
 * received object beside the typed fields, and writing starts from that object and overlays four
 * of them.
 */
#include "app/settings/publicnotification.h"

#include "model/jsonreader.h"

#include <QJsonArray>

QJsonObject PublicNotification::toJson() const
{
    // Starting from the received object carries along members that have no field here; createdAt
    // also goes back as it was received, since the field is not written.
    QJsonObject o = raw;
    o.insert(QLatin1String("id"), double(id));
    o.insert(QLatin1String("content"), content);
    o.insert(QLatin1String("priority"), double(priority));
    o.insert(QLatin1String("active"), active);
    return o;
}

PublicNotification PublicNotification::fromJson(const QJsonObject &o)
{
    PublicNotification n;
    n.id = JsonReader::toId(o.value(QLatin1String("id")));
    n.content = JsonReader::toString(o.value(QLatin1String("content")));
    n.priority = JsonReader::toId(o.value(QLatin1String("priority")));
    n.active = JsonReader::toBool(o.value(QLatin1String("active")), false);
    n.createdAt = JsonReader::toDateTimeText(o.value(QLatin1String("createdAt")));
    n.raw = o;
    return n;
}

QList<PublicNotification> PublicNotification::listFromJson(const QJsonValue &v)
{
    QList<PublicNotification> out;
    const QJsonArray list = v.toArray();
    for (const QJsonValue &item : list) {
        if (item.isObject())
            out.append(fromJson(item.toObject()));
    }
    return out;
}

qint64 PublicNotification::priorityFromText(const QString &text)
{
    bool ok = false;
    // Surrounding blanks are allowed, so " 7 " gives 7, while "2.5" or a number beyond 64 bits
    // fails and gives 0.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

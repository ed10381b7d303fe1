/*
 * Turns the status answer into a KiteStatus field by field; toObject() gives an empty object for
 * any other kind of value, so the lookups then find undefined values instead of failing.
 */
#include "app/kite/kitestatus.h"

#include "model/jsonreader.h"

#include <QJsonObject>

KiteStatus KiteStatus::fromJson(const QJsonValue &value)
{
    const QJsonObject o = value.toObject();
    KiteStatus s;
    s.apiStatus = JsonReader::toString(o.value(QLatin1String("apiStatus")));
    s.websocketStatus = JsonReader::toString(o.value(QLatin1String("websocketStatus")));
    s.apiKey = JsonReader::toString(o.value(QLatin1String("apiKey")));
    s.loginTime = JsonReader::toDateTimeText(o.value(QLatin1String("loginTime")));
    return s;
}

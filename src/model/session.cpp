/*
 * Turns one session record into typed fields, holding the login time both parsed and as it came.
 */
#include "model/session.h"

#include "model/jsonreader.h"

Session Session::fromJson(const QJsonObject &o)
{
    Session s;
    s.raw = o;
    s.sessionId = JsonReader::toIdText(o.value(QLatin1String("sessionId")));
    s.userId = JsonReader::toId(o.value(QLatin1String("userId")));
    s.username = JsonReader::toString(o.value(QLatin1String("username")));
    s.role = JsonReader::toString(o.value(QLatin1String("role")));
    s.loginTimeRaw = o.value(QLatin1String("loginTime"));
    // Parsed from the raw copy, so loginTimeRaw has to be set first.
    s.loginTime = JsonReader::toDateTime(s.loginTimeRaw);
    s.ipAddress = JsonReader::toString(o.value(QLatin1String("ipAddress")));
    s.userAgent = JsonReader::toString(o.value(QLatin1String("userAgent")));
    return s;
}

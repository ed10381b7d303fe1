#include "model/session.h"

#include "model/jsonreader.h"

using namespace Qt::Literals::StringLiterals;

Session Session::fromJson(const QJsonObject &o)
{
    Session s;
    s.raw = o;
    s.sessionId = JsonReader::toIdText(o.value("sessionId"_L1));
    s.userId = JsonReader::toId(o.value("userId"_L1));
    s.username = JsonReader::toString(o.value("username"_L1));
    s.role = JsonReader::toString(o.value("role"_L1));
    s.loginTimeRaw = o.value("loginTime"_L1);
    s.loginTime = JsonReader::toDateTime(s.loginTimeRaw);
    s.ipAddress = JsonReader::toString(o.value("ipAddress"_L1));
    s.userAgent = JsonReader::toString(o.value("userAgent"_L1));
    return s;
}

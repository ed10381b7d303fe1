#include "auth/loginsession.h"

QJsonObject LoginSession::toJson() const
{
    return QJsonObject{
        {QStringLiteral("sessionId"), sessionId},
        {QStringLiteral("userId"), double(userId)},
        {QStringLiteral("username"), username},
        {QStringLiteral("role"), role},
        {QStringLiteral("loginTime"), loginTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
        {QStringLiteral("ipAddress"), ipAddress},
        {QStringLiteral("userAgent"), userAgent},
        {QStringLiteral("expiresAt"),
         QDateTime::fromSecsSinceEpoch(expiresAtSecs).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
    };
}

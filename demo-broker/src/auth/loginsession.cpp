/*
 * Renders a session as JSON, passing the login time and the epoch-seconds expiry through
 * BrokerTime so both come out as the same kind of text; isClient is not included.
 */
#include "auth/loginsession.h"

#include "common/brokertime.h"

QJsonObject LoginSession::toJson() const
{
    return QJsonObject{
        {QStringLiteral("sessionId"), sessionId},
        {QStringLiteral("userId"), double(userId)},
        {QStringLiteral("username"), username},
        {QStringLiteral("role"), role},
        {QStringLiteral("loginTime"), BrokerTime::text(loginTime)},
        {QStringLiteral("ipAddress"), ipAddress},
        {QStringLiteral("userAgent"), userAgent},
        {QStringLiteral("expiresAt"), BrokerTime::text(QDateTime::fromSecsSinceEpoch(expiresAtSecs))},
    };
}

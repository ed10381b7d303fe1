/*
 * Builds a Client from the backend's JSON object and gives the label, id and status texts for it.
 * fromJson() reads the fields through JsonReader and keeps the whole object in raw, so keys
 * without a member of their own stay reachable.
 */
#include "model/client.h"

#include "model/jsonreader.h"

Client Client::fromJson(const QJsonObject &o)
{
    Client c;
    c.raw = o;
    c.id = JsonReader::toId(o.value(QLatin1String("id")));
    c.userId = JsonReader::optId(o.value(QLatin1String("userId")));
    c.username = JsonReader::toString(o.value(QLatin1String("username")));
    c.email = JsonReader::toString(o.value(QLatin1String("email")));
    c.mobile = JsonReader::toString(o.value(QLatin1String("mobile")));
    c.parentId = JsonReader::optId(o.value(QLatin1String("parentId")));
    const QJsonValue policy = o.value(QLatin1String("tradingPolicy"));
    if (policy.isObject())
        c.tradingPolicyId = JsonReader::optId(policy.toObject().value(QLatin1String("id")));
    else if (!policy.isNull() && !policy.isUndefined())
        c.tradingPolicyId = JsonReader::optId(policy); // a bare id in place of the record
    // Still empty when tradingPolicy is absent, null or gave no id; a null tradingPolicy beside a
    // tradingPolicyId of 7 is settled by the 7.
    if (!c.tradingPolicyId)
        c.tradingPolicyId = JsonReader::optId(o.value(QLatin1String("tradingPolicyId")));
    // The second arguments repeat the member defaults in the struct, so a change to one belongs in
    // both.
    c.withdrawalAllowed = JsonReader::toBool(o.value(QLatin1String("withdrawalAllowed")), true);
    c.depositAllowed = JsonReader::toBool(o.value(QLatin1String("depositAllowed")), true);
    c.tradingFrozen = JsonReader::toBool(o.value(QLatin1String("tradingFrozen")), false);
    c.ignoreLiquidation = JsonReader::toBool(o.value(QLatin1String("ignoreLiquidation")), false);
    c.multiSession = JsonReader::toBool(o.value(QLatin1String("multiSession")), false);
    c.enabled = JsonReader::toBool(o.value(QLatin1String("enabled")), true);
    c.walletBalance = JsonReader::toDouble(o.value(QLatin1String("walletBalance")));
    c.creditBalance = JsonReader::toDouble(o.value(QLatin1String("creditBalance")));
    return c;
}

QString Client::navigatorLabel() const
{
    return QString::number(id) + QLatin1String(": ") + username.toUpper();
}

QString Client::hashId() const
{
    return u'#' + QString::number(id);
}

QString Client::statusText() const
{
    return enabled ? QStringLiteral("Active") : QStringLiteral("Disabled");
}

// Compares decimal texts, so " 7 " matches id 7 after trimming but "007" does not.
bool Client::matchesId(const QString &idText) const
{
    const QString wanted = idText.trimmed();
    if (wanted.isEmpty())
        return false;
    // userId is tested before it is read, because dereferencing an empty optional is undefined.
    return QString::number(id) == wanted || (userId && QString::number(*userId) == wanted);
}

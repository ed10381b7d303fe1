#include "model/client.h"

#include "model/jsonreader.h"

using namespace Qt::Literals::StringLiterals;

Client Client::fromJson(const QJsonObject &o)
{
    Client c;
    c.raw = o;
    c.id = JsonReader::toId(o.value("id"_L1));
    c.userId = JsonReader::optId(o.value("userId"_L1));
    c.username = JsonReader::toString(o.value("username"_L1));
    c.email = JsonReader::toString(o.value("email"_L1));
    c.mobile = JsonReader::toString(o.value("mobile"_L1));
    c.parentId = JsonReader::optId(o.value("parentId"_L1));
    const QJsonValue policy = o.value("tradingPolicy"_L1);
    if (policy.isObject())
        c.tradingPolicyId = JsonReader::optId(policy.toObject().value("id"_L1));
    else if (!policy.isNull() && !policy.isUndefined())
        c.tradingPolicyId = JsonReader::optId(policy); // a bare id in place of the record
    if (!c.tradingPolicyId)
        c.tradingPolicyId = JsonReader::optId(o.value("tradingPolicyId"_L1));
    c.withdrawalAllowed = JsonReader::toBool(o.value("withdrawalAllowed"_L1), true);
    c.depositAllowed = JsonReader::toBool(o.value("depositAllowed"_L1), true);
    c.tradingFrozen = JsonReader::toBool(o.value("tradingFrozen"_L1), false);
    c.ignoreLiquidation = JsonReader::toBool(o.value("ignoreLiquidation"_L1), false);
    c.multiSession = JsonReader::toBool(o.value("multiSession"_L1), false);
    c.enabled = JsonReader::toBool(o.value("enabled"_L1), true);
    c.walletBalance = JsonReader::toDouble(o.value("walletBalance"_L1));
    c.creditBalance = JsonReader::toDouble(o.value("creditBalance"_L1));
    return c;
}

QString Client::navigatorLabel() const
{
    return QString::number(id) + ": "_L1 + username.toUpper();
}

QString Client::hashId() const
{
    return u'#' + QString::number(id);
}

QString Client::statusText() const
{
    return enabled ? u"Active"_s : u"Disabled"_s;
}

bool Client::matchesId(const QString &idText) const
{
    const QString wanted = idText.trimmed();
    if (wanted.isEmpty())
        return false;
    return QString::number(id) == wanted || (userId && QString::number(*userId) == wanted);
}

#include "model/risk.h"

#include "model/jsonreader.h"

using namespace Qt::Literals::StringLiterals;

Risk Risk::fromJson(const QJsonObject &o)
{
    Risk r;
    r.raw = o;
    r.walletBalance = JsonReader::toDouble(o.value("walletBalance"_L1));
    r.balance = JsonReader::toDouble(o.value("balance"_L1));
    if (r.balance == 0.0)
        r.balance = r.walletBalance;
    r.creditBalance = JsonReader::toDouble(o.value("creditBalance"_L1));
    r.usedMargin = JsonReader::toDouble(o.value("usedMargin"_L1));
    r.blockedMargin = JsonReader::toDouble(o.value("blockedMargin"_L1));
    r.unrealizedPnL = JsonReader::optDouble(o.value("unrealizedPnL"_L1));
    r.pnl = JsonReader::optDouble(o.value("pnl"_L1));
    return r;
}

double Risk::loadPnl() const
{
    if (unrealizedPnL && *unrealizedPnL != 0.0)
        return *unrealizedPnL;
    if (pnl && *pnl != 0.0)
        return *pnl;
    return 0.0;
}

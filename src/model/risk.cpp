/*
 * Reads an account's risk figures and keeps the two optional profit figures apart, so that the
 * choice between them is made only when a caller asks.
 */
#include "model/risk.h"

#include "model/jsonreader.h"

Risk Risk::fromJson(const QJsonObject &o)
{
    Risk r;
    r.raw = o;
    r.walletBalance = JsonReader::toDouble(o.value(QLatin1String("walletBalance")));
    r.balance = JsonReader::toDouble(o.value(QLatin1String("balance")));
    if (r.balance == 0.0)
        r.balance = r.walletBalance;
    r.creditBalance = JsonReader::toDouble(o.value(QLatin1String("creditBalance")));
    r.usedMargin = JsonReader::toDouble(o.value(QLatin1String("usedMargin")));
    r.blockedMargin = JsonReader::toDouble(o.value(QLatin1String("blockedMargin")));
    r.unrealizedPnL = JsonReader::optDouble(o.value(QLatin1String("unrealizedPnL")));
    r.pnl = JsonReader::optDouble(o.value(QLatin1String("pnl")));
    return r;
}

double Risk::loadPnl() const
{
    // A figure of exactly 0 is passed over like a missing one: `unrealizedPnL` 0 with `pnl` 25
    // gives 25.
    if (unrealizedPnL && *unrealizedPnL != 0.0)
        return *unrealizedPnL;
    if (pnl && *pnl != 0.0)
        return *pnl;
    return 0.0;
}

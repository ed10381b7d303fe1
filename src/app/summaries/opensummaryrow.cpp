/*
 * Parses one open-position record into a typed row and settles which of its two quantity members
 * counts. Optional figures stay empty when absent, which lets the fallbacks for price and quantity
 * take over.
 */
#include "app/summaries/opensummaryrow.h"

#include "model/jsonreader.h"

#include <cmath>

OpenSummaryRow OpenSummaryRow::fromJson(const QJsonObject &o)
{
    using namespace JsonReader;
    OpenSummaryRow r;
    r.clientId = toId(o.value(QLatin1String("clientId")));
    r.clientUsername = toString(o.value(QLatin1String("clientUsername")));
    r.symbol = toString(o.value(QLatin1String("symbol")));
    r.instrumentToken = toId(o.value(QLatin1String("instrumentToken")));
    // isLong needs exactly "LONG"; an unnormalised " long " would be priced as a short.
    r.side = toString(o.value(QLatin1String("side"))).trimmed().toUpper();
    r.averagePrice = toDouble(o.value(QLatin1String("averagePrice")));
    r.currentPrice = optDouble(o.value(QLatin1String("currentPrice")));
    r.absQuantity = optDouble(o.value(QLatin1String("absQuantity")));
    r.netQuantity = optDouble(o.value(QLatin1String("netQuantity")));
    r.productType = toString(o.value(QLatin1String("productType")));
    r.openedAt = toDateTimeText(o.value(QLatin1String("openedAt")));
    return r;
}

double OpenSummaryRow::quantity() const
{
    // A present 0 also wins over netQuantity. With absQuantity absent, a netQuantity of -75 gives
    // 75.
    if (absQuantity)
        return *absQuantity;
    return std::abs(netQuantity.value_or(0.0));
}

/*
 * Turns one JSON record of a closed trade into a typed row and keeps the record itself beside it.
 * The typed fields are normalised once here, while rawText goes back to the kept record for values
 * as they came.
 */
#include "app/summaries/closedsummaryrow.h"

#include "model/jsonreader.h"

ClosedSummaryRow ClosedSummaryRow::fromJson(const QJsonObject &o)
{
    using namespace JsonReader;
    ClosedSummaryRow r;
    r.raw = o;
    r.clientId = toId(o.value(QLatin1String("clientId")));
    r.clientUsername = toString(o.value(QLatin1String("clientUsername")));
    r.orderId = toIdText(o.value(QLatin1String("orderId")));
    r.positionId = toIdText(o.value(QLatin1String("positionId")));
    r.symbol = toString(o.value(QLatin1String("symbol")));
    r.exchange = toString(o.value(QLatin1String("exchange")));
    // isBuySide compares with exact capitals, so " buy " has to become "BUY" here.
    r.side = toString(o.value(QLatin1String("side"))).trimmed().toUpper();
    // These four stay optional, so a missing figure can be told from a real 0.
    r.quantity = optDouble(o.value(QLatin1String("quantity")));
    r.entryPrice = optDouble(o.value(QLatin1String("entryPrice")));
    r.exitPrice = optDouble(o.value(QLatin1String("exitPrice")));
    r.realizedPnL = optDouble(o.value(QLatin1String("realizedPnL")));
    r.productType = toString(o.value(QLatin1String("productType")));
    r.openTime = toDateTimeText(o.value(QLatin1String("openTime")));
    r.closeTime = toDateTimeText(o.value(QLatin1String("closeTime")));
    r.duration = toString(o.value(QLatin1String("duration")));
    return r;
}

QString ClosedSummaryRow::rawText(QLatin1StringView key) const
{
    return JsonReader::toString(raw.value(key));
}

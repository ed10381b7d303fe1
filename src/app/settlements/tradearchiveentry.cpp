/*
 * Builds a trade entry from one JSON object and classifies its side. The received object is kept
 * whole in `raw` beside the parsed fields.
 */
#include "app/settlements/tradearchiveentry.h"

#include "model/jsonreader.h"

TradeArchiveEntry TradeArchiveEntry::fromJson(const QJsonObject &o)
{
    TradeArchiveEntry t;
    t.id = JsonReader::toId(o.value(QLatin1String("id")));
    t.symbol = JsonReader::toString(o.value(QLatin1String("symbol")));
    t.side = JsonReader::toString(o.value(QLatin1String("side")));
    t.quantity = JsonReader::toDouble(o.value(QLatin1String("quantity")));
    // The common price stands in for each missing leg separately: price 100 with only exitPrice
    // 105 given yields entry 100 and exit 105.
    const double price = JsonReader::toDouble(o.value(QLatin1String("price")));
    t.entryPrice = JsonReader::optDouble(o.value(QLatin1String("entryPrice"))).value_or(price);
    t.exitPrice = JsonReader::optDouble(o.value(QLatin1String("exitPrice"))).value_or(price);
    t.realizedPnL = JsonReader::toDouble(o.value(QLatin1String("realizedPnL")));
    t.createdAt = JsonReader::toDateTimeText(o.value(QLatin1String("createdAt")));
    t.raw = o;
    return t;
}

bool TradeArchiveEntry::isBuy() const
{
    // Upper-casing makes the match ignore case, so "long" counts as a buy too.
    const QString s = side.toUpper();
    return s == QLatin1String("LONG") || s == QLatin1String("BUY");
}

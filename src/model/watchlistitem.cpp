/*
 * Converts a watchlist entry between JSON and fields, keeping the token as text and giving it as a
 * number on request.
 */
#include "model/watchlistitem.h"

#include "model/jsonreader.h"

WatchlistItem WatchlistItem::fromJson(const QJsonObject &o)
{
    WatchlistItem w;
    w.raw = o;
    w.instrumentToken =
        JsonReader::toIdText(JsonReader::first(o, {QLatin1String("instrumentToken"), QLatin1String("token")}));
    w.symbol = JsonReader::toString(JsonReader::first(o, {QLatin1String("symbol"), QLatin1String("tradingsymbol")}));
    w.exchange = JsonReader::toString(o.value(QLatin1String("exchange")));
    w.expiry = JsonReader::toString(o.value(QLatin1String("expiry")));
    return w;
}

QJsonObject WatchlistItem::toJson() const
{
    // Starts empty, so members found only in `raw` do not reach the output.
    QJsonObject o;
    o.insert(QLatin1String("instrumentToken"), instrumentToken);
    o.insert(QLatin1String("symbol"), symbol);
    o.insert(QLatin1String("exchange"), exchange);
    o.insert(QLatin1String("expiry"), expiry);
    return o;
}

qint64 WatchlistItem::tokenValue() const
{
    // Wrapped as a JSON value so that the text passes through the shared id reader.
    return JsonReader::toId(QJsonValue(instrumentToken));
}

#include "model/watchlistitem.h"

#include "model/jsonreader.h"

using namespace Qt::Literals::StringLiterals;

WatchlistItem WatchlistItem::fromJson(const QJsonObject &o)
{
    WatchlistItem w;
    w.raw = o;
    w.instrumentToken = JsonReader::toIdText(JsonReader::first(o, {"instrumentToken"_L1, "token"_L1}));
    w.symbol = JsonReader::toString(JsonReader::first(o, {"symbol"_L1, "tradingsymbol"_L1}));
    w.exchange = JsonReader::toString(o.value("exchange"_L1));
    w.expiry = JsonReader::toString(o.value("expiry"_L1));
    return w;
}

QJsonObject WatchlistItem::toJson() const
{
    QJsonObject o;
    o.insert("instrumentToken"_L1, instrumentToken);
    o.insert("symbol"_L1, symbol);
    o.insert("exchange"_L1, exchange);
    o.insert("expiry"_L1, expiry);
    return o;
}

qint64 WatchlistItem::tokenValue() const
{
    return JsonReader::toId(QJsonValue(instrumentToken));
}

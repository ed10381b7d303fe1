#include "model/symbol.h"

#include "model/jsonreader.h"
#include "model/symboldisplayname.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

Symbol Symbol::fromJson(const QJsonObject &o)
{
    Symbol s;
    s.raw = o;
    s.id = JsonReader::toId(o.value("id"_L1));
    s.instrumentToken = JsonReader::toId(JsonReader::first(o, {"instrumentToken"_L1, "token"_L1}));
    s.tradingsymbol = JsonReader::toString(JsonReader::first(o, {"tradingsymbol"_L1, "tradingSymbol"_L1, "symbol"_L1}));
    s.name = JsonReader::toString(o.value("name"_L1));
    s.exchange = JsonReader::toString(o.value("exchange"_L1));
    s.segment = JsonReader::toString(o.value("segment"_L1));
    s.expiry = JsonReader::toString(o.value("expiry"_L1));
    s.lotSize = JsonReader::optDouble(o.value("lotSize"_L1));
    s.minLot = JsonReader::optDouble(o.value("minLot"_L1));
    s.maxLot = JsonReader::optDouble(o.value("maxLot"_L1));
    s.minQty = JsonReader::optDouble(o.value("minQty"_L1));
    s.maxQty = JsonReader::optDouble(o.value("maxQty"_L1));
    s.active = JsonReader::toBool(o.value("active"_L1), true);
    return s;
}

QJsonObject Symbol::toJson() const
{
    QJsonObject o = raw;
    if (id != 0)
        o.insert("id"_L1, id);
    if (instrumentToken != 0 || o.contains("instrumentToken"_L1))
        o.insert("instrumentToken"_L1, instrumentToken);
    o.insert("tradingsymbol"_L1, tradingsymbol);
    if (!name.isEmpty() || o.contains("name"_L1))
        o.insert("name"_L1, name);
    o.insert("exchange"_L1, exchange);
    if (!segment.isEmpty() || o.contains("segment"_L1))
        o.insert("segment"_L1, segment);
    if (!expiry.isEmpty() || o.contains("expiry"_L1))
        o.insert("expiry"_L1, expiry);
    auto put = [&o](QLatin1StringView key, const std::optional<double> &v) {
        if (v)
            o.insert(key, *v);
    };
    put("lotSize"_L1, lotSize);
    put("minLot"_L1, minLot);
    put("maxLot"_L1, maxLot);
    put("minQty"_L1, minQty);
    put("maxQty"_L1, maxQty);
    o.insert("active"_L1, active);
    return o;
}

QString Symbol::displayName() const
{
    return symbolDisplayName(tradingsymbol, name);
}

void Symbol::setLotSize(double v)
{
    lotSize = v;
    maxQty = v * maxLot.value_or(0.0);
}

void Symbol::setMaxLot(double v)
{
    maxLot = v;
    maxQty = lotSize.value_or(0.0) * v;
}

QStringList Symbol::exchangeListFromJson(const QJsonValue &v)
{
    QStringList out;
    const QJsonArray list = JsonReader::toArray(v);
    for (const QJsonValue &item : list) {
        QString code;
        if (item.isObject())
            code = JsonReader::toString(JsonReader::first(item.toObject(), {"code"_L1, "exchange"_L1, "name"_L1}));
        else
            code = JsonReader::toString(item);
        code = code.trimmed();
        if (!code.isEmpty())
            out.append(code);
    }
    return out;
}

/*
 * Converts script records between JSON and typed fields, keeping the received object so that
 * members not modelled here survive an edit. Reading accepts several spellings for some keys,
 * while writing uses one spelling for each field. The two setters keep the quantity limit in step
 * with lot size and maximum lots, so an edit made through them reaches toJson() with matching
 * figures.
 */
#include "model/symbol.h"

#include "model/jsonreader.h"
#include "model/symboldisplayname.h"

#include <QJsonArray>

Symbol Symbol::fromJson(const QJsonObject &o)
{
    Symbol s;
    s.raw = o;
    s.id = JsonReader::toId(o.value(QLatin1String("id")));
    s.instrumentToken =
        JsonReader::toId(JsonReader::first(o, {QLatin1String("instrumentToken"), QLatin1String("token")}));
    s.tradingsymbol = JsonReader::toString(JsonReader::first(
        o, {QLatin1String("tradingsymbol"), QLatin1String("tradingSymbol"), QLatin1String("symbol")}));
    s.name = JsonReader::toString(o.value(QLatin1String("name")));
    s.exchange = JsonReader::toString(o.value(QLatin1String("exchange")));
    s.segment = JsonReader::toString(o.value(QLatin1String("segment")));
    s.expiry = JsonReader::toString(o.value(QLatin1String("expiry")));
    s.lotSize = JsonReader::optDouble(o.value(QLatin1String("lotSize")));
    s.minLot = JsonReader::optDouble(o.value(QLatin1String("minLot")));
    s.maxLot = JsonReader::optDouble(o.value(QLatin1String("maxLot")));
    s.minQty = JsonReader::optDouble(o.value(QLatin1String("minQty")));
    s.maxQty = JsonReader::optDouble(o.value(QLatin1String("maxQty")));
    s.active = JsonReader::toBool(o.value(QLatin1String("active")), true);
    return s;
}

QJsonObject Symbol::toJson() const
{
    // A record read under another spelling, such as `token`, keeps that member with its received
    // value beside the one written here.
    QJsonObject o = raw;
    // An id of 0 is not written, so a script built from scratch goes out without the member.
    if (id != 0)
        o.insert(QLatin1String("id"), id);
    // An unset value is written only where the member already exists. This lets a cleared field
    // overwrite the received one without adding empty members to a record that never had them.
    // Name, segment and expiry follow the same rule.
    if (instrumentToken != 0 || o.contains(QLatin1String("instrumentToken")))
        o.insert(QLatin1String("instrumentToken"), instrumentToken);
    o.insert(QLatin1String("tradingsymbol"), tradingsymbol);
    if (!name.isEmpty() || o.contains(QLatin1String("name")))
        o.insert(QLatin1String("name"), name);
    o.insert(QLatin1String("exchange"), exchange);
    if (!segment.isEmpty() || o.contains(QLatin1String("segment")))
        o.insert(QLatin1String("segment"), segment);
    if (!expiry.isEmpty() || o.contains(QLatin1String("expiry")))
        o.insert(QLatin1String("expiry"), expiry);
    auto put = [&o](QLatin1StringView key, const std::optional<double> &v) {
        if (v)
            o.insert(key, *v);
    };
    put(QLatin1String("lotSize"), lotSize);
    put(QLatin1String("minLot"), minLot);
    put(QLatin1String("maxLot"), maxLot);
    put(QLatin1String("minQty"), minQty);
    put(QLatin1String("maxQty"), maxQty);
    o.insert(QLatin1String("active"), active);
    return o;
}

QString Symbol::displayName() const
{
    return symbolDisplayName(tradingsymbol, name);
}

void Symbol::setLotSize(double v)
{
    lotSize = v;
    // Replaces any received maxQty. Lot size 50 with 20 maximum lots gives 1000.
    maxQty = v * maxLot.value_or(0.0);
}

void Symbol::setMaxLot(double v)
{
    maxLot = v;
    // Either setter may run first, since the later call sees both values.
    maxQty = lotSize.value_or(0.0) * v;
}

QStringList Symbol::exchangeListFromJson(const QJsonValue &v)
{
    QStringList out;
    const QJsonArray list = JsonReader::toArray(v);
    for (const QJsonValue &item : list) {
        QString code;
        if (item.isObject())
            code = JsonReader::toString(JsonReader::first(
                item.toObject(), {QLatin1String("code"), QLatin1String("exchange"), QLatin1String("name")}));
        else
            code = JsonReader::toString(item);
        code = code.trimmed();
        // Duplicate codes are kept, as nothing here compares them.
        if (!code.isEmpty())
            out.append(code);
    }
    return out;
}

/*
 * Reads one position from JSON, keeping ids and figures optional so that a missing value differs
 * from 0, and keeping the quantity as text.
 */
#include "app/risk/highriskrow.h"

#include "model/jsonreader.h"

#include <QLocale>

namespace {

QString asReceived(const QJsonValue &v)
{
    // The shortest form has just enough digits to read back as the same double: 75.0 becomes "75"
    // and 0.5 stays "0.5". Null, true/false and nested values fall through to an empty text.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.isString())
        return v.toString().trimmed();
    return QString();
}

} // namespace

HighRiskRow HighRiskRow::fromJson(const QJsonObject &o)
{
    HighRiskRow r;
    r.id = JsonReader::optId(o.value(QLatin1String("id")));
    r.clientId = JsonReader::optId(o.value(QLatin1String("clientId")));
    r.clientName = JsonReader::toString(o.value(QLatin1String("clientName")));
    r.symbol = JsonReader::toString(o.value(QLatin1String("symbol")));
    r.quantityText = asReceived(o.value(QLatin1String("quantity")));
    r.buyPrice = JsonReader::optDouble(o.value(QLatin1String("buyPrice")));
    r.currentPrice = JsonReader::optDouble(o.value(QLatin1String("currentPrice")));
    r.exposure = JsonReader::optDouble(o.value(QLatin1String("exposure")));
    r.pnl = JsonReader::optDouble(o.value(QLatin1String("pnl")));
    return r;
}

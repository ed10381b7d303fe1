/*
 * Turns a quote into the JSON record clients receive; toTickBody() serialises what toJson()
 * builds, so a field added there reaches both forms.
 */
#include "market/quote.h"

#include <QJsonDocument>

#include <cmath>

namespace {
double round2(double value)
{
    return std::round(value * 100.0) / 100.0;
}
// Four decimals match the precision roundToTick() leaves in a price.
double round4(double value)
{
    return std::round(value * 10000.0) / 10000.0;
}
} // namespace

QJsonObject Quote::toJson() const
{
    // Rounded once because two fields carry it: a last price of 101.234 against a close of 100 is
    // sent as 1.23, and a close of 0 gives 0.
    const double pct = round2(changePercent());
    return QJsonObject{
        {QStringLiteral("token"), token},
        {QStringLiteral("instrumentToken"), token},
        {QStringLiteral("symbol"), symbol},
        {QStringLiteral("exchange"), exchange},
        {QStringLiteral("ltp"), round4(ltp)},
        {QStringLiteral("bid"), round4(bid)},
        {QStringLiteral("ask"), round4(ask)},
        {QStringLiteral("open"), round4(open)},
        {QStringLiteral("high"), round4(high)},
        {QStringLiteral("low"), round4(low)},
        {QStringLiteral("close"), round4(close)},
        {QStringLiteral("change"), pct},
        {QStringLiteral("changePercent"), pct},
        {QStringLiteral("netChange"), round4(netChange())},
        {QStringLiteral("volume"), volume},
        {QStringLiteral("lastQuantity"), lastQuantity},
        {QStringLiteral("timestamp"), timestamp.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("expiry"), expiry},
    };
}

QByteArray Quote::toTickBody() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

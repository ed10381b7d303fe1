/*
 * Builds the JSON body of a manual trade, with its members in a fixed order.
 */
#include "app/manualposition/manualtradeentry.h"

#include "model/format.h"

namespace {
// Text that parses entirely as a 64-bit integer becomes a JSON number, so "1042" is sent as 1042;
// other text, the empty string included, stays a string.
QJsonValue idValue(const QString &id)
{
    bool numeric = false;
    const qint64 n = id.toLongLong(&numeric);
    return numeric ? QJsonValue(double(n)) : QJsonValue(id);
}
} // namespace

OrderedJsonObject ManualTradeEntry::body() const
{
    return {
        {QStringLiteral("clientId"), idValue(clientId)},
        {QStringLiteral("symbol"), symbol},
        {QStringLiteral("exchange"), exchange},
        {QStringLiteral("side"), side},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("isLot"), isLot},
        {QStringLiteral("price"), price},
        {QStringLiteral("comment"), comment},
        {QStringLiteral("brokerage"), 0},
        {QStringLiteral("productType"), productType},
        {QStringLiteral("transactionDate"),
         transactionTime.isValid() ? QJsonValue(Format::utcMillisZ(transactionTime)) : QJsonValue(QJsonValue::Null)},
    };
}

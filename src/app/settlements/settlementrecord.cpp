/*
 * Reads one settlement object into typed fields and keeps the object itself beside them. The
 * reference, period and adjustment texts are derived from the typed fields on each call. rawText()
 * goes back to the received object instead, for values that must appear as they came.
 */
#include "app/settlements/settlementrecord.h"

#include "model/jsonreader.h"

SettlementRecord SettlementRecord::fromJson(const QJsonObject &o)
{
    SettlementRecord r;
    r.id = JsonReader::toId(o.value(QLatin1String("id")));
    r.clientId = JsonReader::toId(o.value(QLatin1String("clientId")));
    r.clientUsername = JsonReader::toString(o.value(QLatin1String("clientUsername")));
    r.weekStart = JsonReader::toString(o.value(QLatin1String("weekStart")));
    r.weekEnd = JsonReader::toString(o.value(QLatin1String("weekEnd")));
    r.settlementType = JsonReader::toString(o.value(QLatin1String("settlementType")));
    r.floatingPnlSettled = JsonReader::toDouble(o.value(QLatin1String("floatingPnlSettled")));
    r.adjustmentAmount = JsonReader::toDouble(o.value(QLatin1String("adjustmentAmount")));
    r.walletBalanceAfter = JsonReader::toDouble(o.value(QLatin1String("walletBalanceAfter")));
    r.status = JsonReader::toString(o.value(QLatin1String("status")));
    r.processedAt = JsonReader::toDateTimeText(o.value(QLatin1String("processedAt")));
    r.processedBy = JsonReader::toString(o.value(QLatin1String("processedBy")));
    // Keeping the object preserves a difference the numbers lose: a missing adjustmentAmount reads
    // as 0 in the field, but as an empty text through rawText().
    r.raw = o;
    return r;
}

QString SettlementRecord::reference() const
{
    // The number is neither padded nor grouped: id 1234 gives "SET-1234".
    return QStringLiteral("SET-%1").arg(id);
}

QString SettlementRecord::periodKind() const
{
    // An empty or unknown type also reads as a full reset.
    return settlementType == QLatin1String("OPEN_POSITIONS") ? QStringLiteral("POSS ONLY")
                                                             : QStringLiteral("FULL RESET");
}

QString SettlementRecord::adjustmentKind(const QString &zeroText) const
{
    if (adjustmentAmount > 0)
        return QStringLiteral("Receivable");
    if (adjustmentAmount < 0)
        return QStringLiteral("Payable");
    return zeroText;
}

QString SettlementRecord::rawText(QLatin1StringView key) const
{
    return JsonReader::toString(raw.value(key));
}

/*
 * Converts instruments between JSON records and the Instrument struct. fromJson() accepts several
 * spellings and numbers given as text, normalises case and spaces, and forces contract figures
 * into usable ranges. A record it cannot use comes back with token 0, which the catalog leaves
 * out. toJson() writes the full record for clients and fills in values that were left open, such
 * as the quantity limits.
 */
#include "market/instrument.h"

#include <QJsonValue>

namespace {

// The fallback covers a missing value, another JSON type and text that does not parse.
double readNumber(const QJsonValue &value, double fallback = 0)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok ? parsed : fallback;
    }
    return fallback;
}

// A JSON number passes through a double and is exact only up to 2^53; a token given as text keeps
// all 64 bits. Unreadable text gives 0.
qint64 readInteger(const QJsonValue &value)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    if (value.isString())
        return value.toString().trimmed().toLongLong();
    return 0;
}

} // namespace

QString Instrument::segmentCode() const
{
    const QString ex = exchange.toUpper();
    // On these derivative exchanges whatever is not CE or PE counts as a future: NFO with CE gives
    // "NFO-OPT", with FUT "NFO-FUT". Other exchanges are their own segment.
    if (ex == QLatin1String("NFO") || ex == QLatin1String("MCX") || ex == QLatin1String("CDS") ||
        ex == QLatin1String("BFO") || ex == QLatin1String("NCO"))
        return ex + (isOption() ? QStringLiteral("-OPT") : QStringLiteral("-FUT"));
    return ex;
}

QJsonObject Instrument::toJson() const
{
    // Unset quantity limits are worked out from lots: lotSize 50 and maxLot 100 give a maxQty of
    // 5000. The expiry rule, series and symbol pattern are not written, so a record read back from
    // this output has a fixed expiry and symbol.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("instrumentToken"), instrumentToken},
        {QStringLiteral("tradingsymbol"), tradingSymbol},
        {QStringLiteral("symbol"), tradingSymbol},
        {QStringLiteral("name"), name},
        {QStringLiteral("exchange"), exchange},
        {QStringLiteral("segment"), segment.isEmpty() ? segmentCode() : segment},
        {QStringLiteral("instrumentType"), instrumentType},
        {QStringLiteral("expiry"), expiry},
        {QStringLiteral("strike"), strike},
        {QStringLiteral("lotSize"), lotSize},
        {QStringLiteral("tickSize"), tickSize},
        {QStringLiteral("minLot"), minLot},
        {QStringLiteral("maxLot"), maxLot},
        {QStringLiteral("minQty"), minQty.value_or(lotSize * minLot)},
        {QStringLiteral("maxQty"), maxQty.value_or(lotSize * maxLot)},
        {QStringLiteral("active"), active},
        {QStringLiteral("basePrice"), basePrice},
    };
}

Instrument Instrument::fromJson(const QJsonObject &json)
{
    Instrument in;
    in.id = readInteger(json.value(QStringLiteral("id")));
    in.instrumentToken = readInteger(json.value(QStringLiteral("instrumentToken")));
    if (in.instrumentToken == 0)
        in.instrumentToken = readInteger(json.value(QStringLiteral("token")));
    // The first spelling with a non-empty value wins.
    for (const char *key : {"tradingsymbol", "tradingSymbol", "symbol"}) {
        in.tradingSymbol = json.value(QLatin1String(key)).toString().trimmed().toUpper();
        if (!in.tradingSymbol.isEmpty())
            break;
    }
    in.name = json.value(QStringLiteral("name")).toString().trimmed();
    in.exchange = json.value(QStringLiteral("exchange")).toString().trimmed().toUpper();
    in.segment = json.value(QStringLiteral("segment")).toString().trimmed();
    in.instrumentType = json.value(QStringLiteral("instrumentType")).toString().trimmed().toUpper();
    in.expiry = json.value(QStringLiteral("expiry")).toString().trimmed();
    in.strike = readNumber(json.value(QStringLiteral("strike")));
    in.lotSize = qMax(1.0, readNumber(json.value(QStringLiteral("lotSize")), 1));
    in.tickSize = readNumber(json.value(QStringLiteral("tickSize")), 0.05);
    if (in.tickSize <= 0)
        in.tickSize = 0.05;
    in.basePrice = readNumber(json.value(QStringLiteral("basePrice")));
    if (in.basePrice <= 0)
        in.basePrice = readNumber(json.value(QStringLiteral("lastPrice")));
    in.minLot = qMax(1.0, readNumber(json.value(QStringLiteral("minLot")), 1));
    // The upper limit never falls below the lower one: minLot 200 without a maxLot gives 200, not
    // 100.
    in.maxLot = qMax(in.minLot, readNumber(json.value(QStringLiteral("maxLot")), 100));
    // Only a JSON number sets the limit. Otherwise it stays unset, and toJson() derives it from
    // the lots.
    if (json.value(QStringLiteral("minQty")).isDouble())
        in.minQty = json.value(QStringLiteral("minQty")).toDouble();
    if (json.value(QStringLiteral("maxQty")).isDouble())
        in.maxQty = json.value(QStringLiteral("maxQty")).toDouble();
    in.active = json.value(QStringLiteral("active")).toBool(true);
    in.expiryRule = json.value(QStringLiteral("expiryRule")).toString().trimmed().toUpper();
    // A negative series becomes 0, the nearest contract.
    in.series = int(qMax<qint64>(0, readInteger(json.value(QStringLiteral("series")))));
    in.symbolPattern = json.value(QStringLiteral("symbolPattern")).toString().trimmed().toUpper();
    // The defaults for type and exchange must come before the segment, because segmentCode() reads
    // both.
    if (in.instrumentType.isEmpty())
        in.instrumentType = QStringLiteral("EQ");
    if (in.exchange.isEmpty())
        in.exchange = QStringLiteral("NSE");
    if (in.segment.isEmpty())
        in.segment = in.segmentCode();
    // Without a symbol the record is unusable, whatever its token.
    if (in.tradingSymbol.isEmpty())
        in.instrumentToken = 0;
    return in;
}

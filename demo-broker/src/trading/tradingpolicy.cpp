/*
 * Builds the rule set a client trades under, either from a JSON record or as a built-in permissive
 * default, and answers whether a segment may be traded. Reading is tolerant: a missing or unusable
 * value falls back to a default instead of raising an error. Segment codes and map keys are
 * trimmed and upper-cased on the way in, and the segment check relies on that when it compares
 * them.
 */
#include "trading/tradingpolicy.h"

#include "trading/jsonread.h"

#include <QJsonArray>

#include <algorithm>

namespace {

// Keys that differ just in case or surrounding spaces collapse into one, and the one iterated
// later wins. Entries without a readable number are dropped, and a value that is not an object
// gives an empty map.
QHash<QString, double> readNumberMap(const QJsonValue &value)
{
    QHash<QString, double> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (const auto n = JsonRead::number(it.value()))
            map.insert(it.key().trimmed().toUpper(), *n);
    }
    return map;
}

// Zero, negative and unreadable values all become "not set", so a record with maxOrderValue 0
// carries no limit rather than a limit of zero.
std::optional<double> positiveOrNone(const QJsonValue &value)
{
    const auto n = JsonRead::number(value);
    if (n && *n > 0)
        return n;
    return std::nullopt;
}

} // namespace

// An empty object gives id 0, FLAT brokerage of 0 and every permission flag true, but no segments,
// so allowsSegment() then refuses every code.
TradingPolicy TradingPolicy::fromJson(const QJsonObject &json)
{
    TradingPolicy p;
    p.id = JsonRead::integer(json.value(QStringLiteral("id"))).value_or(0);
    p.name = JsonRead::text(json.value(QStringLiteral("name")));
    const QString brokerageType = JsonRead::text(json.value(QStringLiteral("brokerageType"))).toUpper();
    // Any other text keeps the FLAT default.
    if (brokerageType == QLatin1String("PERCENT"))
        p.brokerageType = brokerageType;
    p.brokerageValue = qMax(0.0, JsonRead::number(json.value(QStringLiteral("brokerageValue"))).value_or(0));
    p.maxOrderValue = positiveOrNone(json.value(QStringLiteral("maxOrderValue")));
    p.dailyLossLimit = positiveOrNone(json.value(QStringLiteral("dailyLossLimit")));
    if (const auto n = JsonRead::integer(json.value(QStringLiteral("maxOpenPositions"))); n && *n > 0)
        p.maxOpenPositions = int(*n);

    const QJsonValue segments = json.value(QStringLiteral("allowedSegments"));
    QStringList codes;
    if (segments.isArray()) {
        for (const QJsonValue &v : segments.toArray())
            codes.append(v.toString());
    } else {
        codes = segments.toString().split(QLatin1Char(','));
    }
    // Blank pieces must be skipped because splitting an absent value still yields one empty
    // string. "nse, NFO,nse" ends up as NSE and NFO.
    for (const QString &code : codes) {
        const QString c = code.trimmed().toUpper();
        if (!c.isEmpty() && !p.allowedSegments.contains(c))
            p.allowedSegments.append(c);
    }

    p.intradayAllowed = JsonRead::boolean(json.value(QStringLiteral("intradayAllowed")), true);
    p.positionalAllowed = JsonRead::boolean(json.value(QStringLiteral("positionalAllowed")), true);
    p.active = JsonRead::boolean(json.value(QStringLiteral("active")), true);
    p.maintenanceMarginPercent = positiveOrNone(json.value(QStringLiteral("maintenanceMarginPercent")));
    p.segmentMargins = readNumberMap(json.value(QStringLiteral("segmentMargins")));
    p.intradaySegmentMargins = readNumberMap(json.value(QStringLiteral("intradaySegmentMargins")));
    const QJsonObject types = json.value(QStringLiteral("segmentMarginTypes")).toObject();
    // The type text is stored without checking it against the known types; a value that is not a
    // string is stored as empty text.
    for (auto it = types.constBegin(); it != types.constEnd(); ++it)
        p.segmentMarginTypes.insert(it.key().trimmed().toUpper(), it.value().toString().trimmed().toUpper());
    p.scriptMargins = readNumberMap(json.value(QStringLiteral("scriptMargins")));
    p.scriptIntradayMargins = readNumberMap(json.value(QStringLiteral("scriptIntradayMargins")));
    p.optionSellingAllowed = JsonRead::boolean(json.value(QStringLiteral("optionSellingAllowed")), true);
    p.nseOptionSellingMIS = JsonRead::number(json.value(QStringLiteral("nseOptionSellingMIS"))).value_or(0);
    p.nseOptionSellingNRML = JsonRead::number(json.value(QStringLiteral("nseOptionSellingNRML"))).value_or(0);
    p.mcxOptionSellingMIS = JsonRead::number(json.value(QStringLiteral("mcxOptionSellingMIS"))).value_or(0);
    p.mcxOptionSellingNRML = JsonRead::number(json.value(QStringLiteral("mcxOptionSellingNRML"))).value_or(0);
    const auto hold = JsonRead::integer(json.value(QStringLiteral("minHoldTimeSeconds")));
    // Clamping happens in 64 bits before the cast, so a huge number becomes 365 days (31,536,000
    // seconds) instead of wrapping around in int.
    p.minHoldTimeSeconds = int(std::clamp<qint64>(hold.value_or(0), 0, 86400 * 365));
    p.holdTimeApplyToLoss = JsonRead::boolean(json.value(QStringLiteral("holdTimeApplyToLoss")), true);
    p.enableNBP = JsonRead::boolean(json.value(QStringLiteral("enableNBP")), true);
    if (JsonRead::text(json.value(QStringLiteral("deductionType"))).toUpper() == QLatin1String("BALANCE_BASED"))
        p.deductionType = QStringLiteral("BALANCE_BASED");
    return p;
}

TradingPolicy TradingPolicy::permissive()
{
    TradingPolicy p;
    p.name = QStringLiteral("Default");
    // The codes have to be spelled out because an empty list allows nothing. Margins, limits and
    // brokerage stay at their member defaults.
    p.allowedSegments = {QStringLiteral("NSE"),     QStringLiteral("BSE"),     QStringLiteral("NFO-FUT"),
                         QStringLiteral("NFO-OPT"), QStringLiteral("BFO-FUT"), QStringLiteral("BFO-OPT"),
                         QStringLiteral("MCX-FUT"), QStringLiteral("MCX-OPT"), QStringLiteral("NCO-FUT"),
                         QStringLiteral("NCO-OPT"), QStringLiteral("CDS-FUT"), QStringLiteral("CDS-OPT")};
    return p;
}

bool TradingPolicy::allowsSegment(const QString &segmentCode) const
{
    // a bare exchange code ("NFO") opens both of its segments
    const QString code = segmentCode.toUpper();
    // The rule works one way: a listed "NFO" admits "NFO-OPT", but a listed "NFO-OPT" does not
    // admit "NFO" or "NFO-FUT". A code without a dash is its own first section, so both tests then
    // look for the same text.
    return allowedSegments.contains(code) || allowedSegments.contains(code.section(QLatin1Char('-'), 0, 0));
}

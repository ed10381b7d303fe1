/*
 * Converts a policy between the server's JSON and the texts that the editor's fields hold.
 * fromJson() turns numbers into text with numberText(), and saveBody() reads them back with
 * readDecimal() and readInteger(). The margin maps are the exception: they hold JSON numbers
 * throughout and go out unchanged. Reading is lenient in both directions, as a missing or
 * unreadable value falls back to a default, an empty text, null or 0 instead of failing the whole
 * record.
 */
#include "app/policies/policyrecord.h"

#include "model/jsonreader.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// The fallback covers a member without a usable number, so an absent limit becomes "" while an
// absent brokerageValue becomes "0".
QString numberMember(const QJsonObject &o, QLatin1StringView key, const QString &fallback = {})
{
    const std::optional<double> v = JsonReader::optDouble(o.value(key));
    return v ? PolicyRecord::numberText(*v) : fallback;
}

/// A map of numbers; members that are not numbers are left out.
QJsonObject numberMap(const QJsonValue &v)
{
    QJsonObject map;
    const QJsonObject o = v.toObject();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        // Inserting the converted double makes the entry a JSON number, which mapText() and
        // cryptoMargin() require through isDouble().
        if (const std::optional<double> n = JsonReader::optDouble(it.value()))
            map.insert(it.key(), *n);
    }
    return map;
}

// Null keeps "not set" apart from 0: "" gives null and "0" gives 0.
QJsonValue decimalOrNull(const QString &text)
{
    const std::optional<double> v = PolicyRecord::readDecimal(text);
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

} // namespace

PolicyRecord PolicyRecord::fromJson(const QJsonObject &o)
{
    PolicyRecord p;
    // Without a readable id the record stays without one, and PolicyEditorModel then treats it as
    // a new policy.
    if (const std::optional<qint64> id = JsonReader::optId(o.value(QLatin1String("id"))))
        p.id = *id;
    p.name = JsonReader::toString(o.value(QLatin1String("name")));
    p.description = JsonReader::toString(o.value(QLatin1String("description")));
    // Matched in any letter case but stored in capitals, since isPercent() compares exactly. Any
    // other value leaves the default FLAT.
    if (JsonReader::toString(o.value(QLatin1String("brokerageType"))).toUpper() == QLatin1String("PERCENT"))
        p.brokerageType = QStringLiteral("PERCENT");
    p.brokerageValue = numberMember(o, QLatin1String("brokerageValue"), QStringLiteral("0"));
    p.maxOrderValue = numberMember(o, QLatin1String("maxOrderValue"));
    p.dailyLossLimit = numberMember(o, QLatin1String("dailyLossLimit"));
    if (const std::optional<double> n = JsonReader::optDouble(o.value(QLatin1String("maxOpenPositions"))))
        p.maxOpenPositions = QString::number(qint64(*n));
    const QJsonValue segments = o.value(QLatin1String("allowedSegments"));
    // Both forms are accepted: the array ["NSE","BSE"] and the text "NSE,BSE" end up as the same
    // comma-separated text.
    if (segments.isArray()) {
        QStringList codes;
        for (const QJsonValue &c : segments.toArray())
            codes.append(JsonReader::toString(c));
        p.allowedSegments = codes.join(QLatin1Char(','));
    } else {
        p.allowedSegments = JsonReader::toString(segments);
    }
    // The second argument is the value for an absent member and has to match the initialiser in
    // the struct, so that a sparse record reads like a new policy.
    p.intradayAllowed = JsonReader::toBool(o.value(QLatin1String("intradayAllowed")), true);
    p.positionalAllowed = JsonReader::toBool(o.value(QLatin1String("positionalAllowed")), false);
    p.active = JsonReader::toBool(o.value(QLatin1String("active")), true);
    p.maintenanceMarginPercent = numberMember(o, QLatin1String("maintenanceMarginPercent"));
    p.segmentMargins = numberMap(o.value(QLatin1String("segmentMargins")));
    p.intradaySegmentMargins = numberMap(o.value(QLatin1String("intradaySegmentMargins")));
    const QJsonObject types = o.value(QLatin1String("segmentMarginTypes")).toObject();
    for (auto it = types.constBegin(); it != types.constEnd(); ++it)
        p.segmentMarginTypes.insert(it.key(), JsonReader::toString(it.value()));
    p.scriptMargins = numberMap(o.value(QLatin1String("scriptMargins")));
    p.scriptIntradayMargins = numberMap(o.value(QLatin1String("scriptIntradayMargins")));
    p.optionSellingAllowed = JsonReader::toBool(o.value(QLatin1String("optionSellingAllowed")), true);
    p.nseOptionSellingMIS = numberMember(o, QLatin1String("nseOptionSellingMIS"));
    p.nseOptionSellingNRML = numberMember(o, QLatin1String("nseOptionSellingNRML"));
    p.mcxOptionSellingMIS = numberMember(o, QLatin1String("mcxOptionSellingMIS"));
    p.mcxOptionSellingNRML = numberMember(o, QLatin1String("mcxOptionSellingNRML"));
    // An absent member keeps the "0" of the struct, so this field does not turn empty as
    // maxOpenPositions does.
    if (const std::optional<double> n = JsonReader::optDouble(o.value(QLatin1String("minHoldTimeSeconds"))))
        p.minHoldTimeSeconds = QString::number(qint64(*n));
    p.holdTimeApplyToLoss = JsonReader::toBool(o.value(QLatin1String("holdTimeApplyToLoss")), true);
    p.enableNBP = JsonReader::toBool(o.value(QLatin1String("enableNBP")), true);
    if (JsonReader::toString(o.value(QLatin1String("deductionType"))).toUpper() == QLatin1String("BALANCE_BASED"))
        p.deductionType = QStringLiteral("BALANCE_BASED");
    return p;
}

// The id is not in the body; PolicyEditorModel::save() puts it into the path. Texts are converted
// only here, so a field may hold half-typed input until then. An empty maxOrderValue goes out as
// null, an empty nseOptionSellingMIS as 0.
QJsonObject PolicyRecord::saveBody() const
{
    const std::optional<qint64> positions = readInteger(maxOpenPositions);
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), description},
        {QStringLiteral("brokerageType"), brokerageType},
        {QStringLiteral("brokerageValue"), readDecimal(brokerageValue).value_or(0)},
        {QStringLiteral("maxOrderValue"), decimalOrNull(maxOrderValue)},
        {QStringLiteral("dailyLossLimit"), decimalOrNull(dailyLossLimit)},
        {QStringLiteral("maxOpenPositions"), positions ? QJsonValue(*positions) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("allowedSegments"), allowedSegments},
        {QStringLiteral("intradayAllowed"), intradayAllowed},
        {QStringLiteral("positionalAllowed"), positionalAllowed},
        {QStringLiteral("active"), active},
        {QStringLiteral("maintenanceMarginPercent"), decimalOrNull(maintenanceMarginPercent)},
        {QStringLiteral("segmentMargins"), segmentMargins},
        {QStringLiteral("intradaySegmentMargins"), intradaySegmentMargins},
        {QStringLiteral("segmentMarginTypes"), segmentMarginTypes},
        {QStringLiteral("scriptMargins"), scriptMargins},
        {QStringLiteral("scriptIntradayMargins"), scriptIntradayMargins},
        {QStringLiteral("optionSellingAllowed"), optionSellingAllowed},
        {QStringLiteral("nseOptionSellingMIS"), readDecimal(nseOptionSellingMIS).value_or(0)},
        {QStringLiteral("nseOptionSellingNRML"), readDecimal(nseOptionSellingNRML).value_or(0)},
        {QStringLiteral("mcxOptionSellingMIS"), readDecimal(mcxOptionSellingMIS).value_or(0)},
        {QStringLiteral("mcxOptionSellingNRML"), readDecimal(mcxOptionSellingNRML).value_or(0)},
        {QStringLiteral("minHoldTimeSeconds"), readInteger(minHoldTimeSeconds).value_or(0)},
        {QStringLiteral("holdTimeApplyToLoss"), holdTimeApplyToLoss},
        {QStringLiteral("enableNBP"), enableNBP},
        {QStringLiteral("deductionType"), deductionType},
    };
}

// A margin of 0 is still returned as a value; nullopt means that the map has no number under
// exactly "CRYPTO".
std::optional<double> PolicyRecord::cryptoMargin() const
{
    const QJsonValue v = segmentMargins.value(QLatin1String("CRYPTO"));
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// Formats with eight decimals and then cuts the tail: 0.1 becomes "0.10000000" and then "0.1".
// Infinity and NaN give an empty text.
QString PolicyRecord::numberText(double value)
{
    if (!std::isfinite(value))
        return QString();
    QString text = QString::number(value, 'f', 8);
    // The check for a point protects whole numbers: "100.00000000" shrinks to "100." and then
    // "100", where the loop stops, as the remaining zeros are digits of the number.
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    // A tiny negative value such as -0.000000001 rounds to "-0.00000000" and is cut to "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Takes the number at the start and ignores what follows: " 12.5 lots" gives 12.5, ".5" gives 0.5,
// and "abc" or a lone "-" gives nullopt.
std::optional<double> PolicyRecord::readDecimal(const QString &text)
{
    // Static, so the pattern is built once and not on each keystroke that reaches
    // setSegmentMargin() or setScriptMargin().
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = leading.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    // A run of digits too large for a double is reported as no number, which keeps infinity out of
    // the JSON.
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Stops at the first character that is not a digit, so "12.7" gives 12 without rounding. Digits
// beyond the range of qint64 give nullopt, not a clipped value.
std::optional<qint64> PolicyRecord::readInteger(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([-+]?\\d+)"));
    const QRegularExpressionMatch m = leading.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

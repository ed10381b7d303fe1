/*
 * Converts between the editable fields of a Symbol and the text shown or typed for them. Typed
 * text is filtered by numericText(), parsed by number() and written into a copy of the record by
 * withText(). In the other direction value() reads a limit and valueText() formats it. A missing
 * value is nullopt on the number side and an empty string on the text side.
 */
#include "app/scripts/scriptfield.h"

namespace ScriptFields {

bool isNumeric(ScriptField field)
{
    // Stated by exclusion, so a field added to the enum counts as numeric until it is named here.
    return field != ScriptField::TradingSymbol && field != ScriptField::Active;
}

QString key(ScriptField field)
{
    switch (field) {
    case ScriptField::TradingSymbol:
        return QStringLiteral("tradingsymbol");
    case ScriptField::LotSize:
        return QStringLiteral("lotSize");
    case ScriptField::MinLot:
        return QStringLiteral("minLot");
    case ScriptField::MaxLot:
        return QStringLiteral("maxLot");
    case ScriptField::MinQty:
        return QStringLiteral("minQty");
    case ScriptField::MaxQty:
        return QStringLiteral("maxQty");
    case ScriptField::Active:
        return QStringLiteral("active");
    }
    return {};
}

QString numericText(const QString &typed)
{
    QString out;
    bool point = false;
    for (const QChar c : typed) {
        // Compares with '0' to '9' rather than using QChar::isDigit(), which also accepts digits
        // of other scripts. Signs are dropped too: "-1.2.3" becomes "1.23".
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            out.append(c);
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            out.append(c);
        }
    }
    return out;
}

std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString valueText(const std::optional<double> &value)
{
    // Fifteen significant digits hide binary rounding noise, and 'g' drops trailing zeros: 0.1
    // gives "0.1" and 10000 gives "10000". From 1e15 upwards the text switches to exponent form.
    return value ? QString::number(*value, 'g', 15) : QString();
}

std::optional<double> value(const Symbol &symbol, ScriptField field)
{
    switch (field) {
    case ScriptField::LotSize:
        return symbol.lotSize;
    case ScriptField::MinLot:
        return symbol.minLot;
    case ScriptField::MaxLot:
        return symbol.maxLot;
    case ScriptField::MinQty:
        return symbol.minQty;
    case ScriptField::MaxQty:
        return symbol.maxQty;
    case ScriptField::TradingSymbol:
    case ScriptField::Active:
        break;
    }
    // Non-numeric fields give the same nullopt as a missing limit; callers that must tell them
    // apart ask isNumeric() first.
    return std::nullopt;
}

std::optional<Symbol> withText(const Symbol &symbol, ScriptField field, const QString &text)
{
    // Work happens on a copy, so the caller's record stays as it was whether or not the text is
    // usable.
    Symbol out = symbol;
    if (field == ScriptField::Active) {
        out.active = text == QLatin1String("true");
        return out;
    }
    if (field == ScriptField::TradingSymbol) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return std::nullopt;
        out.tradingsymbol = trimmed;
        return out;
    }
    const std::optional<double> v = number(text);
    if (!v)
        return std::nullopt;
    switch (field) {
    // Lot size and max lot go through setters because maxQty follows them. The other limits are
    // assigned directly and leave the rest of the record alone.
    case ScriptField::LotSize:
        out.setLotSize(*v);
        break;
    case ScriptField::MaxLot:
        out.setMaxLot(*v);
        break;
    case ScriptField::MinLot:
        out.minLot = v;
        break;
    case ScriptField::MinQty:
        out.minQty = v;
        break;
    case ScriptField::MaxQty:
        out.maxQty = v;
        break;
    case ScriptField::TradingSymbol:
    case ScriptField::Active:
        break;
    }
    return out;
}

} // namespace ScriptFields

/*
 * Keeps the create dialog's fields as text and turns them into numbers only for the product behind
 * maxQty and for the request body. A form starts from fresh() or cloneOf(), is changed through the
 * setters, and is read out by body(). Text that is no number counts as 0 in both places.
 */
#include "app/scripts/scriptform.h"

#include "app/scripts/scriptfield.h"

namespace {

QString orStart(const std::optional<double> &value, double start)
{
    // A stored 0 is treated like a missing limit: with a start value of 10000, both 0 and nullopt
    // give "10000", while 25 gives "25".
    return ScriptFields::valueText(value && *value != 0 ? *value : start);
}

} // namespace

ScriptForm ScriptForm::fresh(const QString &exchange)
{
    ScriptForm f;
    f.exchange = exchange;
    return f;
}

ScriptForm ScriptForm::cloneOf(const Symbol &symbol)
{
    ScriptForm f;
    f.tradingsymbol = symbol.tradingsymbol + QStringLiteral("_COPY");
    f.exchange = symbol.exchange;
    f.lotSize = ScriptFields::valueText(symbol.lotSize);
    f.minLot = orStart(symbol.minLot, 1);
    f.maxLot = orStart(symbol.maxLot, 10000);
    f.minQty = orStart(symbol.minQty, 1);
    // Taken from the symbol rather than multiplied, so a clone keeps a maxQty that differs from
    // lot size times max lot until one of those two is set.
    f.maxQty = orStart(symbol.maxQty, 1000000);
    f.active = true;
    return f;
}

void ScriptForm::setSymbol(const QString &typed)
{
    tradingsymbol = typed.toUpper();
}

void ScriptForm::setLotSize(const QString &text)
{
    lotSize = text;
    // Overwrites whatever maxQty held, including a value typed by hand. Lot size "50" with max lot
    // "100" gives "5000"; an emptied lot size gives "0".
    maxQty = ScriptFields::valueText(numberOf(lotSize) * numberOf(maxLot));
}

void ScriptForm::setMaxLot(const QString &text)
{
    maxLot = text;
    maxQty = ScriptFields::valueText(numberOf(lotSize) * numberOf(maxLot));
}

double ScriptForm::numberOf(const QString &text)
{
    return ScriptFields::number(text).value_or(0.0);
}

QJsonObject ScriptForm::body() const
{
    return {{QStringLiteral("tradingsymbol"), tradingsymbol}, {QStringLiteral("exchange"), exchange},
            {QStringLiteral("lotSize"), numberOf(lotSize)},   {QStringLiteral("minLot"), numberOf(minLot)},
            {QStringLiteral("maxLot"), numberOf(maxLot)},     {QStringLiteral("minQty"), numberOf(minQty)},
            {QStringLiteral("maxQty"), numberOf(maxQty)},     {QStringLiteral("active"), active}};
}

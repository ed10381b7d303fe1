/*
 * Reads position records into typed fields and values them against a quote. When a live message is
 * merged, its members are laid over the stored raw object and the result goes through the same
 * reader, so fallbacks between keys are decided again on the combined record. Valuation takes the
 * quote, or the position's own last price, into one formula that picks the exit side by the sign
 * of the quantity.
 */
#include "model/position.h"

#include "model/jsonreader.h"
#include "model/tick.h"

#include <cmath>

Position Position::fromJson(const QJsonObject &o)
{
    Position p;
    p.raw = o;
    p.id = JsonReader::toId(o.value(QLatin1String("id")));
    p.symbol = JsonReader::toString(JsonReader::first(o, {QLatin1String("symbol"), QLatin1String("tradingsymbol")}));
    p.instrumentToken =
        JsonReader::toId(JsonReader::first(o, {QLatin1String("instrumentToken"), QLatin1String("token")}));
    const QString exchange = JsonReader::toString(o.value(QLatin1String("exchange"))).trimmed();
    // Blank text leaves the member's default in place; the product type below follows the same
    // rule.
    if (!exchange.isEmpty())
        p.exchange = exchange;
    const QString product =
        JsonReader::toString(JsonReader::first(o, {QLatin1String("productType"), QLatin1String("product")})).trimmed();
    if (!product.isEmpty())
        p.productType = product;
    // Presence is kept apart from the value, so that messageQuantity() can tell a 0 that was sent
    // from a quantity that was not.
    const std::optional<double> net = JsonReader::optDouble(o.value(QLatin1String("netQuantity")));
    const std::optional<double> qty = JsonReader::optDouble(o.value(QLatin1String("quantity")));
    p.hasNetQuantity = net.has_value();
    p.hasQuantity = qty.has_value();
    p.netQuantity = net.value_or(0.0);
    p.quantity = qty.value_or(0.0);
    p.averagePrice = JsonReader::toDouble(o.value(QLatin1String("averagePrice")));
    p.ltp = JsonReader::toDouble(o.value(QLatin1String("ltp")));
    if (p.ltp == 0.0)
        p.ltp = JsonReader::toDouble(o.value(QLatin1String("lastPrice")));
    p.pnl = JsonReader::toDouble(o.value(QLatin1String("pnl")));
    p.floatingPnl = JsonReader::optDouble(o.value(QLatin1String("floatingPnl")));
    p.status = JsonReader::toString(o.value(QLatin1String("status")));
    return p;
}

Position Position::merged(const Position &stored, const QJsonObject &message)
{
    // Members the message lacks keep their stored value. A nested object is replaced as a whole,
    // not merged.
    QJsonObject o = stored.raw;
    for (auto it = message.constBegin(); it != message.constEnd(); ++it)
        o.insert(it.key(), it.value());
    return fromJson(o);
}

double Position::messageQuantity() const
{
    // A `netQuantity` of 0 wins here, unlike in effectiveQuantity(): with net 0 and quantity 50
    // this gives 0, while valuation uses 50.
    if (hasNetQuantity)
        return netQuantity;
    if (hasQuantity)
        return quantity;
    return 0.0;
}

bool Position::closesPosition() const
{
    // A record with neither quantity also yields 0 and so counts as closing.
    return messageQuantity() == 0.0 || status.compare(QLatin1String("CLOSED"), Qt::CaseInsensitive) == 0;
}

double Position::lastPrice(const Tick *quote) const
{
    return quote ? quote->ltp : ltp;
}

double Position::pnlAt(const Tick *quote) const
{
    if (!quote)
        return pnlAt(0.0, 0.0, ltp);
    return pnlAt(quote->bid, quote->ask, quote->ltp);
}

double Position::pnlAt(double bid, double ask, double last) const
{
    const double q = effectiveQuantity();
    if (q > 0.0) {
        // A long of 10 bought at 100 with the bid at 105 gives (105 - 100) * 10 = 50.
        const double exit = bid > 0.0 ? bid : last;
        return (exit - averagePrice) * std::fabs(q);
    }
    // A short turns the difference round: -10 at 100 with the ask at 95 gives (100 - 95) * 10 =
    // 50. A quantity of 0 also lands here and yields 0.
    const double exit = ask > 0.0 ? ask : last;
    return (averagePrice - exit) * std::fabs(q);
}

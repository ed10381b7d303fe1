#include "model/position.h"

#include "model/jsonreader.h"
#include "model/tick.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

Position Position::fromJson(const QJsonObject &o)
{
    Position p;
    p.raw = o;
    p.id = JsonReader::toId(o.value("id"_L1));
    p.symbol = JsonReader::toString(JsonReader::first(o, {"symbol"_L1, "tradingsymbol"_L1}));
    p.instrumentToken = JsonReader::toId(JsonReader::first(o, {"instrumentToken"_L1, "token"_L1}));
    const QString exchange = JsonReader::toString(o.value("exchange"_L1)).trimmed();
    if (!exchange.isEmpty())
        p.exchange = exchange;
    const QString product = JsonReader::toString(JsonReader::first(o, {"productType"_L1, "product"_L1})).trimmed();
    if (!product.isEmpty())
        p.productType = product;
    const std::optional<double> net = JsonReader::optDouble(o.value("netQuantity"_L1));
    const std::optional<double> qty = JsonReader::optDouble(o.value("quantity"_L1));
    p.hasNetQuantity = net.has_value();
    p.hasQuantity = qty.has_value();
    p.netQuantity = net.value_or(0.0);
    p.quantity = qty.value_or(0.0);
    p.averagePrice = JsonReader::toDouble(o.value("averagePrice"_L1));
    p.ltp = JsonReader::toDouble(o.value("ltp"_L1));
    if (p.ltp == 0.0)
        p.ltp = JsonReader::toDouble(o.value("lastPrice"_L1));
    p.pnl = JsonReader::toDouble(o.value("pnl"_L1));
    p.floatingPnl = JsonReader::optDouble(o.value("floatingPnl"_L1));
    p.status = JsonReader::toString(o.value("status"_L1));
    return p;
}

Position Position::merged(const Position &stored, const QJsonObject &message)
{
    QJsonObject o = stored.raw;
    for (auto it = message.constBegin(); it != message.constEnd(); ++it)
        o.insert(it.key(), it.value());
    return fromJson(o);
}

double Position::messageQuantity() const
{
    if (hasNetQuantity)
        return netQuantity;
    if (hasQuantity)
        return quantity;
    return 0.0;
}

bool Position::closesPosition() const
{
    return messageQuantity() == 0.0 || status.compare("CLOSED"_L1, Qt::CaseInsensitive) == 0;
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
        const double exit = bid > 0.0 ? bid : last;
        return (exit - averagePrice) * std::fabs(q);
    }
    const double exit = ask > 0.0 ? ask : last;
    return (averagePrice - exit) * std::fabs(q);
}

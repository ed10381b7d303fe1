/*
 * Turns JSON bodies into checked request values, or into a failure whose text names the first
 * problem found. Each parser looks for malformed numbers first and then reads field by field,
 * stopping at the first value it refuses. Codes such as side and type are upper-cased before they
 * are compared with the accepted lists. Whether the client or instrument exists, or a price suits
 * the order type, is not decided here.
 */
#include "trading/orderrequest.h"

#include "trading/jsonread.h"

namespace {

const QStringList kSides = {QStringLiteral("BUY"), QStringLiteral("SELL")};
const QStringList kTypes = {QStringLiteral("MARKET"), QStringLiteral("LIMIT"), QStringLiteral("SL"),
                            QStringLiteral("SL_M")};
const QStringList kProducts = {QStringLiteral("NRML"), QStringLiteral("MIS")};

// Outer spaces, case and hyphens do not matter: " sl-m " becomes SL_M, and SLM without a separator
// is mapped to the same name.
QString normalisedType(QString type)
{
    type = type.trimmed().toUpper();
    type.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (type == QLatin1String("SLM"))
        type = QStringLiteral("SL_M");
    return type;
}

// The most units one order may carry; anything above is a typing mistake, not an order.
constexpr double kMaxQuantity = 1e9;

// Callers must name the result type, since it depends on the request being parsed and cannot be
// deduced from the field text.
template <typename T>
TradingResult<T> tooLarge(const QString &field)
{
    return TradingResult<T>::failure(QStringLiteral("%1 is too large: at most 1,000,000,000").arg(field));
}

template <typename T>
TradingResult<T> badField(const QString &field)
{
    return TradingResult<T>::failure(QStringLiteral("Invalid value for '%1'").arg(field));
}

} // namespace

TradingResult<OrderRequest> OrderRequest::fromJson(const QJsonObject &body)
{
    using R = TradingResult<OrderRequest>;
    OrderRequest r;
    // Further down, value_or(0) gives a missing number and a real 0 the same result, so malformed
    // ones are refused here, before that difference is lost.
    for (const char *field : {"quantity", "price", "triggerPrice", "stopLoss", "takeProfitPrice", "instrumentToken",
                              "clientId", "positionId"}) {
        if (JsonRead::isBadNumber(body.value(QLatin1String(field))))
            return badField<OrderRequest>(QLatin1String(field));
    }
    r.clientId = JsonRead::integer(body.value(QStringLiteral("clientId"))).value_or(0);
    r.symbol = JsonRead::text(body.value(QStringLiteral("symbol"))).toUpper();
    if (r.symbol.isEmpty())
        r.symbol = JsonRead::text(body.value(QStringLiteral("tradingsymbol"))).toUpper();
    r.exchange = JsonRead::text(body.value(QStringLiteral("exchange"))).toUpper();
    r.instrumentToken = JsonRead::integer(body.value(QStringLiteral("instrumentToken"))).value_or(0);
    if (r.instrumentToken == 0)
        r.instrumentToken = JsonRead::integer(body.value(QStringLiteral("token"))).value_or(0);
    // Either a symbol or a token is enough. A token of 0 stands for none, and the keys
    // tradingsymbol and token are read only when the first choice gave nothing.
    if (r.symbol.isEmpty() && r.instrumentToken == 0)
        return R::failure(QStringLiteral("symbol is required"));

    r.side = JsonRead::text(body.value(QStringLiteral("side"))).toUpper();
    if (!kSides.contains(r.side))
        return R::failure(QStringLiteral("side must be BUY or SELL"));

    QString type = body.value(QStringLiteral("type")).toString();
    if (type.trimmed().isEmpty())
        type = body.value(QStringLiteral("orderType")).toString();
    // The key type wins over orderType; with both blank this becomes a MARKET order, whereas
    // OrderChange leaves its type unset.
    r.type = type.trimmed().isEmpty() ? QStringLiteral("MARKET") : normalisedType(type);
    if (!kTypes.contains(r.type))
        return R::failure(QStringLiteral("type must be MARKET, LIMIT, SL or SL_M"));

    QString product = JsonRead::text(body.value(QStringLiteral("productType"))).toUpper();
    if (product.isEmpty())
        product = JsonRead::text(body.value(QStringLiteral("product"))).toUpper();
    r.productType = product.isEmpty() ? QStringLiteral("NRML") : product;
    if (!kProducts.contains(r.productType))
        return R::failure(QStringLiteral("productType must be NRML or MIS"));

    r.quantity = JsonRead::number(body.value(QStringLiteral("quantity"))).value_or(0);
    // Catches a missing quantity, which reads as 0, as well as negative values and NaN. The upper
    // limit itself, 1e9, is still accepted below.
    if (!(r.quantity > 0))
        return R::failure(QStringLiteral("quantity must be greater than 0"));
    if (r.quantity > kMaxQuantity)
        return tooLarge<OrderRequest>(QStringLiteral("quantity"));
    r.price = JsonRead::number(body.value(QStringLiteral("price"))).value_or(0);
    // A price of 0 passes, since a missing price also reads as 0 and a market order needs none.
    if (r.price < 0 || r.price > 1e12)
        return badField<OrderRequest>(QStringLiteral("price"));
    // Missing, zero and negative values all become unset, so a 0 sent for an unused field does not
    // create a stop at price 0.
    auto positive = [&body](const char *field) -> std::optional<double> {
        const auto n = JsonRead::number(body.value(QLatin1String(field)));
        return n && *n > 0 ? n : std::nullopt;
    };
    r.triggerPrice = positive("triggerPrice");
    r.stopLoss = positive("stopLoss");
    r.takeProfitPrice = positive("takeProfitPrice");
    r.clientRequestId = JsonRead::text(body.value(QStringLiteral("clientRequestId"))).left(128);
    // A position id of 0 or less is dropped rather than refused.
    if (const auto id = JsonRead::integer(body.value(QStringLiteral("positionId"))); id && *id > 0)
        r.positionId = id;
    return R::success(r);
}

TradingResult<OrderChange> OrderChange::fromJson(const QJsonObject &body)
{
    using R = TradingResult<OrderChange>;
    // Each field is optional: an empty one means the body gave no usable value for it, so a change
    // can carry a new price alone.
    OrderChange c;
    for (const char *field : {"quantity", "price", "triggerPrice"}) {
        if (JsonRead::isBadNumber(body.value(QLatin1String(field))))
            return badField<OrderChange>(QLatin1String(field));
    }
    c.quantity = JsonRead::number(body.value(QStringLiteral("quantity")));
    if (c.quantity && !(*c.quantity > 0))
        return R::failure(QStringLiteral("quantity must be greater than 0"));
    if (c.quantity && *c.quantity > kMaxQuantity)
        return tooLarge<OrderChange>(QStringLiteral("quantity"));
    c.price = JsonRead::number(body.value(QStringLiteral("price")));
    if (c.price && *c.price < 0)
        return badField<OrderChange>(QStringLiteral("price"));
    // Negative prices were refused above, but 0 counts as not given; for the trigger price, both 0
    // and negative values do.
    if (c.price && *c.price == 0)
        c.price.reset();
    c.triggerPrice = JsonRead::number(body.value(QStringLiteral("triggerPrice")));
    if (c.triggerPrice && !(*c.triggerPrice > 0))
        c.triggerPrice.reset();
    QString type = body.value(QStringLiteral("type")).toString();
    if (type.trimmed().isEmpty())
        type = body.value(QStringLiteral("orderType")).toString();
    if (!type.trimmed().isEmpty()) {
        c.type = normalisedType(type);
        if (!kTypes.contains(*c.type))
            return R::failure(QStringLiteral("type must be MARKET, LIMIT, SL or SL_M"));
    }
    return R::success(c);
}

TradingResult<ManualTradeRequest> ManualTradeRequest::fromJson(const QJsonObject &body)
{
    using R = TradingResult<ManualTradeRequest>;
    ManualTradeRequest m;
    for (const char *field : {"clientId", "amount", "price"}) {
        if (JsonRead::isBadNumber(body.value(QLatin1String(field))))
            return badField<ManualTradeRequest>(QLatin1String(field));
    }
    m.clientId = JsonRead::integer(body.value(QStringLiteral("clientId"))).value_or(0);
    // Unlike in OrderRequest, where a missing client id stays 0, the client must be named here.
    if (m.clientId <= 0)
        return R::failure(QStringLiteral("clientId is required"));
    m.symbol = JsonRead::text(body.value(QStringLiteral("symbol"))).toUpper();
    if (m.symbol.isEmpty())
        return R::failure(QStringLiteral("symbol is required"));
    m.exchange = JsonRead::text(body.value(QStringLiteral("exchange"))).toUpper();
    m.side = JsonRead::text(body.value(QStringLiteral("side"))).toUpper();
    if (!kSides.contains(m.side))
        return R::failure(QStringLiteral("side must be BUY or SELL"));
    m.amount = JsonRead::number(body.value(QStringLiteral("amount"))).value_or(0);
    if (!(m.amount > 0))
        return R::failure(QStringLiteral("amount must be greater than 0"));
    // The limit applies to the number as sent, whether it counts lots or units; isLot is read
    // afterwards and defaults to true.
    if (m.amount > kMaxQuantity)
        return tooLarge<ManualTradeRequest>(QStringLiteral("amount"));
    m.isLot = JsonRead::boolean(body.value(QStringLiteral("isLot")), true);
    m.price = JsonRead::number(body.value(QStringLiteral("price"))).value_or(0);
    // The price is mandatory here, so the 0 that a missing one reads as is refused, though
    // OrderRequest accepts it.
    if (!(m.price > 0) || m.price > 1e12)
        return R::failure(QStringLiteral("price must be greater than 0"));
    m.comment = JsonRead::text(body.value(QStringLiteral("comment"))).left(500);
    const QString product = JsonRead::text(body.value(QStringLiteral("productType"))).toUpper();
    m.productType = product.isEmpty() ? QStringLiteral("NRML") : product;
    if (!kProducts.contains(m.productType))
        return R::failure(QStringLiteral("productType must be NRML or MIS"));
    const QJsonValue when = body.value(QStringLiteral("transactionDate"));
    // A missing, null or blank date leaves transactionDate as it was constructed; text that does
    // not parse as a date fails the whole request.
    if (!when.isUndefined() && !when.isNull() && !when.toString().trimmed().isEmpty()) {
        m.transactionDate = JsonRead::dateTime(when);
        if (!m.transactionDate.isValid())
            return badField<ManualTradeRequest>(QStringLiteral("transactionDate"));
    }
    return R::success(m);
}

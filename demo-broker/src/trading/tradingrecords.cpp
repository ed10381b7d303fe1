/*
 * Turns the engine's orders, positions, closed trades and ledger entries into the JSON records
 * that clients read. Rounding is applied to the outgoing copy alone, so the stored amounts keep
 * their full precision for later calculations. Several values go out under two keys, which must
 * stay equal because readers may use either. Figures a record does not hold, such as the username
 * or a position's last price, floating result and margin, are passed in by the caller.
 */
#include "trading/tradingrecords.h"

#include "trading/jsonread.h"

#include <QJsonValue>

#include <cmath>

namespace {

double money(double value)
{
    return std::round(value * 100.0) / 100.0;
}
// Prices keep four decimals because two would lose small steps: 0.0025 stays 0.0025 here, while
// money() would turn it into 0.
double price4(double value)
{
    return std::round(value * 10000.0) / 10000.0;
}
// An unset value becomes JSON null, so the key is still present and a reader can tell "no stop
// loss" from a price of 0.
QJsonValue optionalNumber(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

} // namespace

// Decides on the status text alone, by exact upper-case match. A new status counts as finished
// until it is added here.
bool EngineOrder::isWorking() const
{
    return status == QLatin1String("OPEN") || status == QLatin1String("PENDING") ||
        status == QLatin1String("TRIGGER_PENDING") || status == QLatin1String("PARTIALLY_FILLED");
}

QJsonObject EngineOrder::toJson() const
{
    // Optional prices go out unrounded and null when unset, whereas price and averagePrice are
    // plain numbers that show 0 when nothing was set. An empty rejection reason or request id
    // becomes null, but an empty description stays an empty string.
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("orderId"), id},
        {QStringLiteral("clientId"), clientId},
        {QStringLiteral("symbol"), symbol},
        {QStringLiteral("instrumentToken"), token},
        {QStringLiteral("token"), token},
        {QStringLiteral("exchange"), exchange},
        {QStringLiteral("side"), side},
        {QStringLiteral("type"), type},
        {QStringLiteral("orderType"), type},
        {QStringLiteral("productType"), productType},
        {QStringLiteral("quantity"), quantity},
        {QStringLiteral("filledQuantity"), filledQuantity},
        {QStringLiteral("lotSize"), lotSize},
        {QStringLiteral("price"), price4(price)},
        {QStringLiteral("triggerPrice"), optionalNumber(triggerPrice)},
        {QStringLiteral("stopLoss"), optionalNumber(stopLoss)},
        {QStringLiteral("takeProfitPrice"), optionalNumber(takeProfitPrice)},
        {QStringLiteral("sl"), optionalNumber(stopLoss)},
        {QStringLiteral("tp"), optionalNumber(takeProfitPrice)},
        {QStringLiteral("averagePrice"), price4(averagePrice)},
        {QStringLiteral("status"), status},
        {QStringLiteral("rejectionReason"), rejectionReason.isEmpty() ? QJsonValue() : QJsonValue(rejectionReason)},
        {QStringLiteral("clientRequestId"), clientRequestId.isEmpty() ? QJsonValue() : QJsonValue(clientRequestId)},
        {QStringLiteral("positionId"), positionId ? QJsonValue(*positionId) : QJsonValue()},
        {QStringLiteral("brokerage"), money(brokerage)},
        {QStringLiteral("description"), description},
        {QStringLiteral("manual"), manual},
        {QStringLiteral("createdAt"), BrokerTime::text(createdAt)},
        {QStringLiteral("updatedAt"), BrokerTime::text(updatedAt)},
    };
    return o;
}

QJsonObject EnginePosition::toJson(const QString &clientUsername, double ltp, double pnl, double margin) const
{
    // Open means a net quantity other than exactly 0, so a full close has to leave exactly 0 for
    // the record to say CLOSED.
    const bool open = isOpen();
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("clientId"), clientId},
        {QStringLiteral("clientUsername"), clientUsername},
        {QStringLiteral("symbol"), symbol},
        {QStringLiteral("instrumentToken"), token},
        {QStringLiteral("exchange"), exchange},
        {QStringLiteral("productType"), productType},
        {QStringLiteral("side"), netQuantity >= 0 ? QStringLiteral("BUY") : QStringLiteral("SELL")},
        {QStringLiteral("netQuantity"), netQuantity},
        {QStringLiteral("quantity"), netQuantity},
        {QStringLiteral("absQuantity"), std::abs(netQuantity)},
        {QStringLiteral("lotSize"), lotSize},
        {QStringLiteral("averagePrice"), price4(averagePrice)},
        {QStringLiteral("ltp"), price4(ltp)},
        {QStringLiteral("lastPrice"), price4(ltp)},
        {QStringLiteral("pnl"), money(pnl)},
        {QStringLiteral("floatingPnl"), money(pnl)},
        {QStringLiteral("realizedPnl"), money(realizedPnl)},
        {QStringLiteral("realizedPnL"), money(realizedPnl)},
        {QStringLiteral("margin"), money(margin)},
        {QStringLiteral("status"), open ? QStringLiteral("OPEN") : QStringLiteral("CLOSED")},
        {QStringLiteral("openedAt"), BrokerTime::text(openedAt)},
        {QStringLiteral("createdAt"), BrokerTime::text(openedAt)},
        {QStringLiteral("updatedAt"), BrokerTime::text(updatedAt)},
    };
}

// Here createdAt repeats the opening time, not the moment of the closing fill, which is closeTime.
// The updatedAt value falls back to the close time until a correction sets it.
QJsonObject ClosedTrade::toJson(const QString &clientUsername) const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("clientId"), clientId},
        {QStringLiteral("clientUsername"), clientUsername},
        {QStringLiteral("orderId"), orderId},
        {QStringLiteral("positionId"), positionId},
        {QStringLiteral("orderRef"), openingOrderId ? QJsonValue(QString::number(openingOrderId)) : QJsonValue()},
        {QStringLiteral("instrumentToken"), token},
        {QStringLiteral("symbol"), symbol},
        {QStringLiteral("exchange"), exchange},
        {QStringLiteral("side"), side},
        {QStringLiteral("productType"), productType},
        {QStringLiteral("quantity"), quantity},
        {QStringLiteral("entryPrice"), price4(entryPrice)},
        {QStringLiteral("exitPrice"), price4(exitPrice)},
        {QStringLiteral("realizedPnL"), money(realizedPnl)},
        {QStringLiteral("brokerage"), money(brokerage)},
        {QStringLiteral("description"), description},
        {QStringLiteral("sl"), optionalNumber(stopLoss)},
        {QStringLiteral("tp"), optionalNumber(takeProfit)},
        {QStringLiteral("openTime"), BrokerTime::text(openTime)},
        {QStringLiteral("closeTime"), BrokerTime::text(closeTime)},
        {QStringLiteral("duration"), tradeDurationText(openTime, closeTime)},
        {QStringLiteral("createdAt"), BrokerTime::text(openTime)},
        {QStringLiteral("updatedAt"), BrokerTime::text(updatedAt.isValid() ? updatedAt : closeTime)},
    };
}

// The amount and the balance after it are rounded separately, so adding up displayed amounts can
// differ by a hundredth from the displayed balances. The links to the trade or order behind the
// entry and the deleted flag are not part of the record, so a caller that needs them must read the
// struct.
QJsonObject LedgerEntry::toJson(const QString &clientUsername) const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("clientId"), clientId},
        {QStringLiteral("clientUsername"), clientUsername},
        {QStringLiteral("type"), type},
        {QStringLiteral("amount"), money(amount)},
        {QStringLiteral("balanceAfter"), money(balanceAfter)},
        {QStringLiteral("brokerage"), money(brokerage)},
        {QStringLiteral("description"), description},
        {QStringLiteral("createdAt"), BrokerTime::text(createdAt)},
        {QStringLiteral("updatedAt"), BrokerTime::text(updatedAt.isValid() ? updatedAt : createdAt)},
    };
}

// The match is exact, so a type that is not recognised counts as wallet money.
bool LedgerEntry::movesCredit() const
{
    return type == QLatin1String("CREDIT_IN") || type == QLatin1String("CREDIT_OUT");
}

// Shows the two largest units and cuts off the rest without rounding: 93,784 seconds are 1 day, 2
// hours, 3 minutes and 4 seconds, and come out as "1d 2h".
QString tradeDurationText(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return QStringLiteral("—");
    // An end before the start counts as zero length and reads "0 Seconds" instead of showing
    // negative parts.
    const qint64 seconds = qMax<qint64>(0, from.secsTo(to));
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    // The largest unit has to be tested first, since hours and minutes are running totals here: a
    // two-day trade also has 48 hours. The remainders bring the second unit back into range.
    if (days > 0)
        return QStringLiteral("%1d %2h").arg(days).arg(hours % 24);
    if (hours > 0)
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes % 60);
    if (minutes > 0)
        return QStringLiteral("%1m %2s").arg(minutes).arg(seconds % 60);
    return QStringLiteral("%1 Seconds").arg(seconds);
}

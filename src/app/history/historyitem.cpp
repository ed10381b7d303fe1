/*
 * Reads backend JSON into one flat record type shared by trades, orders and ledger entries, and
 * answers simple questions about a record. The kind comes from the caller, not from the JSON, and
 * the same keys are looked up whatever the kind. Choosing between related fields is mostly left to
 * HistoryJournal.
 */
#include "app/history/historyitem.h"

#include "model/jsonreader.h"

namespace {

std::optional<double> number(const QJsonObject &o, const char *key)
{
    return JsonReader::optDouble(o.value(QLatin1String(key)));
}

QString text(const QJsonObject &o, const char *key)
{
    return JsonReader::toString(o.value(QLatin1String(key)));
}

QString idText(const QJsonObject &o, const char *key)
{
    return JsonReader::toIdText(o.value(QLatin1String(key)));
}

QString timeText(const QJsonObject &o, const char *key)
{
    return JsonReader::toDateTimeText(o.value(QLatin1String(key)));
}

} // namespace

HistoryItem HistoryItem::fromJson(Kind kind, const QJsonObject &o)
{
    HistoryItem r;
    r.kind = kind;
    r.id = JsonReader::toId(o.value(QLatin1String("id")));
    // The symbol may come under either of two keys.
    r.symbol = JsonReader::toString(JsonReader::first(o, {QLatin1String("symbol"), QLatin1String("tradingsymbol")}));
    r.side = text(o, "side");
    r.type = text(o, "type");
    r.status = text(o, "status");
    r.quantity = number(o, "quantity");
    r.amount = number(o, "amount");
    r.price = number(o, "price");
    r.averagePrice = number(o, "averagePrice");
    r.entryPrice = number(o, "entryPrice");
    r.exitPrice = number(o, "exitPrice");
    r.triggerPrice = number(o, "triggerPrice");
    // Both spellings of the stop, and below of the target, are kept apart; orderStopPrice() and
    // orderTakePrice() decide which one counts.
    r.sl = number(o, "sl");
    r.stopLoss = number(o, "stopLoss");
    r.tp = number(o, "tp");
    r.takeProfitPrice = number(o, "takeProfitPrice");
    r.realizedPnl = number(o, "realizedPnL");
    r.brokerage = number(o, "brokerage");
    r.orderRef = idText(o, "orderRef");
    r.positionId = idText(o, "positionId");
    r.parentOrderId = idText(o, "parentOrderId");
    r.description = text(o, "description");
    r.clientId = idText(o, "clientId");
    r.clientUsername = text(o, "clientUsername");
    r.openTime = timeText(o, "openTime");
    r.closeTime = timeText(o, "closeTime");
    r.createdAt = timeText(o, "createdAt");
    r.updatedAt = timeText(o, "updatedAt");
    return r;
}

// Also the prefix of key(), which keeps equal ids of different kinds apart: trade 7 is
// "archived_trade-7" and order 7 is "order-7".
QString HistoryItem::itemType(Kind kind)
{
    switch (kind) {
    case Kind::Trade:
        return QStringLiteral("archived_trade");
    case Kind::Order:
        return QStringLiteral("order");
    case Kind::Transaction:
        break;
    }
    return QStringLiteral("transaction");
}

QString HistoryItem::correctionKind(Kind kind)
{
    return kind == Kind::Trade ? QStringLiteral("trade") : itemType(kind);
}

// Ignores case and outer spaces, so " filled " counts as filled.
bool HistoryItem::isFilled() const
{
    return status.trimmed().compare(QLatin1String("FILLED"), Qt::CaseInsensitive) == 0;
}

bool HistoryItem::isWeeklySettlement() const
{
    return kind == Kind::Transaction && type == QLatin1String("WEEKLY_SETTLEMENT");
}

// Only emptiness is tested: a closing time that is present but unreadable is still returned, not
// replaced by the creation time. With all three empty the result is empty, and the journal puts
// the record last.
QString HistoryItem::sortTime() const
{
    if (!closeTime.isEmpty())
        return closeTime;
    return createdAt.isEmpty() ? updatedAt : createdAt;
}

/*
 * Builds an Order from a server JSON object and sorts status texts into working and terminal ones.
 * fromJson() reads its fields through JsonReader, so unreadable members end as defaults or empty
 * values rather than errors. The status functions work on the text alone and ignore case and outer
 * blanks.
 */
#include "model/order.h"

#include "model/jsonreader.h"

namespace {
bool isOneOf(QStringView s, std::initializer_list<QLatin1StringView> values)
{
    s = s.trimmed();
    for (QLatin1StringView v : values) {
        if (s.compare(v, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
} // namespace

Order Order::fromJson(const QJsonObject &o)
{
    Order r;
    r.raw = o;
    r.id = JsonReader::toId(o.value(QLatin1String("id")));
    // Kept as text so that 42 and "42" give the same mergeKey().
    r.orderId = JsonReader::toIdText(o.value(QLatin1String("orderId")));
    r.symbol = JsonReader::toString(JsonReader::first(o, {QLatin1String("symbol"), QLatin1String("tradingsymbol")}));
    r.instrumentToken =
        JsonReader::toId(JsonReader::first(o, {QLatin1String("instrumentToken"), QLatin1String("token")}));
    r.side = JsonReader::toString(o.value(QLatin1String("side")));
    r.type = JsonReader::toString(JsonReader::first(o, {QLatin1String("type"), QLatin1String("orderType")}));
    r.productType =
        JsonReader::toString(JsonReader::first(o, {QLatin1String("productType"), QLatin1String("product")}));
    r.quantity = JsonReader::toDouble(o.value(QLatin1String("quantity")));
    r.lotSize = JsonReader::toDouble(o.value(QLatin1String("lotSize")), 1.0);
    // An absent or unreadable size is already 1 here; a sent 0 becomes 1 too, so no parsed order
    // has a zero lot size.
    if (r.lotSize == 0.0)
        r.lotSize = 1.0;
    r.price = JsonReader::toDouble(o.value(QLatin1String("price")));
    // These three stay empty when absent, unlike price, which becomes 0.
    r.triggerPrice = JsonReader::optDouble(o.value(QLatin1String("triggerPrice")));
    r.stopLoss = JsonReader::optDouble(o.value(QLatin1String("stopLoss")));
    r.takeProfitPrice = JsonReader::optDouble(o.value(QLatin1String("takeProfitPrice")));
    r.status = JsonReader::toString(o.value(QLatin1String("status")));
    r.rejectionReason = JsonReader::toString(o.value(QLatin1String("rejectionReason")));
    r.createdAt = JsonReader::toDateTimeText(o.value(QLatin1String("createdAt")));
    return r;
}

QString Order::mergeKey() const
{
    if (!orderId.isEmpty())
        return orderId;
    // fromJson() leaves id at 0 when none could be read, so 0 counts as no id; without either id
    // the key is empty.
    return id != 0 ? QString::number(id) : QString();
}

bool Order::isWorkingStatus(QStringView status)
{
    return isOneOf(status,
                   {QLatin1String("PENDING"), QLatin1String("OPEN"), QLatin1String("PLACED"),
                    QLatin1String("PARTIALLY_FILLED"), QLatin1String("TRIGGER_PENDING")});
}

// A status in neither list makes both this and isWorkingStatus() false, so one is not the opposite
// of the other.
bool Order::isTerminalStatus(QStringView status)
{
    return isOneOf(
        status,
        {QLatin1String("FILLED"), QLatin1String("COMPLETE"), QLatin1String("CANCELLED"), QLatin1String("REJECTED")});
}

QString Order::displayStatus(QStringView status)
{
    const QString s = status.trimmed().toString().toUpper();
    if (s == QLatin1String("SUCCESS"))
        return QStringLiteral("FILLED");
    if (s == QLatin1String("CANCELED"))
        return QStringLiteral("CANCELLED");
    // Other words pass through in upper case, so an unknown status still shows.
    return s;
}

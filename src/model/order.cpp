#include "model/order.h"

#include "model/jsonreader.h"

using namespace Qt::Literals::StringLiterals;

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
    r.id = JsonReader::toId(o.value("id"_L1));
    r.orderId = JsonReader::toIdText(o.value("orderId"_L1));
    r.symbol = JsonReader::toString(JsonReader::first(o, {"symbol"_L1, "tradingsymbol"_L1}));
    r.instrumentToken = JsonReader::toId(JsonReader::first(o, {"instrumentToken"_L1, "token"_L1}));
    r.side = JsonReader::toString(o.value("side"_L1));
    r.type = JsonReader::toString(JsonReader::first(o, {"type"_L1, "orderType"_L1}));
    r.productType = JsonReader::toString(JsonReader::first(o, {"productType"_L1, "product"_L1}));
    r.quantity = JsonReader::toDouble(o.value("quantity"_L1));
    r.lotSize = JsonReader::toDouble(o.value("lotSize"_L1), 1.0);
    if (r.lotSize == 0.0)
        r.lotSize = 1.0;
    r.price = JsonReader::toDouble(o.value("price"_L1));
    r.triggerPrice = JsonReader::optDouble(o.value("triggerPrice"_L1));
    r.stopLoss = JsonReader::optDouble(o.value("stopLoss"_L1));
    r.takeProfitPrice = JsonReader::optDouble(o.value("takeProfitPrice"_L1));
    r.status = JsonReader::toString(o.value("status"_L1));
    r.rejectionReason = JsonReader::toString(o.value("rejectionReason"_L1));
    r.createdAt = JsonReader::toDateTimeText(o.value("createdAt"_L1));
    return r;
}

QString Order::mergeKey() const
{
    if (!orderId.isEmpty())
        return orderId;
    return id != 0 ? QString::number(id) : QString();
}

bool Order::isWorkingStatus(QStringView status)
{
    return isOneOf(status, {"PENDING"_L1, "OPEN"_L1, "PLACED"_L1, "PARTIALLY_FILLED"_L1, "TRIGGER_PENDING"_L1});
}

bool Order::isTerminalStatus(QStringView status)
{
    return isOneOf(status, {"FILLED"_L1, "COMPLETE"_L1, "CANCELLED"_L1, "REJECTED"_L1});
}

QString Order::displayStatus(QStringView status)
{
    const QString s = status.trimmed().toString().toUpper();
    if (s == "SUCCESS"_L1)
        return u"FILLED"_s;
    if (s == "CANCELED"_L1)
        return u"CANCELLED"_s;
    return s;
}

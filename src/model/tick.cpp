#include "model/tick.h"

#include "model/jsonreader.h"

using namespace Qt::Literals::StringLiterals;

Tick Tick::fromJson(const QJsonObject &o)
{
    Tick t;
    t.mergeJson(o);
    return t;
}

void Tick::mergeJson(const QJsonObject &o, bool keepPositiveBidAsk)
{
    // One pass over the members: quote messages are many, and most carry every field.
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key == "ltp"_L1 || key == "lastPrice"_L1) {
            if (key == "ltp"_L1 || !o.contains("ltp"_L1))
                ltp = JsonReader::toDouble(v);
        } else if (key == "bid"_L1) {
            const double d = JsonReader::toDouble(v);
            if (!(keepPositiveBidAsk && d == 0.0 && bid > 0.0))
                bid = d;
        } else if (key == "ask"_L1) {
            const double d = JsonReader::toDouble(v);
            if (!(keepPositiveBidAsk && d == 0.0 && ask > 0.0))
                ask = d;
        } else if (key == "token"_L1 || key == "instrumentToken"_L1) {
            if (key == "token"_L1 || !o.contains("token"_L1))
                token = JsonReader::toId(v);
        } else if (key == "symbol"_L1 || key == "tradingsymbol"_L1) {
            if (key == "symbol"_L1 || !o.contains("symbol"_L1))
                symbol = JsonReader::toString(v);
        } else if (key == "open"_L1) {
            open = JsonReader::toDouble(v);
        } else if (key == "close"_L1) {
            close = JsonReader::toDouble(v);
        } else if (key == "high"_L1) {
            high = JsonReader::toDouble(v);
        } else if (key == "low"_L1) {
            low = JsonReader::toDouble(v);
        } else if (key == "change"_L1) {
            change = JsonReader::optDouble(v);
        } else if (key == "timestamp"_L1) {
            timestamp = v;
        } else if (key == "expiry"_L1) {
            expiry = JsonReader::toString(v);
        }
    }
}

QDateTime Tick::time() const
{
    return JsonReader::toDateTime(timestamp);
}

/*
 * Builds and updates quotes from JSON, where a message may carry only some members. A fresh quote
 * is a merge into an empty one, so both routes share the same key rules. The timestamp is stored
 * as it came and parsed only when time() is called.
 */
#include "model/tick.h"

#include "model/jsonreader.h"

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
        if (key == QLatin1String("ltp") || key == QLatin1String("lastPrice")) {
            // When both spellings are sent, `ltp` wins whatever the member order, even if its
            // value is 0. In the same way `token` wins over `instrumentToken`, and `symbol` over
            // `tradingsymbol`.
            if (key == QLatin1String("ltp") || !o.contains(QLatin1String("ltp")))
                ltp = JsonReader::toDouble(v);
        } else if (key == QLatin1String("bid")) {
            const double d = JsonReader::toDouble(v);
            // With 101.5 stored and the flag set, a 0 leaves 101.5 while 102 replaces it. Without
            // the flag the 0 is written.
            if (!(keepPositiveBidAsk && d == 0.0 && bid > 0.0))
                bid = d;
        } else if (key == QLatin1String("ask")) {
            const double d = JsonReader::toDouble(v);
            if (!(keepPositiveBidAsk && d == 0.0 && ask > 0.0))
                ask = d;
        } else if (key == QLatin1String("token") || key == QLatin1String("instrumentToken")) {
            if (key == QLatin1String("token") || !o.contains(QLatin1String("token")))
                token = JsonReader::toId(v);
        } else if (key == QLatin1String("symbol") || key == QLatin1String("tradingsymbol")) {
            if (key == QLatin1String("symbol") || !o.contains(QLatin1String("symbol")))
                symbol = JsonReader::toString(v);
        } else if (key == QLatin1String("open")) {
            open = JsonReader::toDouble(v);
        } else if (key == QLatin1String("close")) {
            close = JsonReader::toDouble(v);
        } else if (key == QLatin1String("high")) {
            high = JsonReader::toDouble(v);
        } else if (key == QLatin1String("low")) {
            low = JsonReader::toDouble(v);
        } else if (key == QLatin1String("change")) {
            change = JsonReader::optDouble(v);
        } else if (key == QLatin1String("timestamp")) {
            timestamp = v;
        } else if (key == QLatin1String("expiry")) {
            expiry = JsonReader::toString(v);
        }
    }
}

QDateTime Tick::time() const
{
    return JsonReader::toDateTime(timestamp);
}

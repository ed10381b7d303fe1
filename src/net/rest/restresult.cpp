/*
 * Reads verdict, message and payload from the parsed body on demand; object() and list() both go
 * through data(), so they work alike for an enveloped and a bare answer.
 */
#include "net/rest/restresult.h"

bool RestResult::accepted() const
{
    if (!ok)
        return false;
    // A body of {"success": "yes"} is not accepted: the key is present, but toBool(false) gives
    // true only for a JSON boolean.
    return !body.isObject() || !body.toObject().contains(QLatin1StringView("success")) || success();
}

bool RestResult::success() const
{
    return body.isObject() && body.toObject().value(QLatin1StringView("success")).toBool(false);
}

QString RestResult::message() const
{
    if (!body.isObject())
        return QString();
    const QJsonValue m = body.toObject().value(QLatin1StringView("message"));
    return m.isString() ? m.toString() : QString();
}

QJsonValue RestResult::data() const
{
    if (body.isObject()) {
        const QJsonValue d = body.toObject().value(QLatin1StringView("data"));
        if (!d.isUndefined() && !d.isNull())
            return d;
    }
    return body;
}

QJsonObject RestResult::object() const
{
    const QJsonValue d = data();
    return d.isObject() ? d.toObject() : QJsonObject();
}

QJsonArray RestResult::list() const
{
    const QJsonValue d = data();
    return d.isArray() ? d.toArray() : QJsonArray();
}

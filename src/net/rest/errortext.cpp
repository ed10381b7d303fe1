/*
 * Picks the text for a result by trying its sources in a fixed order and returning the first
 * non-empty one.
 */
#include "net/rest/errortext.h"

QString errorText(const RestResult &result, const QString &fallback, ErrorTextOptions options)
{
    const QString message = result.message();
    if (!message.isEmpty())
        return message;
    if (result.ok)
        return fallback;
    if (options.useErrorMember && result.body.isObject()) {
        const QJsonValue error = result.body.toObject().value(QLatin1StringView("error"));
        // A number, an object or an empty string as `error` falls through to the next source.
        if (error.isString() && !error.toString().isEmpty())
            return error.toString();
    }
    if (options.useTransportText && !result.errorString.isEmpty())
        return result.errorString;
    return fallback;
}

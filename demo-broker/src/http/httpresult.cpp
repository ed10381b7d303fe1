/*
 * Builds JSON response bodies and cuts long lists into pages. ok and failure wrap their content in
 * the same envelope, while json sends a value as it is. pageOf returns a plain object, which can
 * be handed to ok or json as the value.
 */
#include "http/httpresult.h"

#include <QJsonDocument>

#include <algorithm>

QByteArray HttpResult::envelope(bool success, const QString &message, const QJsonValue &data)
{
    QJsonObject object{{QStringLiteral("success"), success}, {QStringLiteral("message"), message}};
    // An undefined value leaves the key out, whereas a JSON null is still sent as "data": null.
    if (!data.isUndefined())
        object.insert(QStringLiteral("data"), data);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

HttpResult HttpResult::ok(const QJsonValue &data, const QString &message)
{
    HttpResult result;
    result.body = envelope(true, message, data);
    return result;
}

HttpResult HttpResult::failure(int status, const QString &message)
{
    HttpResult result;
    result.status = status;
    result.body = envelope(false, message);
    return result;
}

HttpResult HttpResult::json(const QJsonValue &value, int status)
{
    HttpResult result;
    result.status = status;
    // A QJsonDocument holds only an object or an array at the top, so the last branch wraps any
    // other value in an array and cuts off the brackets: 5 becomes [5] and then 5.
    if (value.isObject())
        result.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        result.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        result.body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return result;
}

QJsonObject pageOf(const QJsonArray &rows, int page, int size)
{
    page = std::max(0, page);
    // A size of at least 1 also keeps the division below from dividing by zero.
    size = std::clamp(size, 1, 10000);
    const qsizetype total = rows.size();
    QJsonArray content;
    // Widened before multiplying, so that with a 64-bit qsizetype a large page number does not
    // overflow int. A page past the end gets empty content.
    const qsizetype first = qsizetype(page) * size;
    for (qsizetype i = first; i < total && i < first + size; ++i)
        content.append(rows.at(i));
    // Rounds up: 25 rows at size 10 give 34 / 10 = 3 pages, and no rows give 0.
    const int totalPages = int((total + size - 1) / size);
    // Pages count from 0. With 3 pages, page 2 and those beyond it are marked last; an empty list
    // has page 0 both first and last, since 0 >= -1.
    return QJsonObject{{QStringLiteral("content"), content},
                       {QStringLiteral("totalElements"), double(total)},
                       {QStringLiteral("totalPages"), totalPages},
                       {QStringLiteral("number"), page},
                       {QStringLiteral("page"), page},
                       {QStringLiteral("size"), size},
                       {QStringLiteral("numberOfElements"), content.size()},
                       {QStringLiteral("first"), page == 0},
                       {QStringLiteral("last"), page >= totalPages - 1}};
}

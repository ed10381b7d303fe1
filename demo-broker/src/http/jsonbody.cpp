/*
 * Turns the bytes of a request body into a JSON object and reads single fields from it with type
 * and range checks. parse() settles that the body is an object; the optional readers then look a
 * field up, giving nullopt for absent or null and calling fail() for an unusable value. The
 * required readers lean on their optional partner and add the missing-value check. Problems leave
 * as a thrown ApiError with status 400, so callers need no error path of their own.
 */
#include "http/jsonbody.h"

#include "http/httpresult.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace {
// Accepts a JSON number or numeric text: " 42.5 " gives 42.5, while "12abc", booleans and arrays
// give nullopt. Text such as "inf" or "nan" also converts, so callers must test for finite values
// themselves.
std::optional<double> numberFrom(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}
} // namespace

void JsonBody::fail(const QString &key, const QString &problem)
{
    // Both texts go into one arg() call, so a "%2" inside the key stays as it is instead of being
    // filled in.
    throw ApiError{400, QStringLiteral("Field '%1' %2").arg(key, problem)};
}

JsonBody JsonBody::parse(const QByteArray &body)
{
    if (body.trimmed().isEmpty())
        throw ApiError{400, QStringLiteral("A JSON request body is required")};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw ApiError{
            400, QStringLiteral("Malformed JSON body: %1 at offset %2").arg(error.errorString()).arg(error.offset)};
    if (!document.isObject())
        throw ApiError{400, QStringLiteral("The request body must be a JSON object")};
    return JsonBody(document.object());
}

JsonBody JsonBody::parseOptional(const QByteArray &body)
{
    // A body of white space alone counts as empty; anything else must still pass parse().
    if (body.trimmed().isEmpty())
        return JsonBody(QJsonObject{});
    return parse(body);
}

bool JsonBody::has(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    return !value.isUndefined() && !value.isNull();
}

QString JsonBody::requiredString(const QString &key, int maxLength) const
{
    const std::optional<QString> text = optionalString(key, maxLength);
    // Blank text counts as missing, but the text is returned untrimmed: " ab " keeps its spaces.
    if (!text || text->trimmed().isEmpty())
        fail(key, QStringLiteral("is required"));
    return *text;
}

std::optional<QString> JsonBody::optionalString(const QString &key, int maxLength) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isDouble())
        text = QString::number(value.toDouble(), 'g', 15);
    else
        fail(key, QStringLiteral("must be a text"));
    if (text.size() > maxLength)
        fail(key, QStringLiteral("is longer than %1 characters").arg(maxLength));
    return text;
}

double JsonBody::requiredNumber(const QString &key) const
{
    const std::optional<double> number = optionalNumber(key);
    if (!number)
        fail(key, QStringLiteral("is required"));
    return *number;
}

std::optional<double> JsonBody::optionalNumber(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Blank text counts as absent here, whereas optionalId() rejects it.
    if (value.isString() && value.toString().trimmed().isEmpty())
        return std::nullopt;
    const std::optional<double> number = numberFrom(value);
    if (!number)
        fail(key, QStringLiteral("must be a number"));
    if (!std::isfinite(*number))
        fail(key, QStringLiteral("must be a finite number"));
    return number;
}

qint64 JsonBody::requiredId(const QString &key) const
{
    const std::optional<qint64> id = optionalId(key);
    if (!id)
        fail(key, QStringLiteral("is required"));
    return *id;
}

std::optional<qint64> JsonBody::optionalId(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const std::optional<double> number = numberFrom(value);
    // The empty optional is tested first, as the later tests read its value. The upper bound stays
    // below 2^53, so each accepted id is exact as a double: "12" passes, 0 and 12.5 fail.
    if (!number || !std::isfinite(*number) || *number != std::floor(*number) || *number < 1 || *number > 9e15)
        fail(key, QStringLiteral("must be a positive whole number"));
    return qint64(*number);
}

std::optional<bool> JsonBody::optionalBool(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isBool())
        return value.toBool();
    if (value.isString()) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    // Reached by numbers and other texts too, such as 1 or "yes"; fail() does not return, so no
    // value is needed after it.
    fail(key, QStringLiteral("must be true or false"));
}

#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

/// Typed, validating reads of a JSON request body; every problem throws ApiError 400 with a clear message.
class JsonBody
{
public:
    /// Parses `body` as a JSON object. Empty, malformed or non-object bodies throw ApiError 400.
    static JsonBody parse(const QByteArray &body);
    /// Like parse(), but an empty body gives an empty object.
    static JsonBody parseOptional(const QByteArray &body);

    explicit JsonBody(QJsonObject object)
        : m_object(std::move(object))
    {
    }

    const QJsonObject &object() const { return m_object; }
    bool has(const QString &key) const; // present and not null

    QString requiredString(const QString &key, int maxLength = 256) const;
    std::optional<QString> optionalString(const QString &key, int maxLength = 256) const;

    /// Numbers may arrive as JSON numbers or as numeric text; they must be finite.
    double requiredNumber(const QString &key) const;
    std::optional<double> optionalNumber(const QString &key) const;

    /// Positive whole ids, as numbers or digit text.
    qint64 requiredId(const QString &key) const;
    std::optional<qint64> optionalId(const QString &key) const;

    std::optional<bool> optionalBool(const QString &key) const;
    bool boolOr(const QString &key, bool fallback) const { return optionalBool(key).value_or(fallback); }

    /// Throws ApiError 400 "Field 'key' ..." with this text.
    [[noreturn]] static void fail(const QString &key, const QString &problem);

private:
    QJsonObject m_object;
};

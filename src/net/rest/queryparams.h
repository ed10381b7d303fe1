#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>

/// Query parameters of a request, in the order given. An absent value (invalid QVariant, std::nullopt, a null
/// QString, a null or undefined JSON value) leaves its parameter out; an empty text is sent as "name=".
class QueryParams
{
public:
    QueryParams() = default;
    QueryParams(std::initializer_list<std::pair<QString, QVariant>> items);

    QueryParams &add(const QString &name, const QVariant &value);
    QueryParams &add(const QString &name, const QJsonValue &value);
    QueryParams &add(const QString &name, const QString &value)
    {
        return add(name, value.isNull() ? QVariant() : QVariant(value));
    }
    QueryParams &add(const QString &name, const char *value) { return add(name, QString::fromUtf8(value)); }
    template <typename T>
    requires std::is_arithmetic_v<T> QueryParams &add(const QString &name, T value)
    {
        return add(name, QVariant::fromValue(value));
    }
    template <typename T>
    QueryParams &add(const QString &name, const std::optional<T> &value)
    {
        return value ? add(name, *value) : *this;
    }

    bool isEmpty() const { return m_items.isEmpty(); }
    QList<QPair<QString, QString>> items() const { return m_items; }
    /// "a=1&b=x%20y": names and values percent-encoded (everything but the unreserved characters).
    QByteArray encoded() const;

    /// The text a value is sent as; nullopt when it is absent.
    static std::optional<QString> valueText(const QVariant &value);

private:
    QList<QPair<QString, QString>> m_items;
};

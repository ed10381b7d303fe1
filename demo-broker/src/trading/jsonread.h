#pragma once

#include "common/brokertime.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

/// Tolerant readers for request bodies: numbers may come as numeric text, blanks count as absent.
namespace JsonRead {

/// nullopt when absent, null, blank or not a number.
inline std::optional<double> number(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        bool ok = false;
        const double parsed = text.toDouble(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

/// True when the value is present but cannot be read as a number (a typing mistake worth refusing).
inline bool isBadNumber(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull() || value.isDouble())
        return false;
    if (value.isString())
        return !value.toString().trimmed().isEmpty() && !number(value).has_value();
    return true;
}

inline std::optional<qint64> integer(const QJsonValue &value)
{
    const auto n = number(value);
    if (!n)
        return std::nullopt;
    return qint64(*n);
}

inline QString text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', -1);
    return {};
}

inline bool boolean(const QJsonValue &value, bool fallback)
{
    if (value.isBool())
        return value.toBool();
    if (value.isString()) {
        const QString t = value.toString().trimmed().toLower();
        if (t == QLatin1String("true"))
            return true;
        if (t == QLatin1String("false"))
            return false;
    }
    return fallback;
}

/// ISO 8601 date-time; text without a zone is the broker's wall time (IST). Invalid when absent or unreadable.
inline QDateTime dateTime(const QJsonValue &value)
{
    return BrokerTime::fromText(value.toString());
}

} // namespace JsonRead

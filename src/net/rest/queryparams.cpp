/*
 * Collects name and text pairs and joins them into a percent-encoded query string. Values of all
 * types pass through valueText() as they are added, so an absent value never reaches the list and
 * encoded() has nothing left to filter.
 */
#include "net/rest/queryparams.h"

#include <QUrl>

#include <cmath>

QueryParams::QueryParams(std::initializer_list<std::pair<QString, QVariant>> items)
{
    for (const auto &item : items)
        add(item.first, item.second);
}

std::optional<QString> QueryParams::valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QString:
        if (value.toString().isNull())
            return std::nullopt;
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        // Whole numbers below 2^53 are exact in a double and go out as integers, so 5.0 is sent as
        // 5. Others get 17 significant digits, enough to read the same double back.
        if (d == std::trunc(d) && std::fabs(d) < 9.007199254740992e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QMetaType::QJsonValue: {
        const QJsonValue json = value.toJsonValue();
        if (json.isNull() || json.isUndefined())
            return std::nullopt;
        // toVariant() yields a plain type, so this recursion goes one level deep.
        return valueText(json.toVariant());
    }
    default:
        break;
    }
    if (!value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

QueryParams &QueryParams::add(const QString &name, const QVariant &value)
{
    if (const std::optional<QString> text = valueText(value))
        m_items.append({name, *text});
    return *this;
}

QueryParams &QueryParams::add(const QString &name, const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return *this;
    return add(name, value.toVariant());
}

QByteArray QueryParams::encoded() const
{
    QByteArray out;
    for (const auto &[name, value] : m_items) {
        // Each item adds at least a '=', so `out` is empty only before the first one.
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

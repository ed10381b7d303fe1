#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <type_traits>

/// A request path below the broker's base address. Values placed into it (ids) are percent-encoded as one path
/// segment each, so a value can never change which path is requested; an empty, "." or ".." value makes the
/// path invalid and the request fails without being sent.
class RestPath
{
public:
    /// A fixed path written in code ("/clients", "/auth/login"); it may carry a fixed query ("?type=DEPOSIT").
    RestPath(const char *fixed);
    RestPath(const QString &fixed);

    /// `pattern` with %1, %2, … replaced by the encoded values: format(u"/risk/client/%1", id).
    template <typename... Args>
    static RestPath format(QStringView pattern, const Args &...values)
    {
        return build(pattern, QStringList{segmentText(values)...}, QList<bool>{isUsable(values)...});
    }

    /// The path as it is appended to the base address (percent-encoded).
    QByteArray encoded() const { return m_encoded; }
    /// The path for log lines and the session rule (same as encoded(), as text).
    QString text() const { return QString::fromLatin1(m_encoded); }
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    /// One path segment: every byte outside the unreserved characters is percent-encoded ("a/b" → "a%2Fb").
    static QByteArray encodeSegment(const QString &value);

private:
    RestPath() = default;
    static RestPath build(QStringView pattern, const QStringList &values, const QList<bool> &usable);

    static QString segmentText(const QString &v) { return v; }
    static QString segmentText(QStringView v) { return v.toString(); }
    static QString segmentText(const char *v) { return QString::fromUtf8(v); }
    static QString segmentText(const QJsonValue &v);
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    static QString segmentText(T v)
    {
        return QString::number(v);
    }

    static bool isUsable(const QJsonValue &v) { return v.isString() || v.isDouble(); }
    template <typename T>
    static bool isUsable(const T &)
    {
        return true;
    }

    QByteArray m_encoded;
    QString m_error;
};

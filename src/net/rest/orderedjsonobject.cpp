/*
 * Keeps name and value pairs in a list, so that the JSON text can be written by hand in insertion
 * order. Every member enters through insert(), which keeps names unique, and toJson() leaves the
 * escaping of names and values to QJsonDocument. Only this level is ordered: a nested QJsonObject
 * still writes its own members sorted.
 */
#include "net/rest/orderedjsonobject.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

/// One JSON value as compact text, escaped exactly as QJsonDocument writes it.
QByteArray compact(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar is written inside a one-element list, then unwrapped.
    const QJsonValue written = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    // 7 is written as [7], and cutting the first and last byte leaves 7.
    return QJsonDocument(QJsonArray{written}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

} // namespace

OrderedJsonObject::OrderedJsonObject(std::initializer_list<QPair<QString, QJsonValue>> members)
{
    for (const auto &member : members)
        insert(member.first, member.second);
}

OrderedJsonObject &OrderedJsonObject::insert(const QString &name, const QJsonValue &value)
{
    // Adding a=3 to a=1, b=2 gives a=3, b=2: the member keeps its first position.
    for (auto &member : m_members) {
        if (member.first == name) {
            member.second = value;
            return *this;
        }
    }
    m_members.append({name, value});
    return *this;
}

QStringList OrderedJsonObject::names() const
{
    QStringList out;
    for (const auto &member : m_members)
        out.append(member.first);
    return out;
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out("{");
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i > 0)
            out += ',';
        out += compact(QJsonValue(m_members[i].first));
        out += ':';
        out += compact(m_members[i].second);
    }
    out += '}';
    return out;
}

QJsonObject OrderedJsonObject::toObject() const
{
    QJsonObject o;
    for (const auto &member : m_members)
        o.insert(member.first, member.second);
    return o;
}

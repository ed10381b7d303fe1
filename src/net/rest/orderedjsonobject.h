#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <initializer_list>

/// A JSON object whose members are written in the order they were added (QJsonObject sorts them by name), for
/// request bodies whose documented member order the backend relies on.
class OrderedJsonObject
{
public:
    OrderedJsonObject() = default;
    OrderedJsonObject(std::initializer_list<QPair<QString, QJsonValue>> members);

    /// Appends a member; a name given twice replaces the earlier value in its place.
    OrderedJsonObject &insert(const QString &name, const QJsonValue &value);

    QStringList names() const;
    /// The compact JSON text, members in their order.
    QByteArray toJson() const;
    /// The same members as a QJsonObject (order lost).
    QJsonObject toObject() const;

private:
    QList<QPair<QString, QJsonValue>> m_members;
};

#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

/// A staff user (administrator, manager or dealer) as GET /users lists it.
struct StaffUser
{
    qint64 id = 0;
    QString username;
    QString email;     ///< null QString when none
    QStringList roles; ///< role names; the backend sends names or Role records
    bool multiSession = false;
    std::optional<qint64> parentId;
    QJsonObject raw; ///< the record as received

    static StaffUser fromJson(const QJsonObject &o);

    bool hasRole(const QString &roleName) const { return roles.contains(roleName, Qt::CaseInsensitive); }
};

#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

/// A role as GET /roles lists it: a name and the permission codes it grants.
struct RoleRecord
{
    qint64 id = 0;
    QString name;
    QString description;     ///< empty when the backend sent null
    QStringList permissions; ///< codes, in the order received

    static RoleRecord fromJson(const QJsonObject &o);
    /// SUPER_ADMIN and ADMIN cannot be deleted from the terminal.
    static bool isProtected(const QString &name);
    bool isProtected() const { return isProtected(name); }
};

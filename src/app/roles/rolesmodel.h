#pragma once

#include "app/roles/rolerecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class RestClient;

/// The role list of the Dealer Configuration view: roles and the permission catalogue, the search, deleting.
class RolesModel : public QObject
{
    Q_OBJECT
public:
    explicit RolesModel(RestClient &rest, QObject *parent = nullptr);

    /// GET /roles and GET /roles/permissions at the same time; failures are only logged.
    void load();
    bool loading() const { return m_pending > 0; }

    const QList<RoleRecord> &roles() const { return m_roles; }
    const QStringList &catalogue() const { return m_catalogue; }
    std::optional<RoleRecord> role(qint64 id) const;

    void setSearch(const QString &text);
    QString search() const { return m_search; }
    /// The roles whose name or description contains the search text, ignoring case.
    QList<RoleRecord> visibleRoles() const;
    static bool matches(const RoleRecord &role, const QString &search);

    /// The first four codes as badges, then "+{n}" for the rest (empty when there are no more).
    static QStringList badgeCodes(const RoleRecord &role);
    static QString moreText(const RoleRecord &role);

    /// DELETE /roles/{id}, then reloads; failures are only logged. Protected roles are never sent.
    void deleteRole(qint64 id);

Q_SIGNALS:
    void changed();
    void loadingChanged(bool loading);
    void roleDeleted(qint64 id);

private:
    void finishOne();

    RestClient &m_rest;
    QList<RoleRecord> m_roles;
    QStringList m_catalogue;
    QString m_search;
    int m_pending = 0;
};

/*
 * Loads the roles and the permission catalogue with two parallel requests and answers questions
 * about them from memory. Each answer replaces its own list if accepted, then passes through
 * finishOne(), which counts down the pending requests and signals the views. Searching only
 * filters the loaded roles, and deleting a role ends in a fresh load().
 */
#include "app/roles/rolesmodel.h"

#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRoles, "Roles")

RolesModel::RolesModel(RestClient &rest, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
{
}

void RolesModel::load()
{
    const bool wasLoading = loading();
    // Both requests are counted before either is sent, so the first answer cannot bring the count
    // to 0 while the second is still out. A load started during another raises the count from 2 to
    // 4, and loadingChanged(true) is not repeated.
    m_pending += 2;
    if (!wasLoading)
        Q_EMIT loadingChanged(true);
    m_rest.get("/roles", this, [this](const RestResult &r) {
        if (r.accepted()) {
            QList<RoleRecord> roles;
            for (const QJsonValue &v : JsonReader::listOrValues(r.data()))
                roles.append(RoleRecord::fromJson(v.toObject()));
            // The list is replaced only by an accepted answer; after a failure the roles loaded
            // before stay in place.
            m_roles = roles;
        } else {
            qCWarning(lcRoles) << "Loading roles failed:" << errorText(r, r.errorString);
        }
        finishOne();
    });
    m_rest.get("/roles/permissions", this, [this](const RestResult &r) {
        if (r.accepted()) {
            QStringList codes;
            for (const QJsonValue &v : JsonReader::listOrValues(r.data())) {
                const QString code = v.isObject() ? JsonReader::toString(v.toObject().value(QLatin1String("name")))
                                                  : JsonReader::toString(v);
                // A repeated code keeps its first position, so the catalogue has no duplicates and
                // follows the order received.
                if (!code.isEmpty() && !codes.contains(code))
                    codes.append(code);
            }
            m_catalogue = codes;
        } else {
            qCWarning(lcRoles) << "Loading the permission catalogue failed:" << errorText(r, r.errorString);
        }
        finishOne();
    });
}

void RolesModel::finishOne()
{
    m_pending = std::max(0, m_pending - 1);
    // Emitted for failed requests as well, and before loadingChanged(false), so listeners have
    // seen the last data change by the time loading ends.
    Q_EMIT changed();
    if (m_pending == 0)
        Q_EMIT loadingChanged(false);
}

std::optional<RoleRecord> RolesModel::role(qint64 id) const
{
    for (const RoleRecord &r : m_roles) {
        if (r.id == id)
            return r;
    }
    return std::nullopt;
}

void RolesModel::setSearch(const QString &text)
{
    if (m_search == text)
        return;
    m_search = text;
    Q_EMIT changed();
}

bool RolesModel::matches(const RoleRecord &role, const QString &search)
{
    // A search of blanks only is treated as empty and matches each role.
    const QString s = search.trimmed();
    return s.isEmpty() || role.name.contains(s, Qt::CaseInsensitive) ||
        role.description.contains(s, Qt::CaseInsensitive);
}

QList<RoleRecord> RolesModel::visibleRoles() const
{
    QList<RoleRecord> list;
    for (const RoleRecord &r : m_roles) {
        if (matches(r, m_search))
            list.append(r);
    }
    return list;
}

QStringList RolesModel::badgeCodes(const RoleRecord &role)
{
    return role.permissions.mid(0, 4);
}

QString RolesModel::moreText(const RoleRecord &role)
{
    // The 4 has to agree with badgeCodes(): six codes give four badges and "+2", four codes give
    // an empty text.
    const qsizetype more = role.permissions.size() - 4;
    return more > 0 ? QStringLiteral("+%1").arg(more) : QString();
}

void RolesModel::deleteRole(qint64 id)
{
    // Protection goes by name, so the id is first looked up in the loaded list.
    const std::optional<RoleRecord> r = role(id);
    if (r && r->isProtected())
        return;
    m_rest.del(RestClient::path(u"/roles/%1", id), this, [this, id](const RestResult &res) {
        if (res.accepted())
            Q_EMIT roleDeleted(id);
        else
            qCWarning(lcRoles) << "Deleting role" << id << "failed:" << errorText(res, res.errorString);
        // Reloads after a failure too, so the list shows what the backend really holds.
        load();
    });
}

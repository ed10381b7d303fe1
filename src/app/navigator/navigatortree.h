#pragma once

#include "app/navigator/navigatornode.h"
#include "model/client.h"
#include "model/staffuser.h"

#include <QJsonValue>
#include <QList>
#include <QString>

/// Who the tree is built for: the signed-in user's role, name and id, and the two permissions that decide the
/// lists.
struct NavigatorViewer
{
    QString role; ///< as the token gives it ("ROLE_DEALER")
    QString username;
    QJsonValue userId;       ///< number or text; null or undefined when unknown
    bool userRead = false;   ///< USER_READ
    bool clientRead = false; ///< CLIENT_READ

    /// Upper case, "ROLE_" removed, blanks trimmed.
    static QString normalisedRole(const QString &role);
    /// The role names staff, the user is "admin", or either permission is held.
    bool isStaff() const;
    /// The raw role is exactly "ROLE_CLIENT".
    bool isClientRole() const;
    /// Staff who are not a client: they get the dealer and client lists.
    bool readsLists() const { return isStaff() && !isClientRole(); }
};

/// The rules that turn the lists a viewer may read into the navigator's tree.
namespace NavigatorTree {

/// The whole tree for a viewer. For staff, `users` and `clients` are the received lists, in order (an unread list is
/// empty); a client gets its own node; anyone else an empty tree.
QList<NavigatorNode> build(const NavigatorViewer &viewer, const QList<StaffUser> &users, const QList<Client> &clients);

/// Gives the nodes of a rebuilt tree the `expanded` of the nodes with the same id in the tree it replaces, so that
/// a reload leaves open what was open; new nodes keep their own.
void keepExpansion(QList<NavigatorNode> &rebuilt, const QList<NavigatorNode> &previous);

/// Flips `expanded` of the node with that id wherever it lies; false when there is none.
bool toggleExpand(QList<NavigatorNode> &nodes, const QString &id);

/// The first node with that id, depth-first in tree order, or nullptr.
const NavigatorNode *find(const QList<NavigatorNode> &nodes, const QString &id);

} // namespace NavigatorTree

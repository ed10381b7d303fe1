/*
 * Turns the dealer and client lists into the navigator's tree and works on finished trees by node
 * id. The viewer's role and permissions choose the shape: two root groups for staff, a single node
 * for a client, nothing for others. Apart from the viewer's own methods these are free functions
 * without state, so the caller owns the trees and passes in the old one when expansion is to be
 * carried over. Lookups, toggles and expansion all depend on ids staying the same from one build
 * to the next.
 */
#include "app/navigator/navigatortree.h"

#include "model/jsonreader.h"

#include <QHash>
#include <QSet>

// Upper-casing comes first so that the prefix is removed in any case: " role_dealer " becomes
// "DEALER".
QString NavigatorViewer::normalisedRole(const QString &role)
{
    return role.toUpper().remove(QLatin1String("ROLE_")).trimmed();
}

bool NavigatorViewer::isStaff() const
{
    // Matches parts of the role, so "ROLE_SUPER_ADMIN" counts as staff. A client who holds one of
    // the permissions passes this test as well, which is why readsLists also asks isClientRole.
    const QString r = normalisedRole(role);
    return r.contains(QLatin1String("ADMIN")) || r.contains(QLatin1String("DEALER")) ||
        r.contains(QLatin1String("MANAGER")) || username.toLower() == QLatin1String("admin") || userRead || clientRead;
}

bool NavigatorViewer::isClientRole() const
{
    return role == QLatin1String("ROLE_CLIENT");
}

namespace {

// The caller supplies the id because one dealer can stand in the tree twice, under DEALERS and as
// an owner under CLIENTS, and the two nodes need different keys.
NavigatorNode dealerNode(const StaffUser &user, const QString &id)
{
    NavigatorNode n;
    n.id = id;
    n.label = user.username.toUpper();
    n.type = NavigatorNode::Type::Dealer;
    n.raw = user.raw;
    return n;
}

NavigatorNode clientNode(const Client &client, const QString &id)
{
    NavigatorNode n;
    n.id = id;
    n.label = client.navigatorLabel();
    n.type = NavigatorNode::Type::Client;
    n.raw = client.raw;
    return n;
}

NavigatorNode root(const QString &id, const QString &label, QList<NavigatorNode> children)
{
    NavigatorNode n;
    n.id = id;
    n.label = label;
    n.type = NavigatorNode::Type::Root;
    // Groups start open; keepExpansion later overrides this if the user had closed them.
    n.expanded = true;
    n.children = std::move(children);
    return n;
}

// Suppose users 1 and 2, client 10 owned by 1, client 11 without owner and client 12 owned by an
// unlisted 9. DEALERS lists 1 and 2; CLIENTS holds dealer 1 with 10 inside, then 11 and 12 on
// their own. Dealer 2 owns nobody and is left out of CLIENTS. A group that would be empty gets no
// root.
QList<NavigatorNode> staffTree(const NavigatorViewer &viewer, const QList<StaffUser> &users,
                               const QList<Client> &clients)
{
    QList<NavigatorNode> tree;
    if (viewer.userRead && !users.isEmpty()) {
        QList<NavigatorNode> dealers;
        QSet<qint64> listed;
        for (const StaffUser &user : users) {
            if (!listed.contains(user.id)) // ids are the tree's keys: a user listed twice appears once
                dealers.append(dealerNode(user, NavigatorNode::dealerFlatId(user.id)));
            listed.insert(user.id);
        }
        tree.append(root(NavigatorNode::rootDealersId, QStringLiteral("DEALERS"), std::move(dealers)));
    }
    if (!viewer.clientRead)
        return tree;

    // Clients grouped by owner in one pass, each group keeping the order received.
    QHash<qint64, QList<const Client *>> byParent;
    // Decides whether an owner is known. When the user list is empty, because it was unread or
    // failed to load, every client ends up standalone.
    QSet<qint64> userIds;
    for (const StaffUser &user : users)
        userIds.insert(user.id);
    QList<NavigatorNode> nodes;
    for (const Client &client : clients) {
        if (client.parentId && userIds.contains(*client.parentId))
            byParent[*client.parentId].append(&client);
    }
    // Keeps a user listed twice from producing the same owner group, with the same ids, a second
    // time.
    QSet<qint64> placed;
    for (const StaffUser &user : users) {
        if (placed.contains(user.id))
            continue;
        placed.insert(user.id);
        const QList<const Client *> owned = byParent.value(user.id);
        if (owned.isEmpty())
            continue;
        NavigatorNode dealer = dealerNode(user, NavigatorNode::dealerHierId(user.id));
        for (const Client *client : owned)
            dealer.children.append(clientNode(*client, NavigatorNode::clientId(client->id)));
        nodes.append(std::move(dealer));
    }
    // Takes exactly the clients the grouping loop passed over, so each entry lands in one place or
    // the other.
    for (const Client &client : clients) {
        if (!client.parentId || !userIds.contains(*client.parentId))
            nodes.append(clientNode(client, NavigatorNode::clientStandaloneId(client.id)));
    }
    if (!nodes.isEmpty())
        tree.append(root(NavigatorNode::rootClientsId, QStringLiteral("CLIENTS"), std::move(nodes)));
    return tree;
}

} // namespace

namespace NavigatorTree {

QList<NavigatorNode> build(const NavigatorViewer &viewer, const QList<StaffUser> &users, const QList<Client> &clients)
{
    if (viewer.readsLists())
        return staffTree(viewer, viewer.userRead ? users : QList<StaffUser>{}, clients);
    if (viewer.isClientRole()) {
        const QString id = JsonReader::toIdText(viewer.userId);
        NavigatorNode own;
        own.id = QLatin1String("client-") + viewer.username;
        // Id 7 and name anna give "7: ANNA"; without an id the label reads "ID: ANNA".
        own.label = (id.isEmpty() ? QStringLiteral("ID") : id) + QLatin1String(": ") + viewer.username.toUpper();
        own.type = NavigatorNode::Type::Client;
        return {own};
    }
    return {};
}

namespace {

// Flattens the tree into one map from id to state, so a node keeps its state even if it now lies
// under another parent.
void collectExpansion(const QList<NavigatorNode> &nodes, QHash<QString, bool> &out)
{
    for (const NavigatorNode &n : nodes) {
        out.insert(n.id, n.expanded);
        collectExpansion(n.children, out);
    }
}

void applyExpansion(QList<NavigatorNode> &nodes, const QHash<QString, bool> &expansion)
{
    for (NavigatorNode &n : nodes) {
        if (const auto it = expansion.constFind(n.id); it != expansion.constEnd())
            n.expanded = *it;
        applyExpansion(n.children, expansion);
    }
}

} // namespace

void keepExpansion(QList<NavigatorNode> &rebuilt, const QList<NavigatorNode> &previous)
{
    QHash<QString, bool> expansion;
    collectExpansion(previous, expansion);
    if (!expansion.isEmpty())
        applyExpansion(rebuilt, expansion);
}

// Checks a node before its children and stops at the first match, the same order find uses;
// NavigatorStore::toggleExpand relies on the two agreeing.
bool toggleExpand(QList<NavigatorNode> &nodes, const QString &id)
{
    for (NavigatorNode &node : nodes) {
        if (node.id == id) {
            node.expanded = !node.expanded;
            return true;
        }
        if (toggleExpand(node.children, id))
            return true;
    }
    return false;
}

// The pointer leads into the given list and holds only until that list is changed or replaced.
const NavigatorNode *find(const QList<NavigatorNode> &nodes, const QString &id)
{
    for (const NavigatorNode &node : nodes) {
        if (node.id == id)
            return &node;
        if (const NavigatorNode *inner = find(node.children, id))
            return inner;
    }
    return nullptr;
}

} // namespace NavigatorTree

/*
 * Holds the navigator's tree for the signed-in user and sends node deletes to the server. A change
 * of user, the panel opening, an explicit refresh or a successful delete leads to
 * fetchNavigatorData, which stamps a Fetch with a new generation and asks the account list for
 * what the viewer may read. finishFetch takes the answer on a later turn, drops it if the
 * generation has moved on, and otherwise has NavigatorTree build the new tree and swaps it in.
 * Setters emit only on a real change, so repeated calls stay quiet.
 */
#include "app/navigator/navigatorstore.h"

#include "app/navigator/navigatorlog.h"
#include "app/navigator/navigatortree.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <algorithm>

Q_LOGGING_CATEGORY(lcNavigatorStore, "NavigatorStore")

/// One build of the tree: for whom, and which lists were asked for.
struct NavigatorStore::Fetch
{
    quint64 generation = 0;
    // The key as it was when the fetch began; finishFetch compares it with m_treeFor to tell a
    // reload from a change of user.
    QString viewerKey;
    NavigatorViewer viewer;
    bool wantUsers = false;
    bool wantClients = false;
};

NavigatorStore::NavigatorStore(RestClient &rest, AuthStore &auth, AccountList &accountList, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_auth(auth)
    , m_accountList(accountList)
{
    // Queued: the auth store announces the user before its token and permissions are in place.
    connect(&m_auth, &AuthStore::userChanged, this, &NavigatorStore::followUser, Qt::QueuedConnection);
    connect(&m_auth, &AuthStore::isAuthenticatedChanged, this, &NavigatorStore::followUser, Qt::QueuedConnection);
}

const NavigatorNode *NavigatorStore::node(const QString &id) const
{
    return NavigatorTree::find(m_tree, id);
}

// Joins everything that can change the tree into one comparable text, so a changed permission
// forces a rebuild just as another user does. Role ROLE_DEALER, name anna, id 7 and permission
// USER_READ give those four texts separated by line breaks. With nobody signed in the key is
// empty, which a real user's key cannot be because of its separators.
QString NavigatorStore::viewerKey() const
{
    const std::optional<User> user = m_auth.user();
    if (!user)
        return {};
    return user->role + u'\n' + user->username + u'\n' + user->idText() + u'\n' + user->permissions.join(u',');
}

// Both auth signals land here, so one sign-in or sign-out may call it twice. The second call finds
// the key already equal to m_builtFor, or everything already cleared, and does nothing.
void NavigatorStore::followUser()
{
    if (!m_auth.user() || !m_auth.isAuthenticated()) {
        if (m_builtFor.isEmpty() && m_tree.isEmpty() && !m_selected)
            return;
        // Signed out: nothing of the previous user's tree survives, and answers still under way are dropped.
        ++m_generation;
        m_builtFor.clear();
        m_selected.reset();
        m_tree.clear();
        m_treeFor.clear();
        // The dropped answer returns from finishFetch before it reaches setLoading(false), so the
        // flag has to be lowered here.
        setLoading(false);
        setError(QString());
        // Emitted after every field is cleared, so a listener that reads the store back sees no
        // remnant of the old state.
        Q_EMIT treeDataChanged();
        Q_EMIT selectedNodeChanged();
        return;
    }
    if (viewerKey() != m_builtFor)
        refresh();
}

void NavigatorStore::ensureLoaded()
{
    if (m_auth.user() && viewerKey() != m_builtFor)
        refresh();
}

void NavigatorStore::refresh()
{
    const std::optional<User> user = m_auth.user();
    if (!user)
        return;
    fetchNavigatorData(user->role, user->username, user->id);
}

void NavigatorStore::fetchNavigatorData(const QString &role, const QString &username, const QJsonValue &userId)
{
    setLoading(true);
    setError(QString());
    // Recorded at the start of the fetch, not at its end, so that ensureLoaded or followUser
    // running while the lists are under way does not start a second fetch for the same user.
    m_builtFor = viewerKey();

    Fetch fetch;
    fetch.generation = ++m_generation;
    fetch.viewerKey = m_builtFor;
    fetch.viewer = NavigatorViewer{role, username, userId, m_auth.hasPermission(Permission::UserRead),
                                   m_auth.hasPermission(Permission::ClientRead)};
    if (fetch.viewer.readsLists()) {
        fetch.wantUsers = fetch.viewer.userRead;
        fetch.wantClients = fetch.viewer.clientRead;
    }
    qCInfo(lcNavigatorStore).noquote() << "Loading the tree for" << username << "role" << role
                                       << (fetch.wantUsers ? "with dealers" : "")
                                       << (fetch.wantClients ? "with clients" : "");
    // With nothing to ask for (a client, or staff without either list) the answer still comes on a later turn.
    m_accountList.load(fetch.wantUsers, fetch.wantClients, this,
                       [this, fetch](const AccountList::Lists &lists) { finishFetch(fetch, lists); });
}

void NavigatorStore::finishFetch(const Fetch &fetch, const AccountList::Lists &lists)
{
    // If fetch 5 is still open when fetch 6 starts, answer 5 stops here. It leaves the loading
    // flag alone too, because that now belongs to fetch 6.
    if (fetch.generation != m_generation)
        return;

    // Separates "nothing was asked for", which still builds a tree, from "everything asked for
    // failed". With both lists wanted and only the dealers failing, the test below is false and
    // the tree is built from the clients; with only dealers wanted and failing, it is true and the
    // error is set.
    const bool asked = fetch.wantUsers || fetch.wantClients;
    if (fetch.wantUsers && !lists.users)
        qCWarning(lcNavigatorStore).noquote() << "Failed to load dealers:" << lists.usersError;
    if (fetch.wantClients && !lists.clients)
        qCWarning(lcNavigatorStore).noquote() << "Failed to load clients:" << lists.clientsError;
    // One list failing leaves its part of the tree empty; when every list asked for failed there is nothing to
    // show, and the tree on screen is better than an empty one.
    if (asked && (!fetch.wantUsers || !lists.users) && (!fetch.wantClients || !lists.clients)) {
        setError(failedLoadText());
        setLoading(false);
        return;
    }

    const QList<StaffUser> staff = lists.users.value_or(QList<StaffUser>());
    const QList<Client> accounts = lists.clients.value_or(QList<Client>());
    QList<NavigatorNode> tree = NavigatorTree::build(fetch.viewer, staff, accounts);
    // A reload for the same user (after a save, a posting, the refresh button) leaves the operator's place: what was
    // open stays open and the selected node stays selected, with its fresh record.
    if (fetch.viewerKey == m_treeFor)
        NavigatorTree::keepExpansion(tree, m_tree);
    // The old tree may go only now, since keepExpansion has just read it. Pointers handed out
    // earlier by node() end here.
    m_tree = std::move(tree);
    // Kept apart from m_builtFor, which already names the new user while the old tree is still on
    // hand.
    m_treeFor = fetch.viewerKey;
    qCInfo(lcNavigatorStore) << "Tree built:" << staff.size() << "dealers," << accounts.size() << "clients";
    Q_EMIT treeDataChanged();
    if (m_selected) {
        // Looks the selection up by id in the new tree and stores a copy, as the pointer lasts
        // only as long as this tree. A node that has gone, for example after its delete, clears
        // the selection.
        const NavigatorNode *now = node(m_selected->id);
        setSelectedNode(now ? std::optional<NavigatorNode>(*now) : std::nullopt);
    }
    setLoading(false);
}

void NavigatorStore::toggleExpand(const QString &id)
{
    if (!NavigatorTree::toggleExpand(m_tree, id))
        return;
    // The lookup cannot return null here: toggleExpand has just found the id, and both walk the
    // tree in the same order, so they meet the same node.
    Q_EMIT nodeExpandedChanged(id, NavigatorTree::find(m_tree, id)->expanded);
}

void NavigatorStore::setSelectedNode(const std::optional<NavigatorNode> &node)
{
    if (m_selected == node)
        return;
    m_selected = node;
    Q_EMIT selectedNodeChanged();
}

void NavigatorStore::setWidth(int px)
{
    const int w = std::clamp(px, minWidth, maxWidth);
    if (w == m_width)
        return;
    m_width = w;
    Q_EMIT widthChanged(w);
}

void NavigatorStore::dragTo(int windowX)
{
    // The drag range and the width limits differ: a drag to 190 is accepted and clamped to 200,
    // one to 490 is ignored, so dragging alone reaches at most 480.
    if (windowX >= dragMinX && windowX <= dragMaxX)
        setWidth(windowX);
}

void NavigatorStore::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged(loading);
}

void NavigatorStore::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged(error);
}

QString NavigatorStore::deleteTitle(const NavigatorNode &node)
{
    return node.isDealer() ? QStringLiteral("Delete DEALER") : QStringLiteral("Delete CLIENT");
}

QString NavigatorStore::deleteMessage(const NavigatorNode &node)
{
    return QLatin1String("Are you sure you want to permanently delete ") +
        (node.isDealer() ? QLatin1String("dealer") : QLatin1String("client")) + QLatin1String(" \"") +
        node.displayName() + QLatin1String("\"? This action cannot be undone.");
}

QString NavigatorStore::hardDeleteMessage(const NavigatorNode &node)
{
    return QLatin1String("CRITICAL ACTION: Are you sure you want to PERMANENTLY delete client \"") +
        node.displayName() + QLatin1String("\" and ALL associated history? THIS CANNOT BE UNDONE.");
}

// The node's type picks the endpoint, and the tree prefix is taken off the id first. Any other
// type, such as a root, sends no request and reports failure through done before returning.
void NavigatorStore::deleteNode(const NavigatorNode &node, DeleteDone done)
{
    const QString fallback = QStringLiteral("Delete failed");
    const QString id = NavigatorNode::bareId(node.id);
    if (node.isDealer())
        remove(RestClient::path(u"/users/%1", id), fallback, std::move(done));
    else if (node.isClient())
        remove(RestClient::path(u"/clients/%1", id), fallback, std::move(done));
    else if (done)
        done(DeleteOutcome{false, fallback});
}

void NavigatorStore::hardDeleteClient(const NavigatorNode &node, DeleteDone done)
{
    const QString fallback = QStringLiteral("Hard delete failed");
    const std::optional<qint64> id = node.numericId();
    // Needs a client node with an id that reads as a number; otherwise done gets the fallback text
    // at once and nothing is sent.
    if (!node.isClient() || !id) {
        if (done)
            done(DeleteOutcome{false, fallback});
        return;
    }
    remove(RestClient::path(u"/clients/%1/hard", *id), fallback, std::move(done));
}

void NavigatorStore::remove(const RestPath &path, const QString &fallback, DeleteDone done)
{
    qCInfo(lcNavigatorStore).noquote() << "DELETE" << path.text();
    m_rest.del(path, this, [this, fallback, done = std::move(done)](const RestResult &result) {
        DeleteOutcome outcome;
        outcome.ok = result.accepted();
        if (!outcome.ok) {
            outcome.errorText = errorText(result, fallback);
            qCWarning(lcNavigatorStore).noquote() << "Delete failed:" << outcome.errorText;
        }
        // The caller hears the outcome before the reload starts, so the deleted node is still in
        // the tree while done runs. It disappears when finishFetch swaps the tree.
        if (done)
            done(outcome);
        if (outcome.ok)
            refresh();
    });
}

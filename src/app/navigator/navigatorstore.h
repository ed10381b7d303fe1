#pragma once

#include "app/navigator/navigatornode.h"
#include "app/trading/accountlist.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AuthStore;
class RestClient;
class RestPath;
struct RestResult;

/// The navigator's tree of dealers and clients for the signed-in user, its loading state, selected node and
/// panel width. Lives for the run; rebuilds the tree when the signed-in user changes and on refresh().
class NavigatorStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)
public:
    static constexpr int initialWidth = 280;
    static constexpr int minWidth = 200;
    static constexpr int maxWidth = 500;
    /// The pointer range (window x) in which dragging the panel's edge sets the width.
    static constexpr int dragMinX = 180;
    static constexpr int dragMaxX = 480;

    /// Outcome of a delete: on failure `errorText` is the server's message or the fixed fallback.
    struct DeleteOutcome
    {
        bool ok = false;
        QString errorText;
    };
    using DeleteDone = std::function<void(const DeleteOutcome &)>;

    NavigatorStore(RestClient &rest, AuthStore &auth, AccountList &accountList, QObject *parent = nullptr);

    // State.
    const QList<NavigatorNode> &treeData() const { return m_tree; }
    bool loading() const { return m_loading; }
    /// "Failed to load navigator data" after an unexpected fault; empty otherwise.
    QString error() const { return m_error; }
    int width() const { return m_width; }
    const std::optional<NavigatorNode> &selectedNode() const { return m_selected; }
    /// The node with that id in the current tree, or nullptr.
    const NavigatorNode *node(const QString &id) const;

    /// Rebuilds the tree for that user: the dealer and client lists for staff, its own node for a client.
    void fetchNavigatorData(const QString &role, const QString &username, const QJsonValue &userId);
    /// fetchNavigatorData for the signed-in user; nothing when nobody is signed in. Editors call it after a save.
    void refresh();
    /// Builds the tree unless it was already built for the signed-in user (the panel calls it when it opens).
    void ensureLoaded();
    /// Flips `expanded` of the node with that id.
    void toggleExpand(const QString &id);
    /// Sets (or, with nullopt, clears) the selected node; other views jump to a client through it.
    void setSelectedNode(const std::optional<NavigatorNode> &node);
    /// Kept within 200..500 pixels.
    void setWidth(int px);
    /// A drag of the panel's edge to window x: inside 180..480 it sets the width, elsewhere nothing.
    void dragTo(int windowX);

    /// DELETE /users/{id} for a dealer node, DELETE /clients/{id} for a client node, then a reload on success.
    /// Failure text falls back to "Delete failed".
    void deleteNode(const NavigatorNode &node, DeleteDone done = {});
    /// DELETE /clients/{id}/hard with the numeric client id, then a reload on success. Failure text falls back to
    /// "Hard delete failed".
    void hardDeleteClient(const NavigatorNode &node, DeleteDone done = {});

    // The texts of the delete confirmations.
    static QString deleteTitle(const NavigatorNode &node);
    static QString deleteMessage(const NavigatorNode &node);
    static QString hardDeleteTitle() { return QStringLiteral("Hard Delete CLIENT"); }
    static QString hardDeleteMessage(const NavigatorNode &node);
    static QString failedLoadText() { return QStringLiteral("Failed to load navigator data"); }

Q_SIGNALS:
    /// The whole tree was replaced.
    void treeDataChanged();
    /// One node's `expanded` flipped (the tree's shape is unchanged).
    void nodeExpandedChanged(const QString &id, bool expanded);
    void loadingChanged(bool loading);
    void errorChanged(const QString &error);
    void widthChanged(int width);
    void selectedNodeChanged();

private:
    struct Fetch;

    void followUser();
    void finishFetch(const Fetch &fetch, const AccountList::Lists &lists);
    void setLoading(bool loading);
    void setError(const QString &error);
    void remove(const RestPath &path, const QString &fallback, DeleteDone done);
    QString viewerKey() const;

    RestClient &m_rest;
    AuthStore &m_auth;
    AccountList &m_accountList;
    QList<NavigatorNode> m_tree;
    bool m_loading = false;
    QString m_error;
    int m_width = initialWidth;
    std::optional<NavigatorNode> m_selected;
    /// Bumped by every fetch; answers of an older fetch are dropped.
    quint64 m_generation = 0;
    /// Who the current tree (or the fetch under way) is for; empty when none.
    QString m_builtFor;
    /// Who the tree on hand was built for; a rebuild for the same user keeps its expansion.
    QString m_treeFor;
};

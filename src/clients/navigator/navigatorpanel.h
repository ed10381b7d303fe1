#pragma once

// The navigator panel at the left edge of the workspace. The workspace builds it with the run's stores and the
// editor actions, and gives it the width NavigatorStore::width() holds (its own edge handle calls dragTo()):
//
//     NavigatorActions actions;
//     actions.editClient = [&](const NavigatorNode &client, NavigatorActions::Saved saved) { ... };
//     auto *navigator = new NavigatorPanel(navigatorStore, rest, ws, auth, trading, std::move(actions), parent);

#include "app/navigator/navigatoractions.h"
#include "app/navigator/navigatornode.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class AuthStore;
class ConfirmDialog;
class ContextMenu;
class NavigatorFilterProxy;
class NavigatorStore;
class NavigatorTreeModel;
class OnlineSessions;
class QAbstractButton;
class QLabel;
class QModelIndex;
class QStackedWidget;
class QTreeView;
class RestClient;
class SearchField;
class TradingStore;
class LiveChannel;
struct ContextMenuEntry;

/// The navigator: header with refresh, search box, the tree of dealers and clients with online marks, and the
/// scope footer. Right-click opens the node's menu; double-click on a client makes it the active client.
class NavigatorPanel : public QWidget
{
    Q_OBJECT
public:
    NavigatorPanel(NavigatorStore &store, RestClient &rest, LiveChannel &live, AuthStore &auth, TradingStore &trading,
                   NavigatorActions actions, QWidget *parent = nullptr);
    ~NavigatorPanel() override;

    NavigatorTreeModel *model() const { return m_model; }
    NavigatorFilterProxy *proxy() const { return m_proxy; }
    QTreeView *treeView() const { return m_tree; }
    OnlineSessions *sessions() const { return m_sessions; }
    /// The context menu and the two dialogs; null until first used.
    ContextMenu *contextMenu() const;
    ConfirmDialog *confirmDialog() const;
    ConfirmDialog *alertDialog() const;

    /// Opens the context menu of a node at a window position; false when the user may do nothing there.
    bool openMenu(const QString &nodeId, const QPoint &windowPos);
    /// The menu entries the panel offers on a node.
    QList<ContextMenuEntry> menuEntries(const NavigatorNode &node);

private:
    QWidget *buildHeader();
    QWidget *buildSearchRow();
    QWidget *buildArea();
    QWidget *buildFooter();
    void connectView();
    void onClicked(const QModelIndex &proxyIndex);
    void onDoubleClicked(const QModelIndex &proxyIndex);
    void onContextMenu(const QPoint &viewportPos);
    void onSearch(const QString &text);
    /// Whether the view shows a row open: the node's `expanded`, or while a search runs, whether it holds matches
    /// (unless the operator folded it during this search).
    bool shownExpanded(const QModelIndex &proxyIndex) const;
    void syncExpansion(const QModelIndex &proxyParent, int first, int last);
    void syncAllExpansion();
    void updateArea();
    void updateScope();
    void ask(const QString &title, const QString &message, std::function<void()> onConfirm);
    void alert(const QString &title, const QString &message);
    void askDelete(const NavigatorNode &node);
    void askHardDelete(const NavigatorNode &node);
    NavigatorActions::Saved savedCallback(const QString &clientNodeId = QString());

    NavigatorStore &m_store;
    AuthStore &m_auth;
    TradingStore &m_trading;
    NavigatorActions m_actions;

    OnlineSessions *m_sessions = nullptr;
    NavigatorTreeModel *m_model = nullptr;
    NavigatorFilterProxy *m_proxy = nullptr;
    QTreeView *m_tree = nullptr;
    SearchField *m_search = nullptr;
    QAbstractButton *m_refresh = nullptr;
    QStackedWidget *m_area = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_scope = nullptr;
    QWidget *m_scopeDot = nullptr;
    QPointer<ContextMenu> m_menu;
    QPointer<ConfirmDialog> m_confirm;
    QPointer<ConfirmDialog> m_alert;
    std::function<void()> m_pendingConfirm;
    /// Branches the operator folded while the current search runs; the store's expansion is left alone.
    QSet<QString> m_searchFolded;
    /// Where the tree was scrolled before a reload replaced its rows.
    int m_scrollBeforeReset = -1;
};

#pragma once

#include "app/navigator/navigatornode.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>

#include <vector>

class NavigatorStore;
class OnlineSessions;
class TradingStore;

/// The navigator's tree as an item model (one column): follows the store's tree, expansion and selected node, the
/// trading store's active client and the online sessions, and reports only the rows whose state changed.
class NavigatorTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Role {
        NodeIdRole = Qt::UserRole + 1,
        TypeRole,         ///< "root", "dealer", "client" or "admin"
        ExpandedRole,     ///< the node's `expanded`
        LevelRole,        ///< depth: 0 for the roots
        OnlineRole,       ///< a dealer or client whose user is signed in
        SelectedRole,     ///< the navigator's selected node
        ActiveClientRole, ///< the client selected in the trading data store
        RawRole           ///< the raw record (QJsonObject), invalid when absent
    };

    /// `sessions` may be null (no online marks).
    NavigatorTreeModel(NavigatorStore &store, TradingStore &trading, OnlineSessions *sessions,
                       QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The node of an index of this model (without children), or nullptr.
    const NavigatorNode *nodeAt(const QModelIndex &index) const;
    /// The index of the first node with that id, or an invalid index.
    QModelIndex indexOf(const QString &id) const;

    /// Whether a node id stands for the trading store's active client ("client-standalone-" or "client-" removed,
    /// it equals the selected client id).
    static bool standsForClient(const QString &nodeId, const QString &selectedClientId);

private:
    struct Item
    {
        NavigatorNode node; ///< without its children
        int parent = -1;
        int row = 0;
        int level = 0;
        QList<int> children;
        bool online = false;
        bool selected = false;
        bool active = false;
    };

    void rebuild();
    void append(const NavigatorNode &node, int parent, int row, int level);
    QModelIndex indexOfItem(int item) const;
    void onExpanded(const QString &id, bool expanded);
    void refreshMarks();
    bool computeOnline(const Item &item) const;

    NavigatorStore &m_store;
    TradingStore &m_trading;
    QPointer<OnlineSessions> m_sessions;
    std::vector<Item> m_items;
    QList<int> m_roots;
    QHash<QString, int> m_byId;
};

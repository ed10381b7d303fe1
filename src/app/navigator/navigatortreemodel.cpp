/*
 * Presents the store's tree to Qt views from a flat copy. rebuild walks the tree depth-first into
 * m_items, where parents and children refer to each other by position, and each model index
 * carries such a position as its internal id. Positions are valid for one build only, so a new
 * tree always goes through a model reset. Between resets, expansion changes and the online,
 * selected and active marks are written into the existing items and announced row by row.
 */
#include "app/navigator/navigatortreemodel.h"

#include "app/navigator/navigatorstore.h"
#include "app/navigator/onlinesessions.h"
#include "app/trading/tradingstore.h"

NavigatorTreeModel::NavigatorTreeModel(NavigatorStore &store, TradingStore &trading, OnlineSessions *sessions,
                                       QObject *parent)
    : QAbstractItemModel(parent)
    , m_store(store)
    , m_trading(trading)
    , m_sessions(sessions)
{
    // Fills the items before any signal is connected; no reset is needed, as no view can be
    // attached during construction.
    rebuild();
    connect(&m_store, &NavigatorStore::treeDataChanged, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(&m_store, &NavigatorStore::nodeExpandedChanged, this, &NavigatorTreeModel::onExpanded);
    connect(&m_store, &NavigatorStore::selectedNodeChanged, this, &NavigatorTreeModel::refreshMarks);
    connect(&m_trading, &TradingStore::selectedClientChanged, this, &NavigatorTreeModel::refreshMarks);
    if (m_sessions)
        connect(m_sessions, &OnlineSessions::changed, this, &NavigatorTreeModel::refreshMarks);
}

// The longer prefix must be tried first, since "client-" also begins "client-standalone-42" and
// would leave "standalone-42". Done in this order, both "client-42" and "client-standalone-42"
// give "42". With no client selected, no node matches.
bool NavigatorTreeModel::standsForClient(const QString &nodeId, const QString &selectedClientId)
{
    if (selectedClientId.isEmpty())
        return false;
    QString bare = nodeId;
    for (QLatin1StringView prefix : {QLatin1String("client-standalone-"), QLatin1String("client-")}) {
        if (bare.startsWith(prefix)) {
            bare = bare.mid(prefix.size());
            break;
        }
    }
    return bare == selectedClientId;
}

// Outside the constructor this must run between beginResetModel and endResetModel, because it
// invalidates the positions held in existing indexes.
void NavigatorTreeModel::rebuild()
{
    m_items.clear();
    m_roots.clear();
    m_byId.clear();
    const QList<NavigatorNode> &tree = m_store.treeData();
    for (int row = 0; row < tree.size(); ++row) {
        m_roots.append(int(m_items.size()));
        append(tree.at(row), -1, row, 0);
    }
    const std::optional<NavigatorNode> &selected = m_store.selectedNode();
    const QString activeId = m_trading.selectedClientId();
    // Marks are set here without signals, since the reset makes views read everything again.
    for (Item &item : m_items) {
        item.online = computeOnline(item);
        item.selected = selected && selected->id == item.node.id;
        item.active = standsForClient(item.node.id, activeId);
    }
}

// Adds the node and then its subtree, so a parent always precedes its descendants. A root with
// dealers D1 (owning client C1) and D2 is stored as root 0, D1 1, C1 2, D2 3, and the root's
// children are 1 and 3.
void NavigatorTreeModel::append(const NavigatorNode &node, int parent, int row, int level)
{
    const int self = int(m_items.size());
    Item item;
    item.node = node;
    // Only the item's copy loses its children; the structure lives in the positions instead, so
    // subtrees are not stored again at each level.
    item.node.children.clear();
    item.parent = parent;
    item.row = row;
    item.level = level;
    m_items.push_back(std::move(item));
    // The first node with an id wins, in line with NavigatorTree::find.
    if (!m_byId.contains(node.id))
        m_byId.insert(node.id, self);
    for (int r = 0; r < node.children.size(); ++r) {
        // The child's position is the current size, because append puts its node at the end first.
        // The parent is looked up by position each time, as the vector may move its items while it
        // grows.
        m_items[self].children.append(int(m_items.size()));
        append(node.children.at(r), self, r, level + 1);
    }
}

// Without a sessions object, or once it has been destroyed and the QPointer is null, nothing
// counts as online.
bool NavigatorTreeModel::computeOnline(const Item &item) const
{
    return m_sessions && m_sessions->isOnline(item.node);
}

void NavigatorTreeModel::onExpanded(const QString &id, bool expanded)
{
    const auto it = m_byId.constFind(id);
    if (it == m_byId.constEnd())
        return;
    // The model holds its own copy of the node, so the flag has to be updated here as well as in
    // the store.
    m_items[*it].node.expanded = expanded;
    const QModelIndex idx = indexOfItem(*it);
    Q_EMIT dataChanged(idx, idx, {ExpandedRole});
}

// Recomputes all three marks whichever source changed, then signals just the roles that differ.
// Moving the selection from one node to another therefore touches two rows, not the whole tree.
void NavigatorTreeModel::refreshMarks()
{
    const std::optional<NavigatorNode> &selected = m_store.selectedNode();
    const QString activeId = m_trading.selectedClientId();
    for (int i = 0; i < int(m_items.size()); ++i) {
        Item &item = m_items[i];
        QList<int> roles;
        const bool online = computeOnline(item);
        const bool isSelected = selected && selected->id == item.node.id;
        const bool active = standsForClient(item.node.id, activeId);
        if (online != item.online)
            roles.append(OnlineRole);
        if (isSelected != item.selected)
            roles.append(SelectedRole);
        if (active != item.active)
            roles.append(ActiveClientRole);
        if (roles.isEmpty())
            continue;
        // Stored before the signal, because a view may call data() while handling it.
        item.online = online;
        item.selected = isSelected;
        item.active = active;
        const QModelIndex idx = indexOfItem(i);
        Q_EMIT dataChanged(idx, idx, roles);
    }
}

// A top-level item has parent -1, which falls outside the range and yields the invalid index Qt
// expects as the parent of a root.
QModelIndex NavigatorTreeModel::indexOfItem(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return {};
    return createIndex(m_items[item].row, 0, quintptr(item));
}

QModelIndex NavigatorTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_roots.size() ? createIndex(row, 0, quintptr(m_roots.at(row))) : QModelIndex();
    if (parent.model() != this || parent.column() != 0)
        return {};
    // The parent's internal id is its position in m_items, and its child list turns the row into
    // the child's position.
    const Item &p = m_items[parent.internalId()];
    return row < p.children.size() ? createIndex(row, 0, quintptr(p.children.at(row))) : QModelIndex();
}

QModelIndex NavigatorTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.model() != this)
        return {};
    // The parent index must carry the parent's own row, which indexOfItem reads from the stored
    // item, not the child's row.
    return indexOfItem(m_items[child.internalId()].parent);
}

int NavigatorTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_roots.size());
    if (parent.model() != this || parent.column() != 0)
        return 0;
    return int(m_items[parent.internalId()].children.size());
}

int NavigatorTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// The pointer leads into m_items and is gone after the next rebuild, so callers should copy what
// they want to keep.
const NavigatorNode *NavigatorTreeModel::nodeAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return &m_items[index.internalId()].node;
}

QModelIndex NavigatorTreeModel::indexOf(const QString &id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.constEnd() ? QModelIndex() : indexOfItem(*it);
}

QVariant NavigatorTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this)
        return {};
    const Item &item = m_items[index.internalId()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item.node.label;
    case NodeIdRole:
        return item.node.id;
    case TypeRole:
        return NavigatorNode::typeText(item.node.type);
    case ExpandedRole:
        return item.node.expanded;
    case LevelRole:
        return item.level;
    case OnlineRole:
        return item.online;
    case SelectedRole:
        return item.selected;
    case ActiveClientRole:
        return item.active;
    case RawRole:
        // The record is optional: the nodes made for the roots have none, and neither does a
        // client viewer's own node.
        return item.node.raw ? QVariant(*item.node.raw) : QVariant();
    default:
        break;
    }
    return {};
}

Qt::ItemFlags NavigatorTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows are enabled but not selectable, so the view keeps no selection of its own; the selected
    // node comes from the store through SelectedRole.
    return Qt::ItemIsEnabled;
}

QHash<int, QByteArray> NavigatorTreeModel::roleNames() const
{
    // Starts from the base class's names so that standard roles such as "display" stay available
    // beside the added ones.
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(NodeIdRole, "nodeId");
    names.insert(TypeRole, "type");
    names.insert(ExpandedRole, "expanded");
    names.insert(LevelRole, "level");
    names.insert(OnlineRole, "online");
    names.insert(SelectedRole, "selected");
    names.insert(ActiveClientRole, "activeClient");
    names.insert(RawRole, "raw");
    return names;
}

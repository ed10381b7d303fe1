/*
 * Works out the picker's rows and check states on demand from the tree, the search text, the
 * expanded ids and the selected ids. Clicks arrive as node ids, are looked up with find(), and
 * change the expanded or selected set; changed() then tells listeners to read again. No state is
 * stored for a parent's box: check() computes it from the client ids beneath the node.
 */
#include "app/settlements/nodepicker.h"

#include <functional>

NodePicker::NodePicker(QList<NavigatorNode::Type> hidden, QObject *parent)
    : QObject(parent)
    , m_hidden(std::move(hidden))
{
}

void NodePicker::setTree(const QList<NavigatorNode> &tree)
{
    // Expanded and selected ids are kept across a new tree, even those the new tree does not
    // contain.
    m_tree = tree;
    Q_EMIT changed();
}

void NodePicker::setSearch(const QString &text)
{
    if (m_search == text)
        return;
    m_search = text;
    Q_EMIT changed();
}

// Depth-first, first match wins, null when absent. The pointer leads into m_tree, so it must not
// be kept past the next setTree().
const NavigatorNode *NodePicker::find(const QString &id) const
{
    std::function<const NavigatorNode *(const QList<NavigatorNode> &)> walk =
        [&](const QList<NavigatorNode> &nodes) -> const NavigatorNode * {
        for (const NavigatorNode &n : nodes) {
            if (n.id == id)
                return &n;
            if (const NavigatorNode *found = walk(n.children))
                return found;
        }
        return nullptr;
    };
    return walk(m_tree);
}

bool NodePicker::shown(const NavigatorNode &node) const
{
    if (isHidden(node))
        return false;
    if (m_search.isEmpty())
        return true;
    auto matches = [this](const NavigatorNode &n) { return n.label.contains(m_search, Qt::CaseInsensitive); };
    if (matches(node))
        return true;
    // Hidden children are searched too: with clients hidden, typing a client's name still keeps
    // its dealer's row in view.
    for (const NavigatorNode &child : node.children) {
        if (matches(child))
            return true;
        for (const NavigatorNode &grandchild : child.children) {
            if (matches(grandchild))
                return true;
        }
    }
    return false;
}

bool NodePicker::expandable(const NavigatorNode &node) const
{
    for (const NavigatorNode &child : node.children) {
        if (!isHidden(child))
            return true;
    }
    return false;
}

void NodePicker::addRows(const NavigatorNode &node, int level, QList<Row> &out) const
{
    if (!shown(node))
        return;
    const bool open = m_expanded.contains(node.id);
    out.append(Row{node, level, open, expandable(node)});
    // A search does not unfold anything; a match under a folded node only keeps that node's own
    // row.
    if (!open)
        return;
    for (const NavigatorNode &child : node.children)
        addRows(child, level + 1, out);
}

QList<NodePicker::Row> NodePicker::rows() const
{
    QList<Row> out;
    for (const NavigatorNode &node : m_tree)
        addRows(node, 0, out);
    return out;
}

QStringList NodePicker::clientIds(const NavigatorNode &node)
{
    QStringList ids;
    if (node.type == NavigatorNode::Type::Client)
        ids.append(node.id);
    for (const NavigatorNode &child : node.children)
        ids += clientIds(child);
    return ids;
}

NodePicker::Check NodePicker::check(const NavigatorNode &node) const
{
    const QStringList ids = clientIds(node);
    qsizetype chosen = 0;
    for (const QString &id : ids)
        chosen += m_selected.contains(id) ? 1 : 0;
    // Without the empty test, a node with no clients would compare 0 with 0 and count as All.
    if (ids.isEmpty() || chosen == 0)
        return Check::None;
    return chosen == ids.size() ? Check::All : Check::Partial;
}

void NodePicker::toggleCheck(const QString &nodeId)
{
    const NavigatorNode *node = find(nodeId);
    if (!node)
        return;
    const QStringList ids = clientIds(*node);
    if (ids.isEmpty())
        return;
    // A partial box becomes full: with a selected out of a, b and c, b and c are appended after a,
    // and the next toggle removes all three.
    if (check(*node) == Check::All) {
        for (const QString &id : ids)
            m_selected.removeAll(id);
    } else {
        for (const QString &id : ids) {
            if (!m_selected.contains(id))
                m_selected.append(id);
        }
    }
    Q_EMIT changed();
}

void NodePicker::clickRow(const QString &nodeId)
{
    const NavigatorNode *node = find(nodeId);
    if (!node)
        return;
    // A node whose children are all of hidden types has nothing to unfold, so the click goes to
    // its box.
    if (!expandable(*node)) {
        toggleCheck(nodeId);
        return;
    }
    // remove() reports whether the id was present, so an open node folds here and a folded one is
    // inserted.
    if (!m_expanded.remove(nodeId))
        m_expanded.insert(nodeId);
    Q_EMIT changed();
}

void NodePicker::setSelected(const QStringList &ids)
{
    m_selected = ids;
    Q_EMIT changed();
}

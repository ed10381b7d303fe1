#pragma once

#include "app/navigator/navigatornode.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

/// The node picker's rules over the navigator's tree: which rows show (hidden types, the search over a node's label
/// and its children's and grandchildren's), which are expanded, and which client nodes are selected through their
/// dealers and roots, in the order they were chosen.
class NodePicker : public QObject
{
    Q_OBJECT
public:
    enum class Check { None, Partial, All };

    struct Row
    {
        NavigatorNode node; ///< without its children's subtrees trimmed: the rules read them
        int level = 0;
        bool expanded = false;
        bool expandable = false; ///< it has a child of a type that is not hidden
    };

    explicit NodePicker(QList<NavigatorNode::Type> hidden, QObject *parent = nullptr);

    void setTree(const QList<NavigatorNode> &tree);
    const QList<NavigatorNode> &tree() const { return m_tree; }
    void setSearch(const QString &text);
    QString search() const { return m_search; }

    /// The rows to draw, in order, one level deeper under each expanded row.
    QList<Row> rows() const;
    /// The node's own id when it is a client, then its children's client ids, hidden types included.
    static QStringList clientIds(const NavigatorNode &node);
    Check check(const NavigatorNode &node) const;
    /// Toggles the node's client ids: all removed when all are selected, else the missing ones added.
    void toggleCheck(const QString &nodeId);
    /// A click on the row outside its box: expands or folds a node with visible children, else toggles its box.
    void clickRow(const QString &nodeId);

    /// Selected client node ids in the order they were chosen.
    const QStringList &selected() const { return m_selected; }
    void setSelected(const QStringList &ids);

Q_SIGNALS:
    void changed();

private:
    const NavigatorNode *find(const QString &id) const;
    bool shown(const NavigatorNode &node) const;
    bool isHidden(const NavigatorNode &node) const { return m_hidden.contains(node.type); }
    void addRows(const NavigatorNode &node, int level, QList<Row> &out) const;
    bool expandable(const NavigatorNode &node) const;

    QList<NavigatorNode::Type> m_hidden;
    QList<NavigatorNode> m_tree;
    QString m_search;
    QSet<QString> m_expanded{NavigatorNode::rootClientsId};
    QStringList m_selected;
};

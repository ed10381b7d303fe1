#pragma once

#include <QStyledItemDelegate>

/// Draws one navigator row: indentation by level, chevron and child count for nodes with children, the type icon,
/// the label, the green online dot, and the highlight of the selected node and of the active client.
class NavigatorDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int indentPerLevel = 10;
    static constexpr int indentBase = 6;
    static constexpr int chevronPx = 10;
    static constexpr int iconPx = 13;
    static constexpr int dotPx = 6;

    explicit NavigatorDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// Left edge of a row's content (chevron) at that depth.
    static int contentLeft(int level) { return indentPerLevel * level + indentBase; }
    /// Paints the icon of a node type ("root", "dealer", "client", "admin") into rect.
    static void paintTypeIcon(QPainter &p, const QRectF &rect, const QString &type);
};

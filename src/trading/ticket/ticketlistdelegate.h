#pragma once

#include <QStyledItemDelegate>

/// Draws one entry of the ticket's search lists: the main text in bold, an optional muted second line, and an
/// optional text at the right.
class TicketListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Role { SubTextRole = Qt::UserRole + 1, RightTextRole };

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

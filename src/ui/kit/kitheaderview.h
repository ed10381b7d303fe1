#pragma once

#include <QHeaderView>

/// The header of a data table: one cell per column, label upper case, aligned as its column.
class KitHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit KitHeaderView(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QStyledItemDelegate>

class DataTable;
class MarketWatchTableModel;

/// Paints the quote board's cells straight from the row model's formatted texts: flash, hover and alternating
/// backgrounds, coloured prices, the script's display name over its raw symbol.
class MarketWatchDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    MarketWatchDelegate(DataTable *table, const MarketWatchTableModel *model);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// The background of a row as painted.
    QColor rowBackground(int row) const;

private:
    DataTable *m_table;
    const MarketWatchTableModel *m_model;
    QFont m_font;
    QFont m_bold;
    QFont m_small;
    QFontMetrics m_boldMetrics;
    QFontMetrics m_smallMetrics;
};

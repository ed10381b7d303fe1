#pragma once

#include "model/watchlistitem.h"

#include <QHash>
#include <QList>
#include <QString>

/// The quote board's columns (key, heading, default width, alignment) and the rule that sizes them.
namespace MarketWatchColumns {

enum Column : int { Script, Expiry, Bid, Ask, Ltp, Chg, Open, PrevClose, High, Low, Time, Spread, Count };

struct Definition
{
    const char *key;
    const char *heading;
    int defaultWidth;
    bool leftAligned;
};

const Definition &definition(int column);
QString key(int column);
QString heading(int column);
/// The column of a key, or -1.
int columnOf(const QString &key);

/// Narrowest width a drag can give a column.
inline constexpr int minimumWidth = 30;

/// The larger of the default width and ceil(c x 7.5) + 34, where c is the longest of the heading and, per item,
/// the symbol (Script), 15 (CHG (%)) or 8 (every other column).
int automaticWidth(int column, const QList<WatchlistItem> &items);
/// The user's width for the column's key, else the automatic width.
int width(int column, const QHash<QString, int> &userWidths, const QList<WatchlistItem> &items);

} // namespace MarketWatchColumns

/*
 * Holds the fixed table of quote board columns and computes each column's width from its heading,
 * its contents and the user's own setting.
 */
#include "app/marketwatch/marketwatchcolumns.h"

#include <cmath>

namespace MarketWatchColumns {

namespace {
// Indexed by the Column enum, so the rows must stay in the enum's order.
constexpr Definition kColumns[Count] = {
    {"symbol", "Script", 140, true}, {"expiry", "Expiry", 90, true},
    {"bid", "Bid", 80, false},       {"ask", "Ask", 80, false},
    {"ltp", "LTP", 90, false},       {"chgCombined", "CHG (%)", 120, false},
    {"open", "Open", 80, false},     {"prevClose", "Prev Close", 80, false},
    {"high", "High", 80, false},     {"low", "Low", 80, false},
    {"time", "Time", 80, false},     {"spread", "Spread", 70, false},
};
constexpr int kFallbackWidth = 80;
} // namespace

const Definition &definition(int column)
{
    // Callers must check the range first, as the width functions do; the assertion is absent from
    // release builds.
    Q_ASSERT(column >= 0 && column < Count);
    return kColumns[column];
}

QString key(int column)
{
    return QString::fromLatin1(definition(column).key);
}

QString heading(int column)
{
    return QString::fromLatin1(definition(column).heading);
}

int columnOf(const QString &key)
{
    for (int c = 0; c < Count; ++c) {
        if (key == QLatin1StringView(kColumns[c].key))
            return c;
    }
    return -1;
}

int automaticWidth(int column, const QList<WatchlistItem> &items)
{
    if (column < 0 || column >= Count)
        return kFallbackWidth;
    const Definition &d = kColumns[column];
    qsizetype chars = qstrlen(d.heading);
    for (const WatchlistItem &item : items) {
        const qsizetype c = column == Script ? item.symbol.size() : column == Chg ? 15 : 8;
        chars = std::max(chars, c);
    }
    // A 20-character symbol gives 150 + 34 = 184, above the default 140. CHG (%) with rows gives
    // ceil(112.5) + 34 = 147; without rows its 7-character heading gives 87, so the default 120
    // wins.
    return std::max(d.defaultWidth, int(std::ceil(double(chars) * 7.5)) + 34);
}

int width(int column, const QHash<QString, int> &userWidths, const QList<WatchlistItem> &items)
{
    if (column < 0 || column >= Count)
        return kFallbackWidth;
    const auto it = userWidths.constFind(key(column));
    if (it != userWidths.constEnd())
        return *it;
    return automaticWidth(column, items);
}

} // namespace MarketWatchColumns

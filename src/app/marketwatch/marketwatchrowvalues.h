#pragma once

#include "model/tick.h"
#include "model/watchlistitem.h"

#include <QString>

/// The numbers one quote board row shows, derived from its quote (or none), and the texts of its cells.
struct MarketWatchRowValues
{
    double bid = 0;
    double ask = 0;
    double ltp = 0;
    double open = 0;
    double close = 0;
    double high = 0;
    double low = 0;
    double change = 0;  ///< ltp - close when both are above 0
    double percent = 0; ///< the quote's own percentage when given, else change / close x 100

    static MarketWatchRowValues of(const Tick *quote);

    /// ask - bid when both are above 0, else 0 (shown as "—").
    double spread() const { return bid > 0 && ask > 0 ? ask - bid : 0.0; }

    /// The CHG (%) cell: "+12.50 (0.91%)", "-3.15 (-0.33%)", and "0.00 (0.00%)" when the change is 0.
    static QString changeText(double change, double percent);
    /// The item's expiry, else the quote's, else "—".
    static QString expiryText(const WatchlistItem &item, const Tick *quote);
};

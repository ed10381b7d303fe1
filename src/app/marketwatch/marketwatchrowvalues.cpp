/*
 * Turns one quote into the plain numbers of a quote board row and builds the two cell texts that
 * need more than one value; a null quote leaves every number at 0.
 */
#include "app/marketwatch/marketwatchrowvalues.h"

#include "model/format.h"

MarketWatchRowValues MarketWatchRowValues::of(const Tick *quote)
{
    MarketWatchRowValues v;
    if (!quote)
        return v;
    v.bid = quote->bid;
    v.ask = quote->ask;
    v.ltp = quote->ltp;
    v.open = quote->open;
    v.close = quote->close;
    v.high = quote->high;
    v.low = quote->low;
    // Without both prices there is nothing to compare, so the change is 0: ltp 105 and close 100
    // give 5, but ltp 105 and close 0 give 0, not 105.
    v.change = v.ltp > 0 && v.close > 0 ? v.ltp - v.close : 0.0;
    // The quote's `change` is a percentage and wins over the computed one, even when the price
    // change above came out 0.
    if (quote->change)
        v.percent = *quote->change;
    else
        v.percent = v.close > 0 ? v.change / v.close * 100.0 : 0.0;
    return v;
}

QString MarketWatchRowValues::changeText(double change, double percent)
{
    static const QString zero = QStringLiteral("0.00 (0.00%)");
    if (change == 0.0)
        return zero;
    // A part that is exactly 0 reads "0.00" here rather than the price cells' "—": the cell is a pair of numbers.
    auto part = [](double v) { return v == 0.0 ? Format::inr(0.0, 2) : Format::quote(v); };
    QString text;
    text.reserve(24);
    if (change > 0)
        text += QLatin1Char('+');
    text += part(change);
    text += QLatin1StringView(" (");
    text += part(percent);
    text += QLatin1StringView("%)");
    return text;
}

QString MarketWatchRowValues::expiryText(const WatchlistItem &item, const Tick *quote)
{
    if (!item.expiry.isEmpty())
        return item.expiry;
    if (quote && !quote->expiry.isEmpty())
        return quote->expiry;
    return Format::missing();
}

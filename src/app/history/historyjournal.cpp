/*
 * Merges trades, orders and ledger entries into one journal sorted newest first, narrows it by
 * filter, sums it up and derives the values shown for its rows. The functions work on the lists
 * passed in and keep no state between calls. Filtering keeps the order that build() set up, so it
 * belongs after it. Status filtering and the text search both go through orderStatus(), which
 * settles on one spelling.
 */
#include "app/history/historyjournal.h"

#include "model/jsonreader.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace HistoryJournal {

namespace {

// True for a present value other than zero, negative ones included. A price of zero is thereby
// treated as not set.
bool positive(std::optional<double> v)
{
    return v && *v != 0.0;
}

// A record without a readable time gets the smallest key, which places it at the end of the
// descending sort.
qint64 sortKey(const HistoryItem &item)
{
    const QDateTime t = JsonReader::parseDateTime(item.sortTime());
    return t.isValid() ? t.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

} // namespace

QList<HistoryItem> build(Mode mode, const QList<HistoryItem> &trades, const QList<HistoryItem> &orders,
                         const QList<HistoryItem> &ledger)
{
    QList<HistoryItem> out;
    if (mode == Mode::Positions) {
        out = trades;
    } else if (mode == Mode::Orders) {
        out = orders;
    } else {
        out = trades;
        // Ids of orders already represented by a trade. A trade with orderRef "42" hides the
        // filled order 42, while an unfilled order 42 stays in the journal.
        QSet<QString> opened;
        for (const HistoryItem &t : trades) {
            if (!t.orderRef.isEmpty())
                opened.insert(t.orderRef);
        }
        for (const HistoryItem &o : orders) {
            if (!(o.isFilled() && opened.contains(QString::number(o.id))))
                out.append(o);
        }
        for (const HistoryItem &l : ledger) {
            // These entries are left out of the merged list, where trades bring their own realized
            // PnL and brokerage.
            if (l.type != QLatin1String("TRADE_PNL") && l.type != QLatin1String("BROKERAGE"))
                out.append(l);
        }
    }
    // Each time is parsed once up front rather than at every comparison.
    QList<std::pair<qint64, HistoryItem>> keyed;
    keyed.reserve(out.size());
    for (const HistoryItem &item : out)
        keyed.append({sortKey(item), item});
    // Being stable, the sort leaves records with equal times in the order they were added: trades,
    // then orders, then ledger entries in the merged journal.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    out.clear();
    for (auto &[key, item] : keyed)
        out.append(std::move(item));
    return out;
}

} // namespace HistoryJournal

bool HistoryFilter::isActive() const
{
    return !text.trimmed().isEmpty() || entryType != QLatin1String("ALL") || status != QLatin1String("ALL");
}

// Conditions are combined: a record must pass the entry type, the status and the text. "ALL"
// switches off the first two, blank text the last.
bool HistoryFilter::matches(const HistoryItem &item) const
{
    using Kind = HistoryItem::Kind;
    if (entryType == QLatin1String("ORDER") && item.kind != Kind::Order)
        return false;
    if (entryType == QLatin1String("TRADE") && item.kind != Kind::Trade)
        return false;
    if (entryType == QLatin1String("TX") && item.kind != Kind::Transaction)
        return false;
    // Only orders carry a status: a status filter keeps the orders that have it.
    if (status != QLatin1String("ALL") && (item.kind != Kind::Order || HistoryJournal::orderStatus(item) != status))
        return false;
    const QString needle = text.trimmed();
    if (needle.isEmpty())
        return true;
    // Orders are searched by their normalized status, other kinds by their description. The id is
    // matched as text, so "12" also finds 512.
    const QString comment = item.kind == Kind::Order ? HistoryJournal::orderStatus(item) : item.description;
    for (const QString &hay : {item.symbol, QString::number(item.id), item.type, comment}) {
        if (hay.contains(needle, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

namespace HistoryJournal {

QList<HistoryItem> filtered(const QList<HistoryItem> &items, const HistoryFilter &filter)
{
    if (!filter.isActive())
        return items;
    QList<HistoryItem> out;
    for (const HistoryItem &item : items) {
        if (filter.matches(item))
            out.append(item);
    }
    return out;
}

// Brokerage is added for every kind of record, before the kinds part ways; orders contribute
// nothing else. Missing numbers count as zero.
HistoryTotals totals(const QList<HistoryItem> &items)
{
    HistoryTotals t;
    for (const HistoryItem &item : items) {
        t.commission += item.brokerage.value_or(0.0);
        if (item.kind == HistoryItem::Kind::Trade) {
            t.grossPnl += item.realizedPnl.value_or(0.0);
            continue;
        }
        if (item.kind != HistoryItem::Kind::Transaction)
            continue;
        const double amount = item.amount.value_or(0.0);
        if (item.type == QLatin1String("DEPOSIT"))
            t.deposit += amount;
        else if (item.type == QLatin1String("WITHDRAWAL"))
            t.withdrawal += amount;
        else if (item.type == QLatin1String("CREDIT_IN"))
            t.creditIn += amount;
        else if (item.type == QLatin1String("CREDIT_OUT"))
            t.creditOut += amount;
        else if (item.type.contains(QLatin1String("ADJUSTMENT")) ||
                 item.type == QLatin1String("NEGATIVE_BALANCE_PROTECTION"))
            t.adjustment += amount;
    }
    // Ledger amounts stay out of this: a gross PnL of 500 with 40 commission gives 460, whatever
    // was deposited.
    t.netPnl = t.grossPnl - t.commission;
    return t;
}

// Shows the two largest units and cuts off the rest: 90061 seconds become "1d 1h", 3725 become "1h
// 2m" and 59 become "59 Seconds".
QString durationOfSeconds(qint64 seconds)
{
    if (seconds < 0)
        return QStringLiteral("0 Seconds");
    const qint64 m = seconds / 60;
    const qint64 h = m / 60;
    const qint64 d = h / 24;
    if (d > 0)
        return QStringLiteral("%1d %2h").arg(d).arg(h % 24);
    if (h > 0)
        return QStringLiteral("%1h %2m").arg(h).arg(m % 60);
    if (m > 0)
        return QStringLiteral("%1m %2s").arg(m).arg(seconds % 60);
    return QStringLiteral("%1 Seconds").arg(seconds);
}

QString duration(const QString &openTime, const QString &closeTime)
{
    const QDateTime open = JsonReader::parseDateTime(openTime);
    const QDateTime close = JsonReader::parseDateTime(closeTime);
    if (!open.isValid() || !close.isValid())
        return QStringLiteral("—");
    const qint64 ms = open.msecsTo(close);
    // Part seconds are dropped, so 1999 ms count as 1 second. A close before the open is passed on
    // as -1 and shows as "0 Seconds".
    return durationOfSeconds(ms < 0 ? -1 : ms / 1000);
}

QString sideWord(const QString &side)
{
    const QString s = side.trimmed().toUpper();
    if (s == QLatin1String("BUY") || s == QLatin1String("LONG"))
        return QStringLiteral("Buy");
    if (s == QLatin1String("SELL") || s == QLatin1String("SHORT"))
        return QStringLiteral("Sell");
    // An unknown side is returned as received, not trimmed or recased.
    return side;
}

// Gives "CANCELLED" and "CANCELED" one spelling. A status filter is compared with this result, so
// it has to be upper case with a single L.
QString orderStatus(const HistoryItem &order)
{
    const QString s = order.status.trimmed().toUpper();
    return s == QLatin1String("CANCELLED") ? QStringLiteral("CANCELED") : s;
}

// A filled order shows its average price, then its own price, then the entry price if the caller
// allows it. Zero stands for no price.
double orderOpenPrice(const HistoryItem &order, bool entryFallback)
{
    if (order.isFilled()) {
        if (positive(order.averagePrice))
            return *order.averagePrice;
        if (positive(order.price))
            return *order.price;
        if (entryFallback && positive(order.entryPrice))
            return *order.entryPrice;
        return 0.0;
    }
    // The price of a pending stop or limit order appears as its stop or target instead: a pending
    // LIMIT at 250 without a target gives 0 here and 250 from orderTakePrice().
    if (order.type.contains(QLatin1String("SL"), Qt::CaseInsensitive) ||
        order.type.contains(QLatin1String("LIMIT"), Qt::CaseInsensitive))
        return 0.0;
    return order.price.value_or(0.0);
}

std::optional<double> orderStopPrice(const HistoryItem &order)
{
    if (positive(order.sl))
        return order.sl;
    if (positive(order.stopLoss))
        return order.stopLoss;
    // Without an explicit stop, the trigger of an SL type stands in. It is passed on unchecked, so
    // it can be zero or absent.
    if (order.type.contains(QLatin1String("SL"), Qt::CaseInsensitive))
        return order.triggerPrice;
    return std::nullopt;
}

std::optional<double> orderTakePrice(const HistoryItem &order)
{
    if (positive(order.tp))
        return order.tp;
    if (positive(order.takeProfitPrice))
        return order.takeProfitPrice;
    // An explicit target wins over the limit price: with tp 260 and price 250 the result is 260.
    if (order.type.contains(QLatin1String("LIMIT"), Qt::CaseInsensitive))
        return order.price;
    return std::nullopt;
}

} // namespace HistoryJournal

#pragma once

#include "app/history/historyitem.h"

#include <QList>
#include <QString>

/// The sums shown under and exported with the displayed journal.
struct HistoryTotals
{
    double grossPnl = 0.0;   ///< realised P&L of the closed positions
    double commission = 0.0; ///< brokerage of every displayed item
    double netPnl = 0.0;     ///< grossPnl - commission
    double deposit = 0.0;
    double withdrawal = 0.0;
    double adjustment = 0.0;
    double creditIn = 0.0;
    double creditOut = 0.0;
};

/// What narrows the journal besides the mode: the "Filter..." text (symbol, id, type, comment) and the Filters bar's
/// entry type ("ALL", "ORDER", "TRADE", "TX") and status ("ALL", "FILLED", "REJECTED", "CANCELED").
struct HistoryFilter
{
    QString text;
    QString entryType = QStringLiteral("ALL");
    QString status = QStringLiteral("ALL");

    bool isActive() const;
    bool matches(const HistoryItem &item) const;
    bool operator==(const HistoryFilter &o) const = default;
};

/// The rules of the history journal: which loaded records it lists in each mode, their order, their sums, and the
/// texts shared by the table and the exports.
namespace HistoryJournal {

enum class Mode { Classic, Positions, Orders };

/// Classic: every closed position, the orders except FILLED ones that opened a listed closed position (`orderRef`),
/// the ledger entries except TRADE_PNL and BROKERAGE. Positions / Orders: that kind alone. Newest first.
QList<HistoryItem> build(Mode mode, const QList<HistoryItem> &trades, const QList<HistoryItem> &orders,
                         const QList<HistoryItem> &ledger);
QList<HistoryItem> filtered(const QList<HistoryItem> &items, const HistoryFilter &filter);
HistoryTotals totals(const QList<HistoryItem> &items);

/// "—" when either time is absent; "0 Seconds" when negative; "{d}d {h}h", "{h}h {m}m", "{m}m {s}s" or
/// "{s} Seconds".
QString duration(const QString &openTime, const QString &closeTime);
QString durationOfSeconds(qint64 seconds);
/// BUY or LONG gives "Buy", SELL or SHORT gives "Sell" (any case); anything else unchanged.
QString sideWord(const QString &side);
/// The order's status as shown: upper case, "CANCELED" for CANCELLED.
QString orderStatus(const HistoryItem &order);

/// Order prices: the open price (FILLED: averagePrice, else price, else entryPrice when `entryFallback`; other
/// statuses: 0 for SL and LIMIT types, else price), the stop price and the take price.
double orderOpenPrice(const HistoryItem &order, bool entryFallback = true);
std::optional<double> orderStopPrice(const HistoryItem &order);
std::optional<double> orderTakePrice(const HistoryItem &order);

} // namespace HistoryJournal

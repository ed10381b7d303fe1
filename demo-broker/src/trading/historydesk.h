#pragma once

#include "trading/historycorrection.h"
#include "trading/tradingresult.h"

#include <QList>

#include <optional>

class OrderExecution;
struct ClosedTrade;
struct EngineOrder;
struct LedgerEntry;

/// Staff corrections and soft deletions of closed trades, orders and ledger entries. Money follows the record
/// that owns it: a trade's P&L and brokerage entries, an order's own brokerage entry, a ledger entry's amount;
/// every change to them moves the client's balance by the same amount, so the ledger keeps explaining it.
class HistoryDesk
{
public:
    explicit HistoryDesk(OrderExecution &books)
        : m_books(books)
    {
    }

    /// The client a record belongs to, soft-deleted records included.
    std::optional<qint64> owner(HistoryKind kind, qint64 id) const;
    TradingResult<HistoryChange> correct(HistoryKind kind, qint64 id, const HistoryCorrection &change);
    /// Checks every id first (known, not deleted, deletable); deletes all of them or none.
    TradingResult<QList<HistoryChange>> remove(HistoryKind kind, const QList<qint64> &ids);

private:
    TradingResult<HistoryChange> correctTrade(ClosedTrade &trade, const HistoryCorrection &change);
    TradingResult<HistoryChange> correctOrder(EngineOrder &order, const HistoryCorrection &change);
    TradingResult<HistoryChange> correctEntry(LedgerEntry &entry, const HistoryCorrection &change);
    QString refusalToDelete(HistoryKind kind, qint64 id) const;
    HistoryChange removeOne(HistoryKind kind, qint64 id);

    /// Moves the entry of `type` owned by the trade or the order by `delta` (a new entry when it has none) and
    /// the balance with it.
    void moveOwnedMoney(qint64 clientId, const QString &type, qint64 tradeId, qint64 orderId, double delta,
                        const QString &description);
    /// Soft-deletes the entries the trade or the order owns and takes their amounts back off the balance.
    QStringList reverseOwnedMoney(qint64 clientId, qint64 tradeId, qint64 orderId);
    QString usernameOf(qint64 clientId) const;

    OrderExecution &m_books;
};

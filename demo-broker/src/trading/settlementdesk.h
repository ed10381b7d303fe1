#pragma once

#include "trading/settlementterms.h"
#include "trading/tradingresult.h"

#include <QDateTime>
#include <QString>

class OrderExecution;
struct EnginePosition;

/// Settles one client account: closes every open position at the price it is valued at (without brokerage: a
/// settlement is a book entry, not a market trade), opens it again at that price when the positions are carried
/// over, books the P&L into the wallet as a WEEKLY_SETTLEMENT entry and, under the EQUITY_BASED deduction, covers a
/// wallet left below zero from the credit line. Pushes the orders, positions and figures that changed.
class SettlementDesk
{
public:
    explicit SettlementDesk(OrderExecution &books)
        : m_books(books)
    {
    }

    /// Why the account cannot be settled now (unknown, or an open position without a price); empty when it can.
    QString refusal(qint64 clientId) const;
    TradingResult<SettlementOutcome> settle(qint64 clientId, const SettlementTerms &terms);

private:
    /// The price a position is valued at now: the bid for a long, the ask for a short, else the last price.
    double exitPrice(const EnginePosition &position) const;
    /// Books a filled settlement order of `side` at `price` and nets it into the book; answers the new position
    /// (0 when the fill only closed).
    qint64 fillAt(const EnginePosition &position, const QString &side, double price, const QString &text,
                  const QDateTime &time, SettlementOutcome &outcome);
    /// Working orders that close `closedId` now close `reopenedId`, or are cancelled when nothing was re-opened.
    void carryWorkingOrders(qint64 clientId, qint64 closedId, qint64 reopenedId, const QDateTime &time);
    void bookMoney(qint64 clientId, const SettlementTerms &terms, const QDateTime &time, SettlementOutcome &outcome);

    OrderExecution &m_books;
};

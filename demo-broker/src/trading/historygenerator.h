#pragma once

#include "market/instrumentcatalog.h"
#include "trading/accountbook.h"
#include "trading/orderbook.h"
#include "trading/positionbook.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <random>

/// One finished round trip to book: a position opened by one fill and closed by another.
struct RoundTrip
{
    qint64 clientId = 0;
    const Instrument *instrument = nullptr;
    QString side; // the position's direction: BUY (long) or SELL (short)
    QString productType = QStringLiteral("MIS");
    double quantity = 0;
    double entryPrice = 0;
    double exitPrice = 0;
    std::optional<double> stopLoss;
    std::optional<double> takeProfit;
    QString openType = QStringLiteral("MARKET");  // the opening order's type
    QString closeType = QStringLiteral("MARKET"); // the closing order's type
    QDateTime openTime;
    QDateTime closeTime;
    QString description;
    std::optional<double> brokerage; // of the closing fill; the policy's when absent
};

/// Invents a client's recent history, deterministic for a seed: closed positions with their filled orders and
/// money, orders that never filled, one working order, and a ledger of every kind whose sums are the account's
/// balances. Also books single round trips for the seed's own history.
class HistoryGenerator
{
public:
    HistoryGenerator(AccountBook &accounts, PositionBook &positions, OrderBook &orders,
                     const InstrumentCatalog &catalog);

    /// `days` calendar days back from `now` (IST); `devanagari` writes the texts in Hindi.
    void generate(qint64 clientId, int days, quint64 seed, const QDateTime &now, bool devanagari);

    /// Books the opening and closing orders, the closed trade and its TRADE_PNL / BROKERAGE entries (records
    /// only: balances are settled by settleLedger). Returns the trade.
    ClosedTrade bookRoundTrip(const RoundTrip &trip);

    /// Gives the client's ledger an opening deposit and, when needed, a closing withdrawal so that its wallet
    /// entries sum to the account's balance, never dipping below a cushion; refreshes every balanceAfter.
    void settleLedger(qint64 clientId, const QDateTime &firstDay, const QDateTime &lastDay, bool devanagari);

private:
    struct Texts;
    double dayPrice(const Instrument &in, int daysBack);
    const Instrument *pickInstrument(qint64 clientId, double capital, std::mt19937_64 &rng);
    void generateDay(qint64 clientId, const QDate &date, double capital, std::mt19937_64 &rng, const Texts &texts,
                     const QDate &today);
    void generateUnfilled(qint64 clientId, const QDate &date, double capital, std::mt19937_64 &rng, const QDate &today);
    void generateWorkingOrder(qint64 clientId, const QDate &date, double capital, std::mt19937_64 &rng,
                              const QDate &today);
    void generateMoney(qint64 clientId, const QList<QDate> &tradingDays, std::mt19937_64 &rng, const Texts &texts);
    void generateSettlements(qint64 clientId, const QDate &first, const QDate &today, const Texts &texts);
    LedgerEntry record(qint64 clientId, const QString &type, double amount, const QString &description,
                       const QDateTime &time);

    AccountBook &m_accounts;
    PositionBook &m_positions;
    OrderBook &m_orders;
    const InstrumentCatalog &m_catalog;
    QList<const Instrument *> m_equities;
    QList<const Instrument *> m_futures;
    QHash<qint64, QList<double>> m_closes; // token -> daily closes, index = days back from today
    quint64 m_priceSeed = 1;
};

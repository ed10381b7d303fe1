#pragma once

#include "market/instrument.h"
#include "trading/tradingrecords.h"

#include <QList>
#include <QMap>

#include <optional>

/// One fill to net into the book.
struct PositionFill
{
    qint64 clientId = 0;
    Instrument instrument;
    QString side; // BUY or SELL
    QString productType;
    double quantity = 0; // units, > 0
    double price = 0;
    double brokerage = 0; // of the whole fill; shared pro rata onto the closed trades
    QDateTime time;
    qint64 orderId = 0;
    QString description;
};

/// What a fill did to the book.
struct PositionFillOutcome
{
    QList<EnginePosition> changed;   // snapshots after the fill: a closed one (netQuantity 0), then any new one
    QList<ClosedTrade> closedTrades; // one per position part closed
    double realizedPnl = 0;
    qint64 positionId = 0; // the position the fill ended in (the closed one when it only closed)
};

/// Net positions per client, instrument and product, with average price, realised P&L and closed trades.
class PositionBook
{
public:
    PositionFillOutcome apply(const PositionFill &fill);

    const EnginePosition *open(qint64 positionId) const;
    const EnginePosition *openFor(qint64 clientId, qint64 token, const QString &productType) const;
    /// Open positions of one client (or all), newest first.
    QList<EnginePosition> openPositions(std::optional<qint64> clientId = std::nullopt) const;
    int openCount(qint64 clientId) const;
    /// Net quantity the client holds in an instrument and product (0 when flat).
    double netQuantity(qint64 clientId, qint64 token, const QString &productType) const;

    /// Closed trades with closeTime in [from, to] (invalid ends are open), newest first; soft-deleted ones left out.
    QList<ClosedTrade> closedTrades(std::optional<qint64> clientId, const QDateTime &from, const QDateTime &to) const;
    /// Sum of realised P&L of a client's trades closed in [from, to].
    double realizedBetween(qint64 clientId, const QDateTime &from, const QDateTime &to) const;

    /// Seed data: an open position as given, and a closed trade record.
    EnginePosition addOpen(EnginePosition position);
    ClosedTrade addClosedTrade(ClosedTrade trade);
    /// A closed trade by id, soft-deleted ones included; null when unknown.
    ClosedTrade *closedTrade(qint64 tradeId);
    /// The owner of an open position or of one that was closed.
    std::optional<qint64> ownerOf(qint64 positionId) const;
    void removeClient(qint64 clientId);

private:
    QMap<qint64, EnginePosition> m_open;
    QMap<qint64, qint64> m_owners; // every position id ever used -> client
    QList<ClosedTrade> m_closed;
    qint64 m_nextPositionId = 50001;
    qint64 m_nextTradeId = 70001;
};

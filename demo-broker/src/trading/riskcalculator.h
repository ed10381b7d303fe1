#pragma once

#include "market/instrument.h"
#include "trading/accountbook.h"
#include "trading/orderbook.h"
#include "trading/positionbook.h"

#include <QJsonObject>

class MarketSimulator;

/// An account's figures at the current quotes.
struct RiskFigures
{
    double balance = 0;
    double credit = 0;
    double floatingPnl = 0;
    double usedMargin = 0;
    double blockedMargin = 0;
    double equity = 0;
    double freeMargin = 0;
    double marginLevel = 0; // equity / usedMargin x 100, 0 without used margin
    double realizedToday = 0;
    int openPositions = 0;
};

/// Values positions at the simulator's quotes and sums an account's margins and equity.
class RiskCalculator
{
public:
    RiskCalculator(const AccountBook &accounts, const PositionBook &positions, const OrderBook &orders,
                   const MarketSimulator &market);

    /// The instrument of a token; built from the position when the script left the table.
    Instrument instrumentFor(const EnginePosition &position) const;
    /// Last price of an instrument, 0 when unknown.
    double lastPrice(qint64 token) const;
    /// Floating P&L: a long position exits at the bid, a short one at the ask, each the last price when 0.
    double floatingPnl(const EnginePosition &position) const;
    double positionMargin(const EnginePosition &position) const;
    /// The margin a fill of `quantity` at `price` would add to the client's position (0 when it reduces it).
    double incrementalMargin(qint64 clientId, const Instrument &instrument, const QString &productType,
                             const QString &side, double quantity, double price) const;
    /// The price a working order is expected to fill at (limit, trigger or market).
    double referencePrice(const EngineOrder &order) const;
    /// The margin a working order holds blocked.
    double orderBlock(const EngineOrder &order) const;

    RiskFigures figures(qint64 clientId, const QDateTime &now) const;
    QJsonObject riskJson(qint64 clientId, const QDateTime &now) const;
    QJsonObject positionJson(const EnginePosition &position) const;

private:
    const AccountBook &m_accounts;
    const PositionBook &m_positions;
    const OrderBook &m_orders;
    const MarketSimulator &m_market;
};

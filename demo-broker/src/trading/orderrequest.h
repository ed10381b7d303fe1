#pragma once

#include "trading/tradingresult.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

/// A new order as the engine takes it (client ticket, staff ticket, position close).
struct OrderRequest
{
    qint64 clientId = 0;
    QString symbol;                               // trading symbol (used when instrumentToken is 0)
    QString exchange;                             // narrows the symbol lookup; empty prefers NSE
    qint64 instrumentToken = 0;                   // wins over symbol when known
    QString side;                                 // BUY or SELL
    QString type = QStringLiteral("MARKET");      // MARKET, LIMIT, SL, SL_M (a LIMIT with a trigger above 0 becomes SL)
    QString productType = QStringLiteral("NRML"); // NRML or MIS
    double quantity = 0;                          // units
    double price = 0;                             // limit price; 0 for MARKET
    std::optional<double> triggerPrice;
    std::optional<double> stopLoss;
    std::optional<double> takeProfitPrice;
    QString clientRequestId;          // a repeated id of the same client returns the first order
    std::optional<qint64> positionId; // closes (part of) this position: side and product must reduce it

    /// Reads the body of POST /trader/orders (`type`) or POST /orders/place (`orderType`, `clientId`).
    /// Numbers may come as numeric text; `price` null means 0. Checks side, type, product and quantity > 0;
    /// clientId is read when present (the REST side sets it for a client's own orders).
    static TradingResult<OrderRequest> fromJson(const QJsonObject &body);
};

/// A change to a working order (PUT /trader/orders/{id}, PUT /orders/{id}).
struct OrderChange
{
    std::optional<double> quantity;
    std::optional<double> price;
    std::optional<double> triggerPrice;
    std::optional<QString> type; // MARKET, LIMIT, SL, SL_M

    static TradingResult<OrderChange> fromJson(const QJsonObject &body);
};

/// A position booked by staff at a chosen price and time (POST /manual-trade/execute).
struct ManualTradeRequest
{
    qint64 clientId = 0;
    QString symbol;
    QString exchange;
    QString side;      // BUY or SELL
    double amount = 0; // lots when isLot, else units
    bool isLot = true;
    double price = 0;
    QString comment;
    QString productType = QStringLiteral("NRML");
    QDateTime transactionDate; // UTC; invalid means now

    static TradingResult<ManualTradeRequest> fromJson(const QJsonObject &body);
};

/// Who asks: clients may only touch their own account; staff may touch any (their hierarchy is checked by the
/// REST side through TradingEngine::orderOwner / positionOwner before calling).
struct TradingActor
{
    qint64 userId = 0;
    QString name; // shown as actorName in live activity
    bool isClient = false;
    bool broker = false; // the broker itself (liquidation, resting orders filling): no actorName in live activity

    static TradingActor client(qint64 id, const QString &name) { return {id, name, true, false}; }
    static TradingActor staff(qint64 id, const QString &name) { return {id, name, false, false}; }
    static TradingActor system() { return {0, QStringLiteral("SYSTEM"), false, true}; }
    bool isBroker() const { return broker; }
};

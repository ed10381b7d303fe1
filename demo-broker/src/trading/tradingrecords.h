#pragma once

#include "trading/tradingengine.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

/// An order as the engine keeps it.
struct EngineOrder
{
    qint64 id = 0;
    qint64 clientId = 0;
    qint64 token = 0;
    QString symbol;
    QString exchange;
    double lotSize = 1;
    QString side;
    QString type;
    QString productType;
    double quantity = 0;
    double filledQuantity = 0;
    double price = 0;
    double averagePrice = 0;
    std::optional<double> triggerPrice;
    std::optional<double> stopLoss;
    std::optional<double> takeProfitPrice;
    QString status;
    QString rejectionReason;
    QString clientRequestId;
    QString description;
    std::optional<qint64> positionId;
    double brokerage = 0;
    bool triggered = false; // a stop order whose trigger was reached now works as its limit or market part
    bool manual = false;
    bool deleted = false; // soft-deleted from the history by staff: never listed, never works
    QDateTime createdAt;
    QDateTime updatedAt;

    bool isWorking() const;
    bool isBuy() const { return side == QLatin1String("BUY"); }
    QJsonObject toJson() const;
};

/// A net open position of one client in one instrument and product.
struct EnginePosition
{
    qint64 id = 0;
    qint64 clientId = 0;
    qint64 token = 0;
    QString symbol;
    QString exchange;
    QString productType;
    double lotSize = 1;
    double netQuantity = 0;
    double averagePrice = 0;
    double realizedPnl = 0;
    QDateTime openedAt;
    QDateTime updatedAt;
    qint64 openingOrderId = 0;

    bool isOpen() const { return netQuantity != 0; }
    /// The Position record; `ltp` is the current last price (0 when unknown), `pnl` the floating P&L.
    QJsonObject toJson(const QString &clientUsername, double ltp, double pnl, double margin) const;
};

/// One closing fill: the part of a position that was closed, with its result.
struct ClosedTrade
{
    qint64 id = 0;
    qint64 clientId = 0;
    qint64 orderId = 0;
    qint64 positionId = 0;
    qint64 openingOrderId = 0;
    qint64 token = 0;
    QString symbol;
    QString exchange;
    QString side; // the closed position's direction: BUY (long) or SELL (short)
    QString productType;
    double quantity = 0;
    double entryPrice = 0;
    double exitPrice = 0;
    double realizedPnl = 0;
    double brokerage = 0;
    QString description;
    std::optional<double> stopLoss;
    std::optional<double> takeProfit;
    QDateTime openTime;
    QDateTime closeTime;
    QDateTime updatedAt; // last correction; the close time when never corrected
    bool deleted = false;

    QJsonObject toJson(const QString &clientUsername) const;
};

/// A money movement of a client's account.
struct LedgerEntry
{
    qint64 id = 0;
    qint64 clientId = 0;
    QString type;
    double amount = 0; // signed effect on the account
    double balanceAfter = 0;
    double brokerage = 0;
    QString description;
    QDateTime createdAt;
    QDateTime updatedAt;  // last correction; the creation time when never corrected
    qint64 tradeId = 0;   // the closed trade whose P&L or brokerage this entry books
    qint64 orderId = 0;   // the order whose own brokerage this entry books (a fill that closed nothing)
    bool deleted = false; // soft-deleted from the history by staff

    /// Which money the entry moves: CREDIT_IN and CREDIT_OUT the credit line, every other type the wallet.
    bool movesCredit() const;
    QJsonObject toJson(const QString &clientUsername) const;
};

/// A client account's money and settings.
struct EngineAccount
{
    qint64 clientId = 0;
    AccountProfile profile;
    double balance = 0;
    double credit = 0;

    QString clientName() const { return profile.displayName.isEmpty() ? profile.username : profile.displayName; }
};

/// "2d 3h", "1h 5m", "4m 10s" or "12 Seconds": the length of a trade.
QString tradeDurationText(const QDateTime &from, const QDateTime &to);

#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// One record of an account's history journal: a closed position, an order or a money ledger entry, read
/// tolerantly from the backend's JSON. Numbers that were absent stay nullopt; date-times are kept as received.
struct HistoryItem
{
    enum class Kind { Trade, Order, Transaction };

    Kind kind = Kind::Trade;
    qint64 id = 0;
    QString symbol;
    QString side;
    QString type;   ///< order type, or ledger type
    QString status; ///< orders only
    std::optional<double> quantity;
    std::optional<double> amount; ///< ledger entries
    std::optional<double> price;
    std::optional<double> averagePrice;
    std::optional<double> entryPrice;
    std::optional<double> exitPrice;
    std::optional<double> triggerPrice;
    std::optional<double> sl;
    std::optional<double> stopLoss;
    std::optional<double> tp;
    std::optional<double> takeProfitPrice;
    std::optional<double> realizedPnl;
    std::optional<double> brokerage;
    QString orderRef;
    QString positionId;
    QString parentOrderId;
    QString description;
    QString clientId;
    QString clientUsername;
    QString openTime;
    QString closeTime;
    QString createdAt;
    QString updatedAt;

    static HistoryItem fromJson(Kind kind, const QJsonObject &o);

    /// "archived_trade", "order" or "transaction".
    static QString itemType(Kind kind);
    QString itemType() const { return itemType(kind); }
    /// "{itemType}-{id}": the selection key.
    QString key() const { return itemType() + QLatin1Char('-') + QString::number(id); }
    /// The path segment of the correction calls: "trade", "order" or "transaction".
    static QString correctionKind(Kind kind);

    bool isFilled() const;
    bool isWeeklySettlement() const;
    /// The moment the journal sorts on: `closeTime`, else `createdAt`, else `updatedAt`.
    QString sortTime() const;
};

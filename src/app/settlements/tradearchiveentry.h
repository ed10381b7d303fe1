#pragma once

#include <QJsonObject>
#include <QString>

/// One trade a settlement locked: symbol, side, quantity, prices and realised profit or loss.
struct TradeArchiveEntry
{
    qint64 id = 0;
    QString symbol;
    QString side;
    double quantity = 0;
    double entryPrice = 0; ///< `entryPrice`, or `price` when missing
    double exitPrice = 0;  ///< `exitPrice`, or `price` when missing
    double realizedPnL = 0;
    QString createdAt;
    QJsonObject raw;

    static TradeArchiveEntry fromJson(const QJsonObject &o);
    /// "LONG" and "BUY" are buys; any other side is a sell.
    bool isBuy() const;
    QString sideText() const { return isBuy() ? QStringLiteral("BUY") : QStringLiteral("SELL"); }
};

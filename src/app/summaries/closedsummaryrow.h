#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// One closed trade as the closed summary lists it (GET /summary/closed). `raw` keeps the record as it came, for
/// the CSV export.
struct ClosedSummaryRow
{
    qint64 clientId = 0;
    QString clientUsername;
    QString orderId;    ///< as text; empty when absent
    QString positionId; ///< as text; empty when absent
    QString symbol;
    QString exchange;
    QString side; ///< "BUY", "SELL", "LONG" or "SHORT"
    std::optional<double> quantity;
    std::optional<double> entryPrice;
    std::optional<double> exitPrice;
    std::optional<double> realizedPnL; ///< absent counts as 0 in sums, and as neither win nor loss
    QString productType;
    QString openTime;
    QString closeTime;
    QString duration;
    QJsonObject raw;

    static ClosedSummaryRow fromJson(const QJsonObject &o);

    double pnl() const { return realizedPnL.value_or(0.0); }
    bool isWin() const { return pnl() > 0.0; }
    bool isLoss() const { return pnl() < 0.0; }
    /// "BUY" and "LONG" are drawn green, the rest red.
    bool isBuySide() const { return side == QLatin1String("BUY") || side == QLatin1String("LONG"); }
    /// A member as it came, as text; empty when absent.
    QString rawText(QLatin1StringView key) const;
};

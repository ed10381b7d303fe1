#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// One open position the backend flags as high-risk, as GET /risk/high-risk lists it. The backend computes every
/// figure; numbers may arrive as text, and a missing one stays missing.
struct HighRiskRow
{
    std::optional<qint64> id; ///< the position's id: what force close names
    std::optional<qint64> clientId;
    QString clientName;
    QString symbol; ///< the trading symbol
    /// `quantity` as received: a number's shortest text, or the text the backend sent; empty when absent.
    QString quantityText;
    std::optional<double> buyPrice;
    std::optional<double> currentPrice;
    std::optional<double> exposure;
    std::optional<double> pnl;

    static HighRiskRow fromJson(const QJsonObject &o);

    /// A losing row: its P&L is below 0 (a missing P&L is not).
    bool isViolation() const { return pnl && *pnl < 0.0; }
};

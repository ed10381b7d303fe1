#pragma once

#include <QJsonObject>

#include <optional>

/// An account's risk figures (risk answers and risk messages). Every figure reads numbers or numeric text;
/// missing values count as 0.
struct Risk
{
    double balance = 0.0; ///< `balance`, or `walletBalance` when that is absent or 0
    double walletBalance = 0.0;
    double creditBalance = 0.0;
    double usedMargin = 0.0;
    double blockedMargin = 0.0;
    std::optional<double> unrealizedPnL; ///< the server's floating P&L
    std::optional<double> pnl;           ///< alternative to unrealizedPnL, read on loads
    QJsonObject raw;

    static Risk fromJson(const QJsonObject &o);

    /// The floating P&L of a load: `unrealizedPnL`, or `pnl`, when not 0; else 0.
    double loadPnl() const;
    /// The floating P&L of a risk message: `unrealizedPnL` or 0.
    double messagePnl() const { return unrealizedPnL.value_or(0.0); }
};

#pragma once

#include "model/accountsummary.h"

#include <QString>

#include <optional>

/// The eight money figures of the account metrics bar, derived from the account summary and the positions.
struct AccountFigures
{
    double balance = 0.0;
    double floatingPnl = 0.0;
    double credit = 0.0;
    double usedMargin = 0.0;
    double blockedMargin = 0.0;
    double freeMargin = 0.0;  ///< equity - used margin - blocked margin
    double equity = 0.0;      ///< balance + credit + floating P&L
    double marginLevel = 0.0; ///< equity / used margin x 100 when used margin > 0, else 0

    /// `positionsPnl` (the positions valued at the stored quotes) is the floating P&L when there are positions;
    /// without positions the summary's own figure is used. No summary gives zeros.
    static AccountFigures compute(const std::optional<AccountSummary> &summary, bool hasPositions, double positionsPnl);

    /// en-US grouping, two decimals, a minus for negatives and never a plus: 1,234,567.89.
    static QString amountText(double value);
    /// "{level}%" when above 0, else "0.00%".
    static QString marginLevelText(double level);

    friend bool operator==(const AccountFigures &, const AccountFigures &) = default;
};

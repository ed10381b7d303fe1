#pragma once

struct Risk;

/// The account figures derived from the risk figures and the floating P&L; rupees except the margin level (%).
struct AccountSummary
{
    double balance = 0.0;
    double credit = 0.0;
    double totalPnl = 0.0;
    double equity = 0.0; ///< balance + credit + totalPnl
    double usedMargin = 0.0;
    double blockedMargin = 0.0;
    double availableMargin = 0.0; ///< equity - usedMargin - blockedMargin
    double freeMargin = 0.0;      ///< same as availableMargin
    double marginLevel = 0.0;     ///< equity / usedMargin x 100 when usedMargin > 0, else 0

    static AccountSummary compute(double balance, double credit, double totalPnl, double usedMargin,
                                  double blockedMargin);
    static AccountSummary fromRisk(const Risk &risk, double totalPnl);

    /// The same figures with another floating P&L (balance, credit and margins stay).
    AccountSummary withPnl(double totalPnl) const;
};

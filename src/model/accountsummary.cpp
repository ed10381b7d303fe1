/*
 * Derives equity, available margin and margin level from the balance, credit, P&L and margin
 * inputs. fromRisk() and withPnl() both go through compute(), so the derived fields are
 * recalculated together.
 */
#include "model/accountsummary.h"

#include "model/risk.h"

AccountSummary AccountSummary::compute(double balance, double credit, double totalPnl, double usedMargin,
                                       double blockedMargin)
{
    AccountSummary s;
    s.balance = balance;
    s.credit = credit;
    s.totalPnl = totalPnl;
    s.usedMargin = usedMargin;
    s.blockedMargin = blockedMargin;
    s.equity = balance + credit + totalPnl;
    s.availableMargin = s.equity - usedMargin - blockedMargin;
    s.freeMargin = s.availableMargin;
    // The test keeps zero out of the divisor; equity 1500 over used margin 500 gives 300.
    s.marginLevel = usedMargin > 0.0 ? s.equity / usedMargin * 100.0 : 0.0;
    return s;
}

AccountSummary AccountSummary::fromRisk(const Risk &risk, double totalPnl)
{
    return compute(risk.balance, risk.creditBalance, totalPnl, risk.usedMargin, risk.blockedMargin);
}

AccountSummary AccountSummary::withPnl(double totalPnl) const
{
    return compute(balance, credit, totalPnl, usedMargin, blockedMargin);
}

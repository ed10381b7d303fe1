/*
 * Derives equity, free margin and margin level from a client's summary and open P&L, and turns
 * amounts and levels into text.
 */
#include "app/metrics/accountfigures.h"

#include "model/format.h"

AccountFigures AccountFigures::compute(const std::optional<AccountSummary> &summary, bool hasPositions,
                                       double positionsPnl)
{
    AccountFigures f;
    if (summary) {
        f.balance = summary->balance;
        f.credit = summary->credit;
        f.usedMargin = summary->usedMargin;
        f.blockedMargin = summary->blockedMargin;
    }
    f.floatingPnl = hasPositions ? positionsPnl : (summary ? summary->totalPnl : 0.0);
    // Each of these three needs the one before: balance 1000, credit 100 and P&L -50 give equity
    // 1050; with 200 used and 50 blocked, 800 is free and the level is 525%.
    f.equity = f.balance + f.credit + f.floatingPnl;
    f.freeMargin = f.equity - f.usedMargin - f.blockedMargin;
    f.marginLevel = f.usedMargin > 0.0 ? f.equity / f.usedMargin * 100.0 : 0.0;
    return f;
}

QString AccountFigures::amountText(double value)
{
    return Format::enUs(value, 2);
}

QString AccountFigures::marginLevelText(double level)
{
    return level > 0.0 ? Format::enUs(level, 2) + u'%' : QStringLiteral("0.00%");
}

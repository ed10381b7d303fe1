/*
 * Settles an account by closing each open position at its current price, optionally opening it
 * again at that price, and booking the summed P&L to the wallet. A check runs first, so an unknown
 * client or an unpriced position stops the run before anything is booked. Each close, its
 * reopening and the move of its bound orders happen in that order, position by position. The
 * outcome object gathers the P&L along the way, so the money is booked after the last fill, and
 * the risk figures are pushed at the very end.
 */
#include "trading/settlementdesk.h"

#include "market/marketsimulator.h"
#include "trading/orderexecution.h"

#include <algorithm>
#include <cmath>

using namespace Execution;

namespace {
// Rounds to two decimals, so ledger amounts carry no fraction below 0.01.
double money(double value)
{
    return std::round(value * 100.0) / 100.0;
}
} // namespace

// Covers every open position before settle touches the first, since one without a price halfway
// through would leave the account partly settled. The first unpriced position found is the one
// named.
QString SettlementDesk::refusal(qint64 clientId) const
{
    if (!m_books.accounts.find(clientId))
        return QStringLiteral("Client %1 not found").arg(clientId);
    for (const EnginePosition &p : m_books.positions.openPositions(clientId)) {
        if (!(exitPrice(p) > 0))
            return QStringLiteral("No market price for %1: the positions of client %2 cannot be settled now")
                .arg(p.symbol)
                .arg(clientId);
    }
    return {};
}

TradingResult<SettlementOutcome> SettlementDesk::settle(qint64 clientId, const SettlementTerms &terms)
{
    // An unknown client answers NotFound; a missing price answers Conflict, as the same request
    // can succeed once a quote arrives.
    if (const QString problem = refusal(clientId); !problem.isEmpty())
        return TradingResult<SettlementOutcome>::failure(
            problem, m_books.accounts.find(clientId) ? TradingError::Conflict : TradingError::NotFound);

    // One timestamp serves every fill and ledger entry of the run.
    const QDateTime time = m_books.now();
    SettlementOutcome outcome;
    // A list of copies is needed here, because the fills below erase from and insert into the open
    // positions while the loop runs.
    QList<EnginePosition> open = m_books.positions.openPositions(clientId);
    std::reverse(open.begin(), open.end()); // oldest first, so the archive reads in the order they were opened
    for (const EnginePosition &p : std::as_const(open)) {
        // The same price closes and reopens. A long of 10 entered at 100 and priced at 108 settles
        // 80 and continues as a long of 10 entered at 108, so the P&L is not counted twice.
        const double price = exitPrice(p);
        const QString closingSide = p.netQuantity > 0 ? QStringLiteral("SELL") : QStringLiteral("BUY");
        fillAt(p, closingSide, price,
               QStringLiteral("%1: %2 %3 closed at %4")
                   .arg(terms.reference, quantityText(std::abs(p.netQuantity)), p.symbol, amountText(price)),
               time, outcome);
        ++outcome.positionsClosed;
        qint64 reopened = 0;
        // Reopening must follow the close: a fill in the position's own direction would otherwise
        // be averaged into the old position.
        if (terms.reopen) {
            const QString side = p.netQuantity > 0 ? QStringLiteral("BUY") : QStringLiteral("SELL");
            reopened =
                fillAt(p, side, price,
                       QStringLiteral("%1: %2 %3 carried over at %4")
                           .arg(terms.reference, quantityText(std::abs(p.netQuantity)), p.symbol, amountText(price)),
                       time, outcome);
            ++outcome.positionsReopened;
        }
        // Runs without a reopening too; reopened is then 0, which cancels the orders bound to the
        // closed position.
        carryWorkingOrders(clientId, p.id, reopened, time);
    }
    bookMoney(clientId, terms, time, outcome);
    m_books.pushRisk(clientId);
    return TradingResult<SettlementOutcome>::success(outcome);
}

// Picks the same side of the quote as RiskCalculator::floatingPnl, so the settled P&L matches the
// floating P&L shown at that quote. A result of 0 means no price.
double SettlementDesk::exitPrice(const EnginePosition &position) const
{
    const auto quote = m_books.market->quote(position.token);
    if (!quote)
        return 0;
    const double side = position.netQuantity > 0 ? quote->bid : quote->ask;
    return side > 0 ? side : quote->ltp;
}

// Used for both the closing and the reopening fill, each for the full size of the position. The
// order is stored as already filled and then netted through PositionBook::apply.
qint64 SettlementDesk::fillAt(const EnginePosition &position, const QString &side, double price, const QString &text,
                              const QDateTime &time, SettlementOutcome &outcome)
{
    const double quantity = std::abs(position.netQuantity);
    EngineOrder o;
    o.clientId = position.clientId;
    o.token = position.token;
    o.symbol = position.symbol;
    o.exchange = position.exchange;
    o.lotSize = position.lotSize;
    o.side = side;
    o.type = QStringLiteral("MARKET");
    o.productType = position.productType;
    o.quantity = quantity;
    o.filledQuantity = quantity;
    o.price = price;
    o.averagePrice = price;
    o.status = kFilled;
    o.manual = true;
    o.description = text;
    o.createdAt = time;
    o.updatedAt = time;
    // The order is added first because the fill and the closed trade record its id.
    const qint64 orderId = m_books.orders.add(o);

    Instrument in;
    in.instrumentToken = position.token;
    in.tradingSymbol = position.symbol;
    in.exchange = position.exchange;
    in.lotSize = position.lotSize;
    const PositionFillOutcome filled = m_books.positions.apply(
        PositionFill{position.clientId, in, side, position.productType, quantity, price, 0, time, orderId, text});
    // The local order is only a template; the stored one is looked up to receive the position id,
    // which is known only after the fill.
    EngineOrder *stored = m_books.orders.find(orderId);
    stored->positionId = filled.positionId;

    // Not checked for null, because refusal has already established that the client exists.
    const QString username = m_books.accounts.find(position.clientId)->profile.username;
    for (const ClosedTrade &t : filled.closedTrades) {
        outcome.settledPnl += t.realizedPnl;
        outcome.closedTrades.append(t.toJson(username));
    }
    m_books.pushOrder(*stored);
    // A closed position is sent too, with quantity 0, so that listeners learn it has gone.
    for (const EnginePosition &p : filled.changed)
        Q_EMIT m_books.q->positionsChanged(p.clientId, m_books.risk.positionJson(p));
    // A closing fill matches the position's size exactly, so it leaves nothing to open and answers
    // 0.
    return filled.closedTrades.isEmpty() ? filled.positionId : 0;
}

void SettlementDesk::carryWorkingOrders(qint64 clientId, qint64 closedId, qint64 reopenedId, const QDateTime &time)
{
    for (qint64 id : m_books.orders.working(clientId)) {
        EngineOrder *o = m_books.orders.find(id);
        // Orders not bound to a position, or bound to another one, keep working untouched.
        if (!o || !o->positionId || *o->positionId != closedId)
            continue;
        // An order that closes a settled position must not open the other way once that position is gone.
        if (reopenedId)
            o->positionId = reopenedId;
        else
            o->status = kCancelled;
        o->updatedAt = time;
        m_books.pushOrder(*o);
    }
}

// Books the P&L first and looks at the wallet afterwards, so the cover is measured on the balance
// that includes this settlement.
void SettlementDesk::bookMoney(qint64 clientId, const SettlementTerms &terms, const QDateTime &time,
                               SettlementOutcome &outcome)
{
    AccountBook &accounts = m_books.accounts;
    const QString username = accounts.find(clientId)->profile.username;
    // The sum is rounded once, not trade by trade, so rounding differences do not add up.
    outcome.settledPnl = money(outcome.settledPnl);
    // After rounding the amount is either 0 or at least 0.01 in size, so this skips an empty
    // ledger entry, for instance when there were no positions.
    if (std::abs(outcome.settledPnl) >= 0.005) {
        const LedgerEntry e = accounts.book(
            clientId, QStringLiteral("WEEKLY_SETTLEMENT"), outcome.settledPnl,
            QStringLiteral("%1: P&L of %2 open position(s) settled").arg(terms.reference).arg(outcome.positionsClosed),
            time);
        Q_EMIT m_books.q->ledgerChanged(clientId, e.toJson(username));
    }

    // Under EQUITY_BASED the credit line carries losses beyond the wallet, as it does for every trade; the client
    // owes that credit back (the settlement's receivable). Under BALANCE_BASED, and beyond the credit, a debit
    // stays on the wallet for the client to pay in: a settlement writes nothing off.
    const EngineAccount *account = accounts.find(clientId);
    // Any deductionType other than BALANCE_BASED, an empty one included, takes the credit path.
    const bool equityBased = accounts.policyOf(clientId).deductionType != QLatin1String("BALANCE_BASED");
    // The smaller of the debit and the credit: a wallet at -800 with credit 500 gives a cover of
    // 500 and leaves 300 owing, while credit 1000 gives 800. A positive wallet makes this
    // negative, and the test below then skips it.
    const double cover = money(std::min(-account->balance, account->credit));
    if (equityBased && account->balance < -0.005 && cover >= 0.01) {
        // The cover is booked as a pair with equal amounts and opposite signs, so the ledger shows
        // both where the money left and where it went.
        const LedgerEntry out =
            accounts.book(clientId, QStringLiteral("CREDIT_OUT"), -cover,
                          QStringLiteral("%1: credit applied to the wallet debit").arg(terms.reference), time);
        const LedgerEntry in =
            accounts.book(clientId, QStringLiteral("WEEKLY_SETTLEMENT"), cover,
                          QStringLiteral("%1: wallet debit covered from credit").arg(terms.reference), time);
        Q_EMIT m_books.q->ledgerChanged(clientId, out.toJson(username));
        Q_EMIT m_books.q->ledgerChanged(clientId, in.toJson(username));
        outcome.adjustment = cover;
    }
    // Read again after all bookings, so it includes both the P&L and any cover.
    outcome.walletAfter = money(accounts.find(clientId)->balance);
}

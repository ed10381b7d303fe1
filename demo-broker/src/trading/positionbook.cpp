/*
 * Nets fills into signed open positions, long above 0 and short below, and turns whatever a fill
 * closes into closed trade records. Fills go through apply, which adds to, reduces, closes or
 * flips the matching position; seeding bypasses it and writes to the same containers. Open
 * positions sit in a map sorted by id, and a closed one leaves that map while its owner stays
 * known. The read methods scan these containers and return copies or pointers into them, so a
 * pointer must not be kept across a call that changes the book.
 */
#include "trading/positionbook.h"

#include <algorithm>
#include <cmath>

namespace {
// Quantities closer to 0 than this count as 0, because doubles drift when parts are subtracted:
// 0.3 - 0.1 - 0.2 gives about -2.8e-17 instead of 0.
constexpr double kEpsilon = 1e-9;

// Both ends are inclusive, and an invalid QDateTime leaves its end open.
bool within(const QDateTime &t, const QDateTime &from, const QDateTime &to)
{
    return (!from.isValid() || t >= from) && (!to.isValid() || t <= to);
}
} // namespace

// The fill quantity must be above 0: the side alone gives the sign, and the brokerage share
// divides by it. A fill against the position closes first and only the rest opens. Long 100 at 50
// with SELL 150 at 55 closes 100 for a P&L of 500, then opens a short of 50 at 55 under a new id.
PositionFillOutcome PositionBook::apply(const PositionFill &fill)
{
    PositionFillOutcome outcome;
    const double signedQty = fill.side == QLatin1String("BUY") ? fill.quantity : -fill.quantity;
    double remaining = fill.quantity;

    // Client, token and product together identify at most one open position; apply and addOpen
    // both look for a match before they insert, which keeps it so.
    auto existing = std::find_if(m_open.begin(), m_open.end(), [&fill](const EnginePosition &p) {
        return p.clientId == fill.clientId && p.token == fill.instrument.instrumentToken &&
            p.productType == fill.productType;
    });

    if (existing != m_open.end()) {
        EnginePosition &pos = *existing;
        const bool sameDirection = (pos.netQuantity > 0) == (signedQty > 0);
        if (sameDirection) {
            const double held = std::abs(pos.netQuantity);
            // Average weighted by unsigned sizes, so it serves shorts too: 100 held at 50 plus 50
            // at 56 gives 7800 / 150 = 52.
            pos.averagePrice = (held * pos.averagePrice + fill.quantity * fill.price) / (held + fill.quantity);
            pos.netQuantity += signedQty;
            pos.updatedAt = fill.time;
            remaining = 0;
            outcome.changed.append(pos);
            outcome.positionId = pos.id;
        } else {
            const double closing = std::min(fill.quantity, std::abs(pos.netQuantity));
            const double direction = pos.netQuantity > 0 ? 1.0 : -1.0;
            // The direction turns the sign for a short: 100 sold at 50 and bought back at 45 gives
            // (45 - 50) * 100 * -1 = 500. Brokerage is not deducted here.
            const double realized = (fill.price - pos.averagePrice) * closing * direction;

            ClosedTrade trade;
            trade.id = m_nextTradeId++;
            trade.clientId = pos.clientId;
            trade.orderId = fill.orderId;
            trade.positionId = pos.id;
            trade.openingOrderId = pos.openingOrderId;
            trade.token = pos.token;
            trade.symbol = pos.symbol;
            trade.exchange = pos.exchange;
            // The trade carries the side of the position that was closed, not that of the fill: a
            // SELL that closes a long is recorded as BUY.
            trade.side = direction > 0 ? QStringLiteral("BUY") : QStringLiteral("SELL");
            trade.productType = pos.productType;
            trade.quantity = closing;
            trade.entryPrice = pos.averagePrice;
            trade.exitPrice = fill.price;
            trade.realizedPnl = realized;
            // A fill of 150 units with brokerage 30 that closes 100 puts 20 on the trade.
            trade.brokerage = fill.brokerage * closing / fill.quantity;
            trade.description = fill.description;
            trade.openTime = pos.openedAt;
            trade.closeTime = fill.time;
            m_closed.append(trade);
            outcome.closedTrades.append(trade);
            outcome.realizedPnl += realized;

            // Reducing moves the quantity towards 0 from either side and leaves averagePrice
            // alone, so the rest keeps its entry price.
            pos.netQuantity -= direction * closing;
            if (std::abs(pos.netQuantity) < kEpsilon)
                pos.netQuantity = 0;
            pos.realizedPnl += realized;
            pos.updatedAt = fill.time;
            remaining = fill.quantity - closing;
            // The snapshot has to be taken before the erase below, as pos refers into the map.
            outcome.changed.append(pos);
            outcome.positionId = pos.id;
            if (!pos.isOpen())
                m_open.erase(existing);
        }
    }

    // Reached with the whole quantity when nothing matched, or with the excess of a flip. The
    // threshold stops rounding residue from opening a tiny position after a full close.
    if (remaining > kEpsilon) {
        EnginePosition pos;
        pos.id = m_nextPositionId++;
        pos.clientId = fill.clientId;
        pos.token = fill.instrument.instrumentToken;
        pos.symbol = fill.instrument.tradingSymbol;
        pos.exchange = fill.instrument.exchange;
        pos.productType = fill.productType;
        pos.lotSize = fill.instrument.lotSize;
        pos.netQuantity = signedQty > 0 ? remaining : -remaining;
        pos.averagePrice = fill.price;
        pos.openedAt = fill.time;
        pos.updatedAt = fill.time;
        pos.openingOrderId = fill.orderId;
        m_open.insert(pos.id, pos);
        // This entry stays when the position closes, so ownerOf can still answer for it.
        m_owners.insert(pos.id, pos.clientId);
        outcome.changed.append(pos);
        outcome.positionId = pos.id;
    }
    return outcome;
}

const EnginePosition *PositionBook::open(qint64 positionId) const
{
    const auto it = m_open.constFind(positionId);
    return it == m_open.constEnd() ? nullptr : &*it;
}

const EnginePosition *PositionBook::openFor(qint64 clientId, qint64 token, const QString &productType) const
{
    for (const EnginePosition &p : m_open) {
        if (p.clientId == clientId && p.token == token && p.productType == productType)
            return &p;
    }
    return nullptr;
}

QList<EnginePosition> PositionBook::openPositions(std::optional<qint64> clientId) const
{
    QList<EnginePosition> result;
    // New positions get rising ids, so walking the map backwards gives the newest first. The
    // iterator steps back before it is read because constEnd is past the last entry.
    for (auto it = m_open.constEnd(); it != m_open.constBegin();) {
        --it;
        if (!clientId || it->clientId == *clientId)
            result.append(*it);
    }
    return result;
}

int PositionBook::openCount(qint64 clientId) const
{
    return int(std::count_if(m_open.cbegin(), m_open.cend(),
                             [clientId](const EnginePosition &p) { return p.clientId == clientId; }));
}

double PositionBook::netQuantity(qint64 clientId, qint64 token, const QString &productType) const
{
    const EnginePosition *p = openFor(clientId, token, productType);
    return p ? p->netQuantity : 0;
}

QList<ClosedTrade> PositionBook::closedTrades(std::optional<qint64> clientId, const QDateTime &from,
                                              const QDateTime &to) const
{
    QList<ClosedTrade> result;
    for (const ClosedTrade &t : m_closed) {
        if (!t.deleted && (!clientId || t.clientId == *clientId) && within(t.closeTime, from, to))
            result.append(t);
    }
    // Trades can share a closeTime, as when a settlement closes several positions with one
    // timestamp; the higher id then comes first.
    std::stable_sort(result.begin(), result.end(), [](const ClosedTrade &a, const ClosedTrade &b) {
        return a.closeTime != b.closeTime ? a.closeTime > b.closeTime : a.id > b.id;
    });
    return result;
}

double PositionBook::realizedBetween(qint64 clientId, const QDateTime &from, const QDateTime &to) const
{
    double sum = 0;
    for (const ClosedTrade &t : m_closed) {
        if (!t.deleted && t.clientId == clientId && within(t.closeTime, from, to))
            sum += t.realizedPnl;
    }
    return sum;
}

EnginePosition PositionBook::addOpen(EnginePosition position)
{
    // openFor returns a const pointer; the cast lets the merge edit the entry inside m_open in
    // place. The caller gets that entry back with its existing id, not the one passed in.
    if (EnginePosition *same =
            const_cast<EnginePosition *>(openFor(position.clientId, position.token, position.productType))) {
        // seeding the same instrument twice in one direction adds up; the opposite direction is ignored
        const double held = std::abs(same->netQuantity);
        if ((same->netQuantity > 0) == (position.netQuantity > 0)) {
            same->averagePrice = (held * same->averagePrice + std::abs(position.netQuantity) * position.averagePrice) /
                (held + std::abs(position.netQuantity));
            same->netQuantity += position.netQuantity;
        }
        return *same;
    }
    // An id set by the caller is overwritten, so seeded and traded positions share one sequence.
    position.id = m_nextPositionId++;
    if (!position.updatedAt.isValid())
        position.updatedAt = position.openedAt;
    m_open.insert(position.id, position);
    m_owners.insert(position.id, position.clientId);
    return position;
}

ClosedTrade PositionBook::addClosedTrade(ClosedTrade trade)
{
    trade.id = m_nextTradeId++;
    // A trade without a position draws an id from the same sequence as open positions, so the two
    // cannot collide, and its owner is registered. A given positionId is kept and no owner is
    // added here.
    if (trade.positionId == 0) {
        trade.positionId = m_nextPositionId++;
        m_owners.insert(trade.positionId, trade.clientId);
    }
    m_closed.append(trade);
    return trade;
}

// The pointer leads into m_closed, so edits through it, such as setting deleted, show at once in
// closedTrades and realizedBetween. Adding a trade or removing a client may invalidate it.
ClosedTrade *PositionBook::closedTrade(qint64 tradeId)
{
    const auto it =
        std::find_if(m_closed.begin(), m_closed.end(), [tradeId](const ClosedTrade &t) { return t.id == tradeId; });
    return it == m_closed.end() ? nullptr : &*it;
}

std::optional<qint64> PositionBook::ownerOf(qint64 positionId) const
{
    const auto it = m_owners.constFind(positionId);
    if (it == m_owners.constEnd())
        return std::nullopt;
    return *it;
}

// All three containers must be cleared together, or ownerOf would still name the removed client.
// The id counters stay as they are, so freed ids are not handed out again.
void PositionBook::removeClient(qint64 clientId)
{
    m_open.removeIf([clientId](const auto &it) { return it.value().clientId == clientId; });
    m_owners.removeIf([clientId](const auto &it) { return it.value() == clientId; });
    m_closed.removeIf([clientId](const ClosedTrade &t) { return t.clientId == clientId; });
}

/*
 * Corrects or soft-deletes orders, closed trades and ledger entries and keeps the client's balance
 * in step. A correction passes the checks shared by the three kinds, is looked up by id and goes
 * to the method for its kind, which validates first, lists the differences second and writes last.
 * Trades and orders hold their money in ledger entries marked with their id, so corrections adjust
 * those entries by a difference and deletions reverse them; entries without an owner shift the
 * balance directly. Deletion checks the whole batch before it touches the first record.
 */
#include "trading/historydesk.h"

#include "common/brokertime.h"

#include "trading/marginrules.h"
#include "trading/orderexecution.h"

#include <cmath>

namespace {

// Types staff may turn a ledger entry into. correctEntry also accepts the type an entry already
// has, so the amount of a WEEKLY_SETTLEMENT can be corrected although it is not listed here.
const QStringList kManualLedgerTypes{QStringLiteral("CREDIT_IN"), QStringLiteral("CREDIT_OUT"),
                                     QStringLiteral("DEPOSIT"), QStringLiteral("WITHDRAWAL"),
                                     QStringLiteral("ADJUSTMENT")};

// Two decimals, halves away from zero: 10.126 becomes 10.13 and -10.126 becomes -10.13.
// Differences go through here too, so that entries and balance move in whole paise.
double money(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// ChangeList compares these texts, not the numbers, so a change from 10.001 to 10.002 gives no
// line.
QString number(double value)
{
    return QString::number(value, 'f', 2);
}

/// BUY or SELL (LONG and SHORT accepted); empty when neither.
QString sideOf(const QString &given)
{
    const QString side = given.trimmed().toUpper();
    if (side == QLatin1String("BUY") || side == QLatin1String("LONG"))
        return QStringLiteral("BUY");
    if (side == QLatin1String("SELL") || side == QLatin1String("SHORT"))
        return QStringLiteral("SELL");
    return {};
}

/// Records "field: old → new" when the value changes.
class ChangeList
{
public:
    void add(const QString &field, const QString &before, const QString &after)
    {
        if (before != after)
            m_lines.append(QStringLiteral("%1: %2 → %3").arg(field, before, after));
    }
    void add(const QString &field, double before, double after) { add(field, number(before), number(after)); }
    void addTime(const QString &field, const QDateTime &before, const QDateTime &after)
    {
        add(field, BrokerTime::text(before), BrokerTime::text(after));
    }
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
};

} // namespace

using R = TradingResult<HistoryChange>;

// Does not test the deleted flag; an id the books do not know gives no value.
std::optional<qint64> HistoryDesk::owner(HistoryKind kind, qint64 id) const
{
    switch (kind) {
    case HistoryKind::Order: {
        const EngineOrder *o = m_books.orders.find(id);
        return o ? std::optional<qint64>(o->clientId) : std::nullopt;
    }
    case HistoryKind::Trade: {
        const ClosedTrade *t = m_books.positions.closedTrade(id);
        return t ? std::optional<qint64>(t->clientId) : std::nullopt;
    }
    case HistoryKind::Transaction: {
        const LedgerEntry *e = m_books.accounts.entry(id);
        return e ? std::optional<qint64>(e->clientId) : std::nullopt;
    }
    }
    return std::nullopt;
}

QString HistoryDesk::usernameOf(qint64 clientId) const
{
    const EngineAccount *a = m_books.accounts.find(clientId);
    return a ? a->profile.username : QString();
}

// Checks that need no record come first, so a bad quantity is reported even for an unknown id. A
// deleted record counts as not found, which keeps a correction from moving money that its deletion
// has already reversed.
R HistoryDesk::correct(HistoryKind kind, qint64 id, const HistoryCorrection &change)
{
    const QString missing = QStringLiteral("%1 %2 not found").arg(historyKindName(kind)).arg(id);
    // A ledger entry takes its signed amount from this field, so -500 passes for an entry and
    // fails for a trade. isfinite is needed because NaN is neither <= 0 nor == 0, and infinity is
    // above 0.
    if (change.quantity &&
        (!std::isfinite(*change.quantity) ||
         (kind != HistoryKind::Transaction ? *change.quantity <= 0 : *change.quantity == 0)))
        return R::failure(kind == HistoryKind::Transaction ? QStringLiteral("quantity (the amount) must not be 0")
                                                           : QStringLiteral("quantity must be greater than 0"));
    if (change.brokerage && *change.brokerage < 0)
        return R::failure(QStringLiteral("brokerage must not be negative"));
    // One minute of leeway: with the books at 10:00:00, 10:01:00 passes and 10:01:01 fails.
    if (change.createdAt.isValid() && change.createdAt > m_books.now().addSecs(60))
        return R::failure(QStringLiteral("createdAt cannot be in the future"));
    switch (kind) {
    case HistoryKind::Order: {
        EngineOrder *o = m_books.orders.find(id);
        if (!o || o->deleted)
            return R::failure(missing, TradingError::NotFound);
        return correctOrder(*o, change);
    }
    case HistoryKind::Trade: {
        ClosedTrade *t = m_books.positions.closedTrade(id);
        if (!t || t->deleted)
            return R::failure(missing, TradingError::NotFound);
        return correctTrade(*t, change);
    }
    case HistoryKind::Transaction: {
        LedgerEntry *e = m_books.accounts.entry(id);
        if (!e || e->deleted)
            return R::failure(missing, TradingError::NotFound);
        return correctEntry(*e, change);
    }
    }
    return R::failure(missing, TradingError::NotFound);
}

// Absent fields fall back to the trade's own values, and the profit is worked out anew from the
// result even when just a description is given. Nothing is written until the checks have passed,
// so a refusal leaves trade and balance as they were.
R HistoryDesk::correctTrade(ClosedTrade &trade, const HistoryCorrection &change)
{
    const QString side = change.side ? sideOf(*change.side) : trade.side;
    if (side.isEmpty())
        return R::failure(QStringLiteral("side must be BUY or SELL"));
    if ((change.price && !(*change.price > 0)) || (change.exitPrice && !(*change.exitPrice > 0)))
        return R::failure(QStringLiteral("price and exitPrice must be greater than 0"));
    const double quantity = change.quantity.value_or(trade.quantity);
    const double entry = change.price.value_or(trade.entryPrice);
    const double exit = change.exitPrice.value_or(trade.exitPrice);
    // A short earns when the price falls: SELL 10 at 100, closed at 95, gives (95 - 100) * 10 * -1
    // = 50.
    const double pnl = money((exit - entry) * quantity * (side == QLatin1String("SELL") ? -1 : 1));
    double brokerage = trade.brokerage;
    // A request to recompute wins over a figure sent with it. The exit price is the base because a
    // trade's brokerage is the fee of its closing leg; the opening fee belongs to the opening
    // order.
    if (change.recomputeBrokerage)
        brokerage = MarginRules::brokerage(m_books.accounts.policyOf(trade.clientId), quantity, exit);
    else if (change.brokerage)
        brokerage = *change.brokerage;
    brokerage = money(brokerage);

    // Has to be filled before the assignments below, since the lines compare the trade's old
    // values with the new ones.
    ChangeList changes;
    changes.add(QStringLiteral("side"), trade.side, side);
    changes.add(QStringLiteral("quantity"), trade.quantity, quantity);
    changes.add(QStringLiteral("entryPrice"), trade.entryPrice, entry);
    changes.add(QStringLiteral("exitPrice"), trade.exitPrice, exit);
    changes.add(QStringLiteral("realizedPnL"), trade.realizedPnl, pnl);
    changes.add(QStringLiteral("brokerage"), trade.brokerage, brokerage);
    if (change.description)
        changes.add(QStringLiteral("description"), trade.description, *change.description);
    if (change.createdAt.isValid())
        changes.addTime(QStringLiteral("openTime"), trade.openTime, change.createdAt);

    // Taken while the old values are still stored. If P&L goes from 120.50 to 150.00 and brokerage
    // from 20 to 25, the TRADE_PNL entry moves by +29.50 and the BROKERAGE entry by -5.00, the
    // sign turned because fees are booked as negative amounts.
    const double pnlDelta = money(pnl - money(trade.realizedPnl));
    const double brokerageDelta = money(brokerage - money(trade.brokerage));
    trade.side = side;
    trade.quantity = quantity;
    trade.entryPrice = entry;
    trade.exitPrice = exit;
    trade.realizedPnl = pnl;
    trade.brokerage = brokerage;
    if (change.description)
        trade.description = *change.description;
    if (change.createdAt.isValid())
        trade.openTime = change.createdAt;
    trade.updatedAt = m_books.now();
    const QString note = QStringLiteral("Correction of trade #%1 %2").arg(trade.id).arg(trade.symbol);
    moveOwnedMoney(trade.clientId, QStringLiteral("TRADE_PNL"), trade.id, 0, pnlDelta, note);
    moveOwnedMoney(trade.clientId, QStringLiteral("BROKERAGE"), trade.id, 0, -brokerageDelta, note);
    if (pnlDelta != 0 || brokerageDelta != 0)
        m_books.pushRisk(trade.clientId);
    return R::success({trade.clientId, trade.id, trade.toJson(usernameOf(trade.clientId)), changes.lines()});
}

// Alters the order and its own brokerage entry, not a closed trade that came from its fill; that
// is corrected through its own id. A price of 0 is accepted because market orders carry none.
R HistoryDesk::correctOrder(EngineOrder &order, const HistoryCorrection &change)
{
    const QString side = change.side ? sideOf(*change.side) : order.side;
    if (side.isEmpty())
        return R::failure(QStringLiteral("side must be BUY or SELL"));
    if (change.price && *change.price < 0)
        return R::failure(QStringLiteral("price must not be negative"));
    if (change.exitPrice)
        return R::failure(QStringLiteral("exitPrice belongs to closed trades, not to orders"));
    const double quantity = change.quantity.value_or(order.quantity);
    const double price = change.price.value_or(order.price);
    const bool filled = order.status == QLatin1String("FILLED");
    // A price given for a filled order is the price it filled at.
    const double average = filled && change.price && *change.price > 0 ? *change.price : order.averagePrice;
    double brokerage = order.brokerage;
    // An order that has not filled owes no fee, so recomputing gives 0. For a filled one the
    // average from above is used: a given price of 102 replaces a fill at 101.50, while a given 0
    // leaves 101.50 in place.
    if (change.recomputeBrokerage)
        brokerage = filled ? MarginRules::brokerage(m_books.accounts.policyOf(order.clientId), quantity, average) : 0.0;
    else if (change.brokerage)
        brokerage = *change.brokerage;
    brokerage = money(brokerage);

    ChangeList changes;
    changes.add(QStringLiteral("side"), order.side, side);
    changes.add(QStringLiteral("quantity"), order.quantity, quantity);
    changes.add(QStringLiteral("price"), order.price, price);
    changes.add(QStringLiteral("averagePrice"), order.averagePrice, average);
    changes.add(QStringLiteral("brokerage"), order.brokerage, brokerage);
    if (change.description)
        changes.add(QStringLiteral("description"), order.description, *change.description);
    if (change.createdAt.isValid())
        changes.addTime(QStringLiteral("createdAt"), order.createdAt, change.createdAt);

    const double brokerageDelta = money(brokerage - money(order.brokerage));
    order.side = side;
    order.quantity = quantity;
    // A filled order stays filled in full; with another status the quantity filled so far is kept.
    if (filled)
        order.filledQuantity = quantity;
    order.price = price;
    order.averagePrice = average;
    order.brokerage = brokerage;
    if (change.description)
        order.description = *change.description;
    if (change.createdAt.isValid())
        order.createdAt = change.createdAt;
    order.updatedAt = m_books.now();
    moveOwnedMoney(order.clientId, QStringLiteral("BROKERAGE"), 0, order.id, -brokerageDelta,
                   QStringLiteral("Correction of order #%1 %2").arg(order.id).arg(order.symbol));
    m_books.pushOrder(order);
    // A working order's side, quantity or price may have changed, so its client's risk goes out
    // even when no money moved.
    if (brokerageDelta != 0 || order.isWorking())
        m_books.pushRisk(order.clientId);
    return R::success({order.clientId, order.id, order.toJson(), changes.lines()});
}

// Handles entries that stand on their own. One with a trade or order id is refused, since changing
// it here would leave its amount at odds with the owner's profit or brokerage. Prices and
// brokerage in the correction have no effect on an entry.
R HistoryDesk::correctEntry(LedgerEntry &entry, const HistoryCorrection &change)
{
    if (entry.tradeId || entry.orderId)
        return R::failure(QStringLiteral("Ledger entry %1 books the money of %2; correct that record instead")
                              .arg(entry.id)
                              .arg(entry.tradeId ? QStringLiteral("trade %1").arg(entry.tradeId)
                                                 : QStringLiteral("order %1").arg(entry.orderId)),
                          TradingError::Conflict);
    QString type = entry.type;
    if (change.side) {
        type = change.side->trimmed().toUpper();
        if (type != entry.type && !kManualLedgerTypes.contains(type))
            return R::failure(QStringLiteral("side (the ledger type) must be one of %1")
                                  .arg(kManualLedgerTypes.join(QStringLiteral(", "))));
    }
    // The sign follows the type for the four one-way kinds; other kinds keep the sign given.
    double amount = change.quantity.value_or(entry.amount);
    if (type == QLatin1String("DEPOSIT") || type == QLatin1String("CREDIT_IN"))
        amount = std::abs(amount);
    else if (type == QLatin1String("WITHDRAWAL") || type == QLatin1String("CREDIT_OUT"))
        amount = -std::abs(amount);
    amount = money(amount);
    // Tested again after rounding: 0.004 passes the check in correct but has become 0.00 here.
    if (amount == 0)
        return R::failure(QStringLiteral("quantity (the amount) must not be 0"));

    ChangeList changes;
    changes.add(QStringLiteral("type"), entry.type, type);
    changes.add(QStringLiteral("amount"), entry.amount, amount);
    if (change.description)
        changes.add(QStringLiteral("description"), entry.description, *change.description);
    if (change.createdAt.isValid())
        changes.addTime(QStringLiteral("createdAt"), entry.createdAt, change.createdAt);

    // Take the old effect off (wallet or credit line) and put the new one on.
    const bool creditBefore = entry.movesCredit();
    // Kept before the amount is replaced, as is the answer of movesCredit(), which is asked again
    // for the new type.
    const double before = entry.amount;
    entry.type = type;
    entry.amount = amount;
    // Two shifts instead of one difference, because the old and the new type may move different
    // sides. Turning a DEPOSIT of 500 into a WITHDRAWAL makes the amount -500, so the wallet is
    // shifted by -500 twice and ends 1000 lower.
    m_books.accounts.shift(entry.clientId, creditBefore ? 0 : -before, creditBefore ? -before : 0);
    m_books.accounts.shift(entry.clientId, entry.movesCredit() ? 0 : amount, entry.movesCredit() ? amount : 0);
    if (change.description)
        entry.description = *change.description;
    if (change.createdAt.isValid())
        entry.createdAt = change.createdAt;
    entry.updatedAt = m_books.now();
    m_books.pushRisk(entry.clientId);
    return R::success({entry.clientId, entry.id, entry.toJson(usernameOf(entry.clientId)), changes.lines()});
}

// An empty text means the record may be deleted. remove picks its error code by searching the text
// for "not found", so those words have to stay in the messages for unknown ids and out of the
// others.
QString HistoryDesk::refusalToDelete(HistoryKind kind, qint64 id) const
{
    switch (kind) {
    case HistoryKind::Order: {
        const EngineOrder *o = m_books.orders.find(id);
        return !o        ? QStringLiteral("Order %1 not found").arg(id)
            : o->deleted ? QStringLiteral("Order %1 is already deleted").arg(id)
                         : QString();
    }
    case HistoryKind::Trade: {
        const ClosedTrade *t = m_books.positions.closedTrade(id);
        return !t        ? QStringLiteral("Trade %1 not found").arg(id)
            : t->deleted ? QStringLiteral("Trade %1 is already deleted").arg(id)
                         : QString();
    }
    case HistoryKind::Transaction: {
        const LedgerEntry *e = m_books.accounts.entry(id);
        if (!e)
            return QStringLiteral("Ledger entry %1 not found").arg(id);
        if (e->deleted)
            return QStringLiteral("Ledger entry %1 is already deleted").arg(id);
        // Deleting an owned entry alone would take the money back while its trade or order still
        // shows it.
        if (e->tradeId)
            return QStringLiteral("Ledger entry %1 books the money of trade %2; delete the trade instead")
                .arg(id)
                .arg(e->tradeId);
        if (e->orderId)
            return QStringLiteral("Ledger entry %1 books the brokerage of order %2; delete the order instead")
                .arg(id)
                .arg(e->orderId);
        return {};
    }
    }
    return QStringLiteral("Unknown history kind");
}

// Repeated ids are dropped, so {7, 7, 9} deletes two records and reverses the money of 7 once. A
// refusal returns from the checking loop, before the second loop has changed anything.
TradingResult<QList<HistoryChange>> HistoryDesk::remove(HistoryKind kind, const QList<qint64> &ids)
{
    using L = TradingResult<QList<HistoryChange>>;
    if (ids.isEmpty())
        return L::failure(QStringLiteral("ids must list at least one record"));
    QList<qint64> unique;
    for (qint64 id : ids) {
        if (unique.contains(id))
            continue;
        const QString refusal = refusalToDelete(kind, id);
        if (!refusal.isEmpty())
            return L::failure(refusal,
                              refusal.contains(QLatin1String("not found")) ? TradingError::NotFound
                                                                           : TradingError::Conflict);
        unique.append(id);
    }
    QList<HistoryChange> removed;
    QList<qint64> touched;
    for (qint64 id : std::as_const(unique)) {
        removed.append(removeOne(kind, id));
        if (!touched.contains(removed.last().clientId))
            touched.append(removed.last().clientId);
    }
    // One push per client after the last deletion, however many of the client's records went.
    for (qint64 clientId : std::as_const(touched))
        m_books.pushRisk(clientId);
    return L::success(removed);
}

// Dereferences the lookups untested, so it may be called just for ids that refusalToDelete has
// cleared. The JSON is taken after the changes to show the final state, and pushing the risk is
// left to the caller.
HistoryChange HistoryDesk::removeOne(HistoryKind kind, qint64 id)
{
    HistoryChange change;
    change.id = id;
    switch (kind) {
    case HistoryKind::Order: {
        EngineOrder &o = *m_books.orders.find(id);
        change.clientId = o.clientId;
        if (o.isWorking()) {
            // a deleted order must never fill
            change.changes.append(QStringLiteral("status: %1 → CANCELLED").arg(o.status));
            o.status = QStringLiteral("CANCELLED");
        }
        o.deleted = true;
        o.updatedAt = m_books.now();
        change.changes += reverseOwnedMoney(o.clientId, 0, o.id);
        change.record = o.toJson();
        m_books.pushOrder(o);
        break;
    }
    case HistoryKind::Trade: {
        ClosedTrade &t = *m_books.positions.closedTrade(id);
        change.clientId = t.clientId;
        t.deleted = true;
        t.updatedAt = m_books.now();
        change.changes += reverseOwnedMoney(t.clientId, t.id, 0);
        change.record = t.toJson(usernameOf(t.clientId));
        break;
    }
    case HistoryKind::Transaction: {
        LedgerEntry &e = *m_books.accounts.entry(id);
        change.clientId = e.clientId;
        e.deleted = true;
        e.updatedAt = m_books.now();
        // Takes the amount off the side it was put on: deleting a WITHDRAWAL of -500 gives the
        // wallet 500 back.
        m_books.accounts.shift(e.clientId, e.movesCredit() ? 0 : -e.amount, e.movesCredit() ? -e.amount : 0);
        change.changes.append(QStringLiteral("%1 of %2 reversed").arg(e.type, number(e.amount)));
        change.record = e.toJson(usernameOf(e.clientId));
        break;
    }
    }
    change.record.insert(QStringLiteral("deleted"), true);
    return change;
}

// Callers pass 0 for the kind of owner that does not apply. Amounts stay on the deleted entries,
// so the ledger still shows what was reversed.
QStringList HistoryDesk::reverseOwnedMoney(qint64 clientId, qint64 tradeId, qint64 orderId)
{
    QStringList lines;
    for (LedgerEntry *e : m_books.accounts.ownedBy(tradeId, orderId)) {
        m_books.accounts.shift(clientId, e->movesCredit() ? 0 : -e->amount, e->movesCredit() ? -e->amount : 0);
        e->deleted = true;
        e->updatedAt = m_books.now();
        lines.append(QStringLiteral("%1 of %2 reversed (ledger entry %3)").arg(e->type, number(e->amount)).arg(e->id));
    }
    return lines;
}

// Expects the difference, not the new amount; a negative delta costs the client money. The first
// owned entry of the type takes the whole of it.
void HistoryDesk::moveOwnedMoney(qint64 clientId, const QString &type, qint64 tradeId, qint64 orderId, double delta,
                                 const QString &description)
{
    // Less than half a paisa is no change, so a correction that leaves the money alone neither
    // touches nor creates an entry.
    if (std::abs(delta) < 0.005)
        return;
    for (LedgerEntry *e : m_books.accounts.ownedBy(tradeId, orderId)) {
        if (e->type != type)
            continue;
        // A fee stored as -20.00 with a delta of -5.00 becomes -25.00, and the brokerage field
        // mirrors it as 25.00.
        e->amount = money(e->amount + delta);
        if (type == QLatin1String("BROKERAGE"))
            e->brokerage = -e->amount;
        e->updatedAt = m_books.now();
        m_books.accounts.shift(clientId, delta, 0);
        return;
    }
    // Reached when the owner has no entry of this type, for instance a trade that closed flat and
    // is now given a profit. No shift follows here, as booking the entry is what moves the
    // balance.
    const LedgerEntry booked = m_books.accounts.book(clientId, type, delta, description, m_books.now());
    // The result above is a copy, so the stored entry is fetched to receive its owner. Without the
    // ids a later correction would not find it and would book another, and correctEntry would
    // accept it as a manual entry.
    LedgerEntry *stored = m_books.accounts.entry(booked.id);
    stored->tradeId = tradeId;
    stored->orderId = orderId;
}

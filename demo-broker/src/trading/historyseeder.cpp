/*
 * Turns a JSON seed object into orders, positions, closed trades and ledger entries in the books
 * passed in by reference. The import walks four arrays in turn and resolves each item to a client
 * and, outside the ledger, to an instrument. An item that fails this adds a line to the returned
 * problems and is skipped, so the rest still load. Open positions and orders are built field by
 * field here, while closed trades and invented history go through HistoryGenerator. Absent fields
 * take defaults, with times counted back from the caller's now.
 */
#include "trading/historyseeder.h"

#include "trading/historygenerator.h"
#include "trading/jsonread.h"
#include "trading/marginrules.h"

#include <QJsonArray>

#include <cmath>

namespace {

// An absent time and an unreadable one both give an invalid QDateTime, so both take the fallback
// and neither is reported.
QDateTime timeOr(const QJsonValue &value, const QDateTime &fallback)
{
    const QDateTime t = JsonRead::dateTime(value);
    return t.isValid() ? t : fallback;
}

// Upper-casing lets "sell" in a seed match the literals compared later. The fallback is returned
// unchanged, so callers must pass it in upper case already.
QString upper(const QJsonObject &item, const char *key, const QString &fallback = {})
{
    const QString text = JsonRead::text(item.value(QLatin1String(key))).toUpper();
    return text.isEmpty() ? fallback : text;
}

} // namespace

HistorySeeder::HistorySeeder(AccountBook &accounts, PositionBook &positions, OrderBook &orders,
                             const InstrumentCatalog &catalog)
    : m_accounts(accounts)
    , m_positions(positions)
    , m_orders(orders)
    , m_catalog(catalog)
{
}

// A token that the catalog doesn't know is not final: the lookup goes on to symbol and exchange.
// The result can still be null, which callers must test.
const Instrument *HistorySeeder::instrument(const QJsonObject &item) const
{
    if (const auto token = JsonRead::integer(item.value(QStringLiteral("instrumentToken"))))
        if (const Instrument *in = m_catalog.byToken(*token))
            return in;
    return m_catalog.bySeedSymbol(JsonRead::text(item.value(QStringLiteral("symbol"))),
                                  JsonRead::text(item.value(QStringLiteral("exchange"))));
}

QStringList HistorySeeder::import(const QJsonObject &seed, const QDateTime &now)
{
    QStringList problems;
    HistoryGenerator generator(m_accounts, m_positions, m_orders, m_catalog);
    // Returns 0 for "no such client", which callers test before using the id. A missing clientId
    // is looked up as 0 too.
    auto account = [&](const QJsonObject &item, const QString &what) -> qint64 {
        const qint64 id = JsonRead::integer(item.value(QStringLiteral("clientId"))).value_or(0);
        if (!m_accounts.find(id)) {
            problems.append(QStringLiteral("%1: unknown client %2").arg(what).arg(id));
            return 0;
        }
        return id;
    };
    // Runs even when the client was not found, so an item wrong in both respects yields two
    // problem lines.
    auto knownInstrument = [&](const QJsonObject &item, const QString &what) -> const Instrument * {
        const Instrument *in = instrument(item);
        if (!in)
            problems.append(
                QStringLiteral("%1: unknown symbol %2").arg(what, item.value(QStringLiteral("symbol")).toString()));
        return in;
    };

    for (const QJsonValue &v : seed.value(QStringLiteral("openPositions")).toArray()) {
        const QJsonObject item = v.toObject();
        const qint64 clientId = account(item, QStringLiteral("openPositions"));
        const Instrument *in = knownInstrument(item, QStringLiteral("openPositions"));
        const double quantity = JsonRead::number(item.value(QStringLiteral("quantity"))).value_or(0);
        const double price = JsonRead::number(item.value(QStringLiteral("price"))).value_or(in ? in->basePrice : 0);
        // Written as !(x > 0) so that NaN is refused along with zero and negatives. A missing
        // quantity has become 0 and ends here too.
        if (!clientId || !in || !(quantity > 0) || !(price > 0))
            continue;
        EnginePosition p;
        p.clientId = clientId;
        p.token = in->instrumentToken;
        p.symbol = in->tradingSymbol;
        p.exchange = in->exchange;
        p.productType = upper(item, "productType", QStringLiteral("NRML"));
        p.lotSize = in->lotSize;
        // The sign carries the direction: SELL 50 is stored as -50, and any side other than SELL
        // counts as long.
        p.netQuantity = upper(item, "side", QStringLiteral("BUY")) == QLatin1String("SELL") ? -quantity : quantity;
        p.averagePrice = price;
        p.openedAt = timeOr(item.value(QStringLiteral("openedAt")), now.addSecs(-3600));
        // The position needs an order that opened it, so a fully filled one is made up from the
        // same figures and time.
        EngineOrder o;
        o.clientId = clientId;
        o.token = p.token;
        o.symbol = p.symbol;
        o.exchange = p.exchange;
        o.lotSize = p.lotSize;
        o.side = p.netQuantity > 0 ? QStringLiteral("BUY") : QStringLiteral("SELL");
        o.type = QStringLiteral("MARKET");
        o.productType = p.productType;
        o.quantity = quantity;
        o.filledQuantity = quantity;
        o.averagePrice = price;
        // A market order has no price of its own; the fill price is in averagePrice.
        o.price = 0;
        o.status = QStringLiteral("FILLED");
        o.brokerage = std::round(MarginRules::brokerage(m_accounts.policyOf(clientId), quantity, price) * 100) / 100;
        o.createdAt = p.openedAt;
        o.updatedAt = p.openedAt;
        // Order matters: the order is added first to obtain its id for the position, and the id
        // returned with the added position is then written back to the stored order. This links
        // the two both ways.
        p.openingOrderId = m_orders.add(o);
        const EnginePosition added = m_positions.addOpen(p);
        m_orders.find(p.openingOrderId)->positionId = added.id;
        // Brokerage was rounded to two decimals, so it is either 0 or at least 0.01. Half of that
        // step separates the cases without an exact comparison.
        if (o.brokerage >= 0.005) {
            LedgerEntry fee;
            fee.clientId = clientId;
            fee.type = QStringLiteral("BROKERAGE");
            // The charge is negative as a ledger amount but positive in the brokerage field.
            fee.amount = -o.brokerage;
            fee.brokerage = o.brokerage;
            fee.description = QStringLiteral("Order #%1: %2 %3 %4 @ %5")
                                  .arg(p.openingOrderId)
                                  .arg(o.side, QString::number(quantity), o.symbol, QString::number(price, 'f', 2));
            fee.createdAt = p.openedAt;
            fee.orderId = p.openingOrderId;
            m_accounts.record(fee);
        }
    }

    for (const QJsonValue &v : seed.value(QStringLiteral("orders")).toArray()) {
        const QJsonObject item = v.toObject();
        const qint64 clientId = account(item, QStringLiteral("orders"));
        const Instrument *in = knownInstrument(item, QStringLiteral("orders"));
        if (!clientId || !in)
            continue;
        EngineOrder o;
        o.clientId = clientId;
        o.token = in->instrumentToken;
        o.symbol = in->tradingSymbol;
        o.exchange = in->exchange;
        o.lotSize = in->lotSize;
        o.side = upper(item, "side", QStringLiteral("BUY"));
        o.type = upper(item, "type", QStringLiteral("LIMIT"));
        o.productType = upper(item, "productType", QStringLiteral("NRML"));
        o.quantity = JsonRead::number(item.value(QStringLiteral("quantity"))).value_or(in->lotSize);
        o.price = JsonRead::number(item.value(QStringLiteral("price"))).value_or(0);
        // A zero or negative trigger is treated as absent, so the stop-order default below can
        // replace it.
        if (const auto trigger = JsonRead::number(item.value(QStringLiteral("triggerPrice"))); trigger && *trigger > 0)
            o.triggerPrice = trigger;
        o.status = upper(item, "status", QStringLiteral("OPEN"));
        o.rejectionReason = JsonRead::text(item.value(QStringLiteral("rejectionReason")));
        // FILLED means filled in full. Only the order is recorded: no position or fee is created
        // from it.
        if (o.status == QLatin1String("FILLED")) {
            o.filledQuantity = o.quantity;
            o.averagePrice = o.price > 0 ? o.price : in->basePrice;
        }
        // Stop orders always get a trigger: an SL priced 250 without one triggers at 250, and an
        // unpriced SL_M uses the base price.
        if ((o.type == QLatin1String("SL") || o.type == QLatin1String("SL_M")) && !o.triggerPrice)
            o.triggerPrice = o.price > 0 ? o.price : in->basePrice;
        // Only working orders need the limit price; a finished LIMIT order without one is still
        // accepted as history.
        if (o.isWorking() && o.type == QLatin1String("LIMIT") && !(o.price > 0)) {
            problems.append(QStringLiteral("orders: a working LIMIT order of %1 has no price").arg(o.symbol));
            continue;
        }
        o.createdAt = timeOr(item.value(QStringLiteral("createdAt")), now.addSecs(-600));
        o.updatedAt = o.createdAt;
        m_orders.add(o);
    }

    for (const QJsonValue &v : seed.value(QStringLiteral("closedTrades")).toArray()) {
        const QJsonObject item = v.toObject();
        const qint64 clientId = account(item, QStringLiteral("closedTrades"));
        const Instrument *in = knownInstrument(item, QStringLiteral("closedTrades"));
        if (!clientId || !in)
            continue;
        RoundTrip trip;
        trip.clientId = clientId;
        trip.instrument = in;
        trip.side = upper(item, "side", QStringLiteral("BUY"));
        trip.productType = upper(item, "productType", QStringLiteral("NRML"));
        trip.quantity = JsonRead::number(item.value(QStringLiteral("quantity"))).value_or(in->lotSize);
        trip.entryPrice = JsonRead::number(item.value(QStringLiteral("entryPrice"))).value_or(in->basePrice);
        // Without an exit price the trade closes at its entry, so 100 in means 100 out and no
        // price gain or loss.
        trip.exitPrice = JsonRead::number(item.value(QStringLiteral("exitPrice"))).value_or(trip.entryPrice);
        trip.stopLoss = JsonRead::number(item.value(QStringLiteral("sl")));
        trip.takeProfit = JsonRead::number(item.value(QStringLiteral("tp")));
        trip.brokerage = JsonRead::number(item.value(QStringLiteral("brokerage")));
        trip.description = JsonRead::text(item.value(QStringLiteral("description")));
        // The close time is settled first because the default opening is 30 minutes before it.
        trip.closeTime = timeOr(item.value(QStringLiteral("closeTime")), now.addDays(-1));
        trip.openTime = timeOr(item.value(QStringLiteral("openTime")), trip.closeTime.addSecs(-1800));
        generator.bookRoundTrip(trip);
    }

    for (const QJsonValue &v : seed.value(QStringLiteral("ledger")).toArray()) {
        const QJsonObject item = v.toObject();
        const qint64 clientId = account(item, QStringLiteral("ledger"));
        if (!clientId)
            continue;
        LedgerEntry e;
        e.clientId = clientId;
        e.type = upper(item, "type", QStringLiteral("ADJUSTMENT"));
        e.amount = JsonRead::number(item.value(QStringLiteral("amount"))).value_or(0);
        e.description = JsonRead::text(item.value(QStringLiteral("description")));
        e.createdAt = timeOr(item.value(QStringLiteral("createdAt")), now.addDays(-1));
        // This is the account's present balance, not a running sum: with 1000 in the account,
        // entries of 200 and -50 both show 1000. The dereference relies on account() having found
        // the client.
        e.balanceAfter = m_accounts.find(clientId)->balance;
        m_accounts.record(e);
    }
    return problems;
}

void HistorySeeder::generate(qint64 clientId, int days, quint64 seed, const QDateTime &now, bool devanagari)
{
    HistoryGenerator(m_accounts, m_positions, m_orders, m_catalog).generate(clientId, days, seed, now, devanagari);
}

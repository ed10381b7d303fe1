#include "trading/historyseeder.h"

#include "trading/jsonread.h"
#include "trading/marginrules.h"

#include <QJsonArray>

#include <cmath>
#include <random>

namespace {

double roundToTick(double price, double tick)
{
    return tick > 0 ? std::round(std::round(price / tick) * tick * 10000.0) / 10000.0 : price;
}

QDateTime timeOr(const QJsonValue &value, const QDateTime &fallback)
{
    const QDateTime t = JsonRead::dateTime(value);
    return t.isValid() ? t : fallback;
}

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
    auto account = [&](const QJsonObject &item, const QString &what) -> qint64 {
        const qint64 id = JsonRead::integer(item.value(QStringLiteral("clientId"))).value_or(0);
        if (!m_accounts.find(id)) {
            problems.append(QStringLiteral("%1: unknown client %2").arg(what).arg(id));
            return 0;
        }
        return id;
    };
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
        if (!clientId || !in || !(quantity > 0) || !(price > 0))
            continue;
        EnginePosition p;
        p.clientId = clientId;
        p.token = in->instrumentToken;
        p.symbol = in->tradingSymbol;
        p.exchange = in->exchange;
        p.productType = upper(item, "productType", QStringLiteral("NRML"));
        p.lotSize = in->lotSize;
        p.netQuantity = upper(item, "side", QStringLiteral("BUY")) == QLatin1String("SELL") ? -quantity : quantity;
        p.averagePrice = price;
        p.openedAt = timeOr(item.value(QStringLiteral("openedAt")), now.addSecs(-3600));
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
        o.price = 0;
        o.status = QStringLiteral("FILLED");
        o.createdAt = p.openedAt;
        o.updatedAt = p.openedAt;
        p.openingOrderId = m_orders.add(o);
        const EnginePosition added = m_positions.addOpen(p);
        m_orders.find(p.openingOrderId)->positionId = added.id;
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
        if (const auto trigger = JsonRead::number(item.value(QStringLiteral("triggerPrice"))); trigger && *trigger > 0)
            o.triggerPrice = trigger;
        o.status = upper(item, "status", QStringLiteral("OPEN"));
        o.rejectionReason = JsonRead::text(item.value(QStringLiteral("rejectionReason")));
        if (o.status == QLatin1String("FILLED")) {
            o.filledQuantity = o.quantity;
            o.averagePrice = o.price > 0 ? o.price : in->basePrice;
        }
        if ((o.type == QLatin1String("SL") || o.type == QLatin1String("SL_M")) && !o.triggerPrice)
            o.triggerPrice = o.price > 0 ? o.price : in->basePrice;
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
        ClosedTrade t;
        t.clientId = clientId;
        t.token = in->instrumentToken;
        t.symbol = in->tradingSymbol;
        t.exchange = in->exchange;
        t.side = upper(item, "side", QStringLiteral("BUY"));
        t.productType = upper(item, "productType", QStringLiteral("NRML"));
        t.quantity = JsonRead::number(item.value(QStringLiteral("quantity"))).value_or(in->lotSize);
        t.entryPrice = JsonRead::number(item.value(QStringLiteral("entryPrice"))).value_or(in->basePrice);
        t.exitPrice = JsonRead::number(item.value(QStringLiteral("exitPrice"))).value_or(t.entryPrice);
        t.realizedPnl = (t.exitPrice - t.entryPrice) * t.quantity * (t.side == QLatin1String("SELL") ? -1 : 1);
        t.brokerage = JsonRead::number(item.value(QStringLiteral("brokerage"))).value_or(0);
        t.closeTime = timeOr(item.value(QStringLiteral("closeTime")), now.addDays(-1));
        t.openTime = timeOr(item.value(QStringLiteral("openTime")), t.closeTime.addSecs(-1800));
        m_positions.addClosedTrade(t);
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
        e.balanceAfter = m_accounts.find(clientId)->balance;
        m_accounts.record(e);
    }
    return problems;
}

void HistorySeeder::generate(qint64 clientId, int days, quint64 seed, const QDateTime &now)
{
    if (!m_accounts.find(clientId) || days <= 0)
        return;
    QList<const Instrument *> liquid;
    for (const Instrument &in : m_catalog.all()) {
        if (in.active && in.basePrice > 0 && (in.instrumentType == QLatin1String("EQ") || in.isFuture()))
            liquid.append(&in);
    }
    if (liquid.isEmpty())
        return;
    const TradingPolicy &policy = m_accounts.policyOf(clientId);
    std::mt19937_64 rng(seed ^ quint64(clientId) * 0x9E3779B97F4A7C15ull);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    for (int day = days; day >= 1; --day) {
        const QDate date = BrokerTime::dateOf(now).addDays(-day);
        if (date.dayOfWeek() > 5)
            continue; // markets are shut at the weekend
        const int trades = int(unit(rng) * 4);
        for (int i = 0; i < trades; ++i) {
            const Instrument *in = liquid[int(unit(rng) * liquid.size()) % liquid.size()];
            const QDateTime open = BrokerTime::at(date, QTime(9, 15).addSecs(int(unit(rng) * 18000)));
            const QDateTime close = open.addSecs(60 + int(unit(rng) * 7200));
            const bool buy = unit(rng) < 0.6;
            const double lots = 1 + int(unit(rng) * (in->lotSize > 1 ? 3 : 50));
            const double quantity = lots * in->lotSize;
            const double entry = roundToTick(in->basePrice * (1.0 + (unit(rng) - 0.5) * 0.04), in->tickSize);
            const double exit = roundToTick(entry * (1.0 + (unit(rng) - 0.48) * 0.03), in->tickSize);
            const QString product = unit(rng) < 0.5 ? QStringLiteral("MIS") : QStringLiteral("NRML");

            EngineOrder opening;
            opening.clientId = clientId;
            opening.token = in->instrumentToken;
            opening.symbol = in->tradingSymbol;
            opening.exchange = in->exchange;
            opening.lotSize = in->lotSize;
            opening.side = buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
            opening.type = QStringLiteral("MARKET");
            opening.productType = product;
            opening.quantity = quantity;
            opening.filledQuantity = quantity;
            opening.averagePrice = entry;
            opening.status = QStringLiteral("FILLED");
            opening.brokerage = MarginRules::brokerage(policy, quantity, entry);
            opening.createdAt = open;
            opening.updatedAt = open;
            const qint64 openingId = m_orders.add(opening);

            EngineOrder closing = opening;
            closing.side = buy ? QStringLiteral("SELL") : QStringLiteral("BUY");
            closing.averagePrice = exit;
            closing.brokerage = MarginRules::brokerage(policy, quantity, exit);
            closing.createdAt = close;
            closing.updatedAt = close;
            const qint64 closingId = m_orders.add(closing);

            ClosedTrade t;
            t.clientId = clientId;
            t.orderId = closingId;
            t.openingOrderId = openingId;
            t.token = in->instrumentToken;
            t.symbol = in->tradingSymbol;
            t.exchange = in->exchange;
            t.side = opening.side;
            t.productType = product;
            t.quantity = quantity;
            t.entryPrice = entry;
            t.exitPrice = exit;
            t.realizedPnl = (exit - entry) * quantity * (buy ? 1 : -1);
            t.brokerage = closing.brokerage;
            t.openTime = open;
            t.closeTime = close;
            const ClosedTrade stored = m_positions.addClosedTrade(t);
            m_orders.find(openingId)->positionId = stored.positionId;
            m_orders.find(closingId)->positionId = stored.positionId;

            LedgerEntry pnl;
            pnl.clientId = clientId;
            pnl.type = QStringLiteral("TRADE_PNL");
            pnl.amount = t.realizedPnl;
            pnl.description = QStringLiteral("Order #%1: %2 %3").arg(closingId).arg(in->tradingSymbol).arg(quantity);
            pnl.createdAt = close;
            m_accounts.record(pnl);
            if (opening.brokerage + closing.brokerage > 0) {
                LedgerEntry fee = pnl;
                fee.type = QStringLiteral("BROKERAGE");
                fee.amount = -(opening.brokerage + closing.brokerage);
                fee.brokerage = opening.brokerage + closing.brokerage;
                m_accounts.record(fee);
            }
        }
        if (unit(rng) < 0.25) { // now and then an order that never filled
            const Instrument *in = liquid[int(unit(rng) * liquid.size()) % liquid.size()];
            EngineOrder o;
            o.clientId = clientId;
            o.token = in->instrumentToken;
            o.symbol = in->tradingSymbol;
            o.exchange = in->exchange;
            o.lotSize = in->lotSize;
            o.side = QStringLiteral("BUY");
            o.type = QStringLiteral("LIMIT");
            o.productType = QStringLiteral("NRML");
            o.quantity = in->lotSize;
            o.price = roundToTick(in->basePrice * 0.97, in->tickSize);
            const bool rejected = unit(rng) < 0.4;
            o.status = rejected ? QStringLiteral("REJECTED") : QStringLiteral("CANCELLED");
            if (rejected)
                o.rejectionReason = QStringLiteral("Insufficient margin");
            o.createdAt = QDateTime(date, QTime(5, 0).addSecs(int(unit(rng) * 14400)), Qt::UTC);
            o.updatedAt = o.createdAt.addSecs(120);
            m_orders.add(o);
        }
    }
}

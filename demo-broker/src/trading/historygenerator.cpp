/*
 * Fills a client's past with an invented but consistent history: closed trades with their orders,
 * unfilled orders, a waiting order, payments and weekly settlements. generate runs the steps in a
 * fixed order, because settlements sum the trade entries booked before them and settleLedger can
 * balance the ledger only when the rest is in it. Instruments come from two pools built by the
 * constructor, prices from a cached walk backwards from the base price. The last step adds an
 * opening deposit and, where needed, a withdrawal, so that the entries add up to the balance the
 * account already had.
 */
#include "trading/historygenerator.h"

#include "common/brokertime.h"
#include "trading/marginrules.h"

#include <algorithm>
#include <cmath>

namespace {

// Limits for the capital that sizes trades and payments: an account worth 5,000 trades as if it
// had 50,000, one worth 10,000,000 as if it had 2,000,000. The account itself is not changed by
// them.
constexpr double kMinCapital = 50'000;
constexpr double kMaxCapital = 2'000'000;

// Nearest multiple of the tick: 101.37 with a tick of 0.05 is 2027 ticks, 101.35. The outer
// rounding to four decimals clears the binary residue of the multiplication. Without a positive
// tick the price passes unchanged.
double roundToTick(double price, double tick)
{
    return tick > 0 ? std::round(std::round(price / tick) * tick * 10000.0) / 10000.0 : price;
}

double money(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Gives at least one step, so payments built with it do not vanish: with a step of 500, 1240 gives
// 1000 and 120 gives 500. Callers put the minus sign outside, since a negative value would come
// back as +step.
double roundTo(double value, double step)
{
    return std::max(step, std::round(value / step) * step);
}

QString priceText(double value)
{
    return QString::number(value, 'f', 2);
}

// Whole quantities print without decimals, 50 and not 50.00; fractions get two.
QString quantityText(double value)
{
    return value == std::floor(value) ? QString::number(qint64(value)) : QString::number(value, 'f', 2);
}

/// Trading hours of the instrument's exchange (IST).
std::pair<QTime, QTime> sessionOf(const Instrument &in)
{
    return BrokerTime::sessionOf(in.exchange);
}

bool isTradingDay(const QDate &date)
{
    return BrokerTime::isTradingDay(date);
}

} // namespace

/// The texts of a generated history, in English or in Hindi.
struct HistoryGenerator::Texts
{
    // Both factories fill these fields by position, so a new text has to go in at the same place
    // in both lists. The deposit text takes one argument and the settlement texts take two, in
    // either language.
    QString openingDeposit, deposit, withdrawal, creditIn, creditOut, goodwill, interest, protection;
    QString settlementProfit, settlementLoss, closedTarget, closedStop, closedManual, closedCarry;

    static Texts english()
    {
        return {QStringLiteral("Opening deposit via NEFT"),
                QStringLiteral("Deposit via UPI, UTR %1"),
                QStringLiteral("Withdrawal to registered bank account"),
                QStringLiteral("Credit line sanctioned"),
                QStringLiteral("Credit line reduced"),
                QStringLiteral("Brokerage refund (goodwill)"),
                QStringLiteral("Interest on delayed pay-in"),
                QStringLiteral("Negative balance protection after a gap move"),
                QStringLiteral("Weekly settlement %1 to %2: profit paid out"),
                QStringLiteral("Weekly settlement %1 to %2: loss collected"),
                QStringLiteral("Target reached"),
                QStringLiteral("Stop loss hit"),
                QStringLiteral("Position Closed"),
                QStringLiteral("Carried forward, closed next session")};
    }

    static Texts hindi()
    {
        return {QStringLiteral("एनईएफटी द्वारा प्रारंभिक जमा राशि"),
                QStringLiteral("यूपीआई द्वारा जमा, यूटीआर %1"),
                QStringLiteral("पंजीकृत बैंक खाते में निकासी"),
                QStringLiteral("क्रेडिट सीमा स्वीकृत"),
                QStringLiteral("क्रेडिट सीमा में कटौती"),
                QStringLiteral("ब्रोकरेज वापसी (सद्भावना समायोजन)"),
                QStringLiteral("विलंबित भुगतान पर ब्याज"),
                QStringLiteral("बाज़ार में अचानक उछाल के बाद ऋणात्मक शेष संरक्षण"),
                QStringLiteral("साप्ताहिक निपटान %1 से %2: लाभ का भुगतान किया गया"),
                QStringLiteral("साप्ताहिक निपटान %1 से %2: हानि की वसूली की गई"),
                QStringLiteral("लक्ष्य मूल्य प्राप्त, पोज़िशन बंद"),
                QStringLiteral("स्टॉप लॉस लगा, पोज़िशन बंद"),
                QStringLiteral("पोज़िशन बंद की गई"),
                QStringLiteral("अगले सत्र तक रखी गई, फिर बंद की गई")};
    }
};

// The pools hold pointers into the catalogue, so it has to outlive the generator and keep its
// instruments in place. Those without a positive base price are left out, because the past prices
// are walked from it and quantities are divided by them.
HistoryGenerator::HistoryGenerator(AccountBook &accounts, PositionBook &positions, OrderBook &orders,
                                   const InstrumentCatalog &catalog)
    : m_accounts(accounts)
    , m_positions(positions)
    , m_orders(orders)
    , m_catalog(catalog)
{
    for (const Instrument &in : m_catalog.all()) {
        if (!in.active || !(in.basePrice > 0))
            continue;
        if (in.instrumentType == QLatin1String("EQ") && in.exchange == QLatin1String("NSE"))
            m_equities.append(&in);
        else if (in.isFuture() && in.series == 0 && in.exchange != QLatin1String("CDS"))
            m_futures.append(&in);
    }
}

// daysBack counts calendar days, with 0 for the base price. The walk is drawn on the first request
// for a token and then kept, so later calls, for other clients too, see the same past prices.
double HistoryGenerator::dayPrice(const Instrument &in, int daysBack)
{
    // A random walk backwards from today's price, so the history ends where the market opens.
    QList<double> &closes = m_closes[in.instrumentToken];
    if (closes.isEmpty()) {
        // An engine of its own, seeded without the client, so the path does not depend on who asks
        // first or on what was drawn before.
        std::mt19937_64 walk(m_priceSeed ^ quint64(in.instrumentToken) * 0xD1B54A32D192ED03ull);
        std::normal_distribution<double> step(0.0, in.isFuture() ? 0.009 : 0.012);
        closes.append(in.basePrice);
        // Dividing by one plus the step undoes a day's move: at 102 with a step of 0.02, the day
        // before was 100. The clamp to 5 percent keeps the divisor near 1 and the prices positive.
        for (int i = 1; i <= 400; ++i)
            closes.append(closes.last() / (1.0 + std::clamp(step(walk), -0.05, 0.05)));
    }
    // Dates further back than the 400 steps get the oldest price.
    return closes.at(std::clamp(daysBack, 0, int(closes.size()) - 1));
}

// Futures come into play from a capital of 300,000, and then those whose single lot is worth at
// most six times the capital, 1,800,000 at that threshold. Returns null when the client's policy
// and the pools leave nothing to trade; callers then give up the order or the rest of the day.
const Instrument *HistoryGenerator::pickInstrument(qint64 clientId, double capital, std::mt19937_64 &rng)
{
    const TradingPolicy &policy = m_accounts.policyOf(clientId);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    QList<const Instrument *> futures;
    if (capital >= 300'000) {
        for (const Instrument *in : std::as_const(m_futures)) {
            if (policy.allowsSegment(in->segmentCode()) && in->lotSize * in->basePrice <= capital * 6)
                futures.append(in);
        }
    }
    const bool equitiesAllowed = policy.allowsSegment(QStringLiteral("NSE")) && !m_equities.isEmpty();
    // With both pools open, about three picks in ten are futures. The modulo keeps the index
    // inside the list should the scaled draw round up to its size.
    if (!futures.isEmpty() && (!equitiesAllowed || unit(rng) < 0.3))
        return futures.at(int(unit(rng) * futures.size()) % futures.size());
    if (!equitiesAllowed)
        return nullptr;
    return m_equities.at(int(unit(rng) * m_equities.size()) % m_equities.size());
}

// For entries without an owner; bookRoundTrip fills its own because they need a trade or order id.
LedgerEntry HistoryGenerator::record(qint64 clientId, const QString &type, double amount, const QString &description,
                                     const QDateTime &time)
{
    LedgerEntry e;
    e.clientId = clientId;
    e.type = type;
    e.amount = money(amount);
    e.brokerage = type == QLatin1String("BROKERAGE") ? -e.amount : 0;
    e.description = description;
    e.createdAt = time;
    return m_accounts.record(e);
}

// Turns one trip into two filled orders, a closed trade and up to three ledger entries. The
// opening fee is owned by the opening order, the P&L and the closing fee by the trade; HistoryDesk
// reaches them through those ids when it corrects or deletes.
ClosedTrade HistoryGenerator::bookRoundTrip(const RoundTrip &trip)
{
    const Instrument &in = *trip.instrument;
    const TradingPolicy &policy = m_accounts.policyOf(trip.clientId);
    const bool isLong = trip.side != QLatin1String("SELL");
    const double openFee = money(MarginRules::brokerage(policy, trip.quantity, trip.entryPrice));
    // A brokerage given with the trip replaces the closing fee alone; the opening fee comes from
    // the policy.
    const double closeFee =
        money(trip.brokerage.value_or(MarginRules::brokerage(policy, trip.quantity, trip.exitPrice)));

    EngineOrder opening;
    opening.clientId = trip.clientId;
    opening.token = in.instrumentToken;
    opening.symbol = in.tradingSymbol;
    opening.exchange = in.exchange;
    opening.lotSize = in.lotSize;
    opening.side = isLong ? QStringLiteral("BUY") : QStringLiteral("SELL");
    opening.type = trip.openType;
    opening.productType = trip.productType;
    opening.quantity = trip.quantity;
    opening.filledQuantity = trip.quantity;
    // MARKET and SL_M orders have no limit price, so 0 is stored and averagePrice tells the fill.
    opening.price =
        trip.openType == QLatin1String("MARKET") || trip.openType == QLatin1String("SL_M") ? 0 : trip.entryPrice;
    if (trip.openType == QLatin1String("SL") || trip.openType == QLatin1String("SL_M"))
        opening.triggerPrice = trip.entryPrice;
    opening.averagePrice = trip.entryPrice;
    opening.stopLoss = trip.stopLoss;
    opening.takeProfitPrice = trip.takeProfit;
    opening.status = QStringLiteral("FILLED");
    opening.brokerage = openFee;
    opening.createdAt = trip.openTime;
    opening.updatedAt = trip.openTime;
    const qint64 openingId = m_orders.add(opening);

    // Copied so that client, instrument, quantity and product match the opening order. Its
    // trigger, stop and target are reset below, as they would otherwise appear on the closing
    // order too.
    EngineOrder closing = opening;
    closing.side = isLong ? QStringLiteral("SELL") : QStringLiteral("BUY");
    closing.type = trip.closeType;
    closing.price = trip.closeType == QLatin1String("LIMIT") ? trip.exitPrice : 0;
    closing.triggerPrice.reset();
    if (trip.closeType == QLatin1String("SL_M") || trip.closeType == QLatin1String("SL"))
        closing.triggerPrice = trip.exitPrice;
    closing.averagePrice = trip.exitPrice;
    closing.stopLoss.reset();
    closing.takeProfitPrice.reset();
    closing.brokerage = closeFee;
    closing.createdAt = trip.closeTime;
    closing.updatedAt = trip.closeTime;
    const qint64 closingId = m_orders.add(closing);

    ClosedTrade t;
    t.clientId = trip.clientId;
    t.orderId = closingId;
    t.openingOrderId = openingId;
    t.token = in.instrumentToken;
    t.symbol = in.tradingSymbol;
    t.exchange = in.exchange;
    t.side = opening.side;
    t.productType = trip.productType;
    t.quantity = trip.quantity;
    t.entryPrice = trip.entryPrice;
    t.exitPrice = trip.exitPrice;
    // Long 50 from 200.00 to 203.50 gives 175.00; a short over the same move gives -175.00.
    t.realizedPnl = money((trip.exitPrice - trip.entryPrice) * trip.quantity * (isLong ? 1 : -1));
    t.brokerage = closeFee;
    t.description = trip.description;
    t.stopLoss = trip.stopLoss;
    t.takeProfit = trip.takeProfit;
    t.openTime = trip.openTime;
    t.closeTime = trip.closeTime;
    const ClosedTrade stored = m_positions.addClosedTrade(t);
    // The position id is known only once the trade is stored, so the two orders receive it
    // afterwards.
    m_orders.find(openingId)->positionId = stored.positionId;
    m_orders.find(closingId)->positionId = stored.positionId;

    auto fillText = [&](qint64 orderId, const EngineOrder &o, double price) {
        return QStringLiteral("Order #%1: %2 %3 %4 @ %5")
            .arg(orderId)
            .arg(o.side, quantityText(o.quantity), o.symbol, priceText(price));
    };
    // Amounts under half a paisa get no entry, here as for the P&L and the closing fee below. The
    // fee is kept twice, negative in amount for the wallet and positive in brokerage.
    if (openFee >= 0.005) {
        LedgerEntry fee;
        fee.clientId = trip.clientId;
        fee.type = QStringLiteral("BROKERAGE");
        fee.amount = -openFee;
        fee.brokerage = openFee;
        fee.description = fillText(openingId, opening, trip.entryPrice);
        fee.createdAt = trip.openTime;
        fee.orderId = openingId;
        m_accounts.record(fee);
    }
    const QString closeText = fillText(closingId, closing, trip.exitPrice);
    if (std::abs(stored.realizedPnl) >= 0.005) {
        LedgerEntry pnl;
        pnl.clientId = trip.clientId;
        pnl.type = QStringLiteral("TRADE_PNL");
        pnl.amount = stored.realizedPnl;
        pnl.description = closeText;
        pnl.createdAt = trip.closeTime;
        pnl.tradeId = stored.id;
        m_accounts.record(pnl);
    }
    if (closeFee >= 0.005) {
        LedgerEntry fee;
        fee.clientId = trip.clientId;
        fee.type = QStringLiteral("BROKERAGE");
        fee.amount = -closeFee;
        fee.brokerage = closeFee;
        fee.description = closeText;
        fee.createdAt = trip.closeTime;
        fee.tradeId = stored.id;
        m_accounts.record(fee);
    }
    return stored;
}

// Leaves the client untouched when the account is unknown or the span holds fewer than three
// trading days. Today is excluded throughout, so the history does not run into the live session.
void HistoryGenerator::generate(qint64 clientId, int days, quint64 seed, const QDateTime &now, bool devanagari)
{
    const EngineAccount *account = m_accounts.find(clientId);
    if (!account || days <= 1)
        return;
    m_priceSeed = seed;
    const Texts texts = devanagari ? Texts::hindi() : Texts::english();
    // The steps share this one sequence, so an added or dropped draw changes what comes after it.
    // The client id is mixed in so that clients with the same seed get different trades.
    std::mt19937_64 rng(seed ^ quint64(clientId) * 0x9E3779B97F4A7C15ull);
    const double capital = std::clamp(account->balance + account->credit, kMinCapital, kMaxCapital);
    const QDate today = BrokerTime::dateOf(now);

    QList<QDate> tradingDays;
    // Counts down to yesterday, which puts the dates in ascending order; the steps rely on first()
    // being the oldest. With days = 7 it covers the seven calendar days before today, less those
    // without trading.
    for (int back = days; back >= 1; --back) {
        const QDate date = today.addDays(-back);
        if (isTradingDay(date))
            tradingDays.append(date);
    }
    if (tradingDays.size() < 3)
        return;
    // The first day opens the account; trading starts the day after.
    for (qsizetype i = 1; i < tradingDays.size(); ++i) {
        generateDay(clientId, tradingDays.at(i), capital, rng, texts, today);
        generateUnfilled(clientId, tradingDays.at(i), capital, rng, today);
    }
    generateWorkingOrder(clientId, tradingDays.last(), capital, rng, today);
    generateMoney(clientId, tradingDays, rng, texts);
    generateSettlements(clientId, tradingDays.first(), today, texts);
    // 9:15 places the opening deposit ahead of the credit line, which generateMoney dates 9:20 on
    // the same day.
    settleLedger(clientId, BrokerTime::at(tradingDays.first(), QTime(9, 15)),
                 BrokerTime::at(tradingDays.last(), QTime(15, 29)), devanagari);
}

void HistoryGenerator::generateDay(qint64 clientId, const QDate &date, double capital, std::mt19937_64 &rng,
                                   const Texts &texts, const QDate &today)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    const TradingPolicy &policy = m_accounts.policyOf(clientId);
    const double draw = unit(rng);
    // Of the days, 20 percent have no trade, 35 percent one, 30 percent two and 15 percent three.
    const int trades = draw < 0.2 ? 0 : draw < 0.55 ? 1 : draw < 0.85 ? 2 : 3;
    for (int i = 0; i < trades; ++i) {
        const Instrument *in = pickInstrument(clientId, capital, rng);
        if (!in)
            return;
        const auto [opens, closes] = sessionOf(*in);
        const int sessionSecs = opens.secsTo(closes);
        RoundTrip trip;
        trip.clientId = clientId;
        trip.instrument = in;
        // From five minutes after the open to 40 minutes before the close, which leaves time to
        // close the same day: 9:20 to 14:50 in a session from 9:15 to 15:30.
        trip.openTime = BrokerTime::at(date, opens.addSecs(300 + int(unit(rng) * (sessionSecs - 2700))));

        // now and then a position carried to a later session (never into today)
        QDate closeDay = date;
        if (policy.positionalAllowed && unit(rng) < 0.15) {
            closeDay = date.addDays(1);
            while (!isTradingDay(closeDay))
                closeDay = closeDay.addDays(1);
        }
        // A carried trade that would close today or later is closed on its opening day instead,
        // since the history has to end before today.
        if (closeDay >= today)
            closeDay = date;
        const bool carried = closeDay != date;
        if (carried) {
            trip.closeTime = BrokerTime::at(closeDay, opens.addSecs(600 + int(unit(rng) * (sessionSecs - 1800))));
        } else {
            // Room ends a minute before the close. Opened at 14:50 with the close at 15:30, it is
            // 2340 seconds, so the trade is held between 3 and 39 minutes.
            const qint64 room = trip.openTime.secsTo(BrokerTime::at(date, closes)) - 60;
            trip.closeTime = trip.openTime.addSecs(180 + qint64(unit(rng) * std::max<qint64>(60, room - 180)));
        }
        // A position kept overnight cannot be MIS, and neither can one of a client without
        // intraday rights; of the others about 30 percent are NRML as well.
        trip.productType =
            carried || !policy.intradayAllowed || unit(rng) < 0.3 ? QStringLiteral("NRML") : QStringLiteral("MIS");

        const bool isLong = unit(rng) < 0.6;
        // The sign lets one formula serve both sides: a price times (1 + dir * x) lies in the
        // trade's favour, with a minus against it.
        const double dir = isLong ? 1.0 : -1.0;
        trip.side = isLong ? QStringLiteral("BUY") : QStringLiteral("SELL");
        const int daysBack = int(date.daysTo(today));
        // Within 0.4 percent of that day's price on the walk.
        trip.entryPrice = roundToTick(dayPrice(*in, daysBack) * (1.0 + (unit(rng) - 0.5) * 0.008), in->tickSize);
        if (in->isFuture()) {
            trip.quantity = in->lotSize * (unit(rng) < 0.25 ? 2 : 1);
        } else {
            // Spends 15 to 80 percent of the capital. With 50,000 to spend at 330 the result is
            // 151 shares, rounded to 150; up to 50 shares are kept as they are, with at least one.
            const double shares = std::floor(capital * (0.15 + unit(rng) * 0.65) / trip.entryPrice);
            trip.quantity = shares > 50 ? roundTo(shares, 5) : std::max(1.0, shares);
        }
        const double vol = in->isFuture() ? 0.006 : 0.008;
        // A drift of 0.08 percent in the trade's favour plus random noise, widened 1.6 times for a
        // carried position.
        double exit = trip.entryPrice * (1.0 + dir * 0.0008 + normal(rng) * vol * (carried ? 1.6 : 1.0));

        if (unit(rng) < 0.45)
            trip.stopLoss = roundToTick(trip.entryPrice * (1.0 - dir * 0.01), in->tickSize);
        if (unit(rng) < 0.35)
            trip.takeProfit = roundToTick(trip.entryPrice * (1.0 + dir * 0.015), in->tickSize);
        trip.closeType = unit(rng) < 0.2 ? QStringLiteral("LIMIT") : QStringLiteral("MARKET");
        trip.description = carried ? texts.closedCarry : texts.closedManual;
        // An exit beyond the target or the stop is pulled back to that level, and order type and
        // text follow. Long from 100 with a target of 101.50 and a drawn exit of 102 closes at
        // 101.50 as LIMIT; for a short, dir turns both comparisons around.
        if (trip.takeProfit && (exit - *trip.takeProfit) * dir >= 0) {
            exit = *trip.takeProfit;
            trip.closeType = QStringLiteral("LIMIT");
            trip.description = texts.closedTarget;
        } else if (trip.stopLoss && (exit - *trip.stopLoss) * dir <= 0) {
            exit = *trip.stopLoss;
            trip.closeType = QStringLiteral("SL_M");
            trip.description = texts.closedStop;
        }
        trip.exitPrice = roundToTick(exit, in->tickSize);
        const double type = unit(rng);
        trip.openType = type < 0.65 ? QStringLiteral("MARKET")
            : type < 0.9            ? QStringLiteral("LIMIT")
                                    : QStringLiteral("SL");
        bookRoundTrip(trip);
    }
}

void HistoryGenerator::generateUnfilled(qint64 clientId, const QDate &date, double capital, std::mt19937_64 &rng,
                                        const QDate &today)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // One draw decides the outcome: below 0.32 a cancelled order, up to 0.5 a rejected one,
    // otherwise none that day. No trade or ledger entry is made, so these orders leave the balance
    // alone.
    const double draw = unit(rng);
    if (draw >= 0.5)
        return;
    const Instrument *in = pickInstrument(clientId, capital, rng);
    if (!in)
        return;
    const auto [opens, closes] = sessionOf(*in);
    const double market = dayPrice(*in, int(date.daysTo(today)));
    EngineOrder o;
    o.clientId = clientId;
    o.token = in->instrumentToken;
    o.symbol = in->tradingSymbol;
    o.exchange = in->exchange;
    o.lotSize = in->lotSize;
    o.side = unit(rng) < 0.6 ? QStringLiteral("BUY") : QStringLiteral("SELL");
    const double dir = o.side == QLatin1String("BUY") ? 1.0 : -1.0;
    o.productType = unit(rng) < 0.5 ? QStringLiteral("MIS") : QStringLiteral("NRML");
    o.quantity = in->isFuture() ? in->lotSize : std::max(1.0, std::floor(capital * 0.3 / market));
    o.createdAt = BrokerTime::at(date, opens.addSecs(120 + int(unit(rng) * (opens.secsTo(closes) - 3600))));
    if (draw < 0.32) {
        // a resting order the client withdrew: a limit below (buy) or above (sell) the market, or a stop
        const bool stop = unit(rng) < 0.4;
        o.type = stop ? (unit(rng) < 0.5 ? QStringLiteral("SL") : QStringLiteral("SL_M")) : QStringLiteral("LIMIT");
        if (stop) {
            // A stop waits on the far side of the market. For a buy at 100 the trigger is 101.20
            // and the SL limit 0.2 percent beyond it, 101.40 with a tick of 0.05; the plain limit
            // buy below would wait at 98.50.
            o.triggerPrice = roundToTick(market * (1.0 + dir * 0.012), in->tickSize);
            o.price =
                o.type == QLatin1String("SL") ? roundToTick(*o.triggerPrice * (1.0 + dir * 0.002), in->tickSize) : 0;
        } else {
            o.price = roundToTick(market * (1.0 - dir * 0.015), in->tickSize);
        }
        o.status = QStringLiteral("CANCELLED");
        o.updatedAt = o.createdAt.addSecs(300 + qint64(unit(rng) * 5400));
    } else {
        const bool big = unit(rng) < 0.7;
        o.type = big ? QStringLiteral("MARKET") : QStringLiteral("LIMIT");
        o.price = big ? 0 : roundToTick(market * (1.0 - dir * 0.004), in->tickSize);
        // Makes the margin rejection believable: an equity order for 30 percent of the capital
        // becomes one for about 3.6 times the capital.
        if (big)
            o.quantity *= 12;
        o.status = QStringLiteral("REJECTED");
        o.rejectionReason = big ? QStringLiteral("Insufficient margin") : QStringLiteral("Daily loss limit reached");
        o.updatedAt = o.createdAt;
    }
    // A market order gets neither stop nor target. The draw stands first in the condition, so it
    // is used up whatever the type.
    if (unit(rng) < 0.3 && o.type != QLatin1String("MARKET"))
        o.stopLoss = roundToTick(market * (1.0 - dir * 0.02), in->tickSize);
    if (unit(rng) < 0.3 && o.type != QLatin1String("MARKET"))
        o.takeProfitPrice = roundToTick(market * (1.0 + dir * 0.03), in->tickSize);
    m_orders.add(o);
}

void HistoryGenerator::generateWorkingOrder(qint64 clientId, const QDate &date, double capital, std::mt19937_64 &rng,
                                            const QDate &today)
{
    // A small good-till-cancelled buy well below the market, still waiting; unless the seed gave the client
    // working orders of its own.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const TradingPolicy &policy = m_accounts.policyOf(clientId);
    // The order stays open overnight, so the client needs positional rights as well as access to
    // NSE.
    if (m_equities.isEmpty() || !policy.allowsSegment(QStringLiteral("NSE")) || !policy.positionalAllowed ||
        !m_orders.working(clientId).isEmpty())
        return;
    const Instrument *in = m_equities.at(int(unit(rng) * m_equities.size()) % m_equities.size());
    EngineOrder o;
    o.clientId = clientId;
    o.token = in->instrumentToken;
    o.symbol = in->tradingSymbol;
    o.exchange = in->exchange;
    o.lotSize = in->lotSize;
    o.side = QStringLiteral("BUY");
    o.type = QStringLiteral("LIMIT");
    o.productType = QStringLiteral("NRML");
    o.price = roundToTick(dayPrice(*in, int(date.daysTo(today))) * 0.93, in->tickSize);
    // About 2 percent of the capital, between 1 and 25 shares: with 500,000 and a price of 465 it
    // is 21.
    o.quantity = std::clamp(std::floor(capital * 0.02 / o.price), 1.0, 25.0);
    o.status = QStringLiteral("OPEN");
    o.createdAt = BrokerTime::at(date, QTime(10, 5).addSecs(int(unit(rng) * 3600)));
    o.updatedAt = o.createdAt;
    m_orders.add(o);
}

// Expects an account that exists and at least two trading days, both ensured by generate. The
// amounts need not match the balance, as settleLedger evens them out later.
void HistoryGenerator::generateMoney(qint64 clientId, const QList<QDate> &tradingDays, std::mt19937_64 &rng,
                                     const Texts &texts)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const EngineAccount *account = m_accounts.find(clientId);
    const double capital = std::clamp(account->balance + account->credit, kMinCapital, kMaxCapital);
    const qsizetype n = tradingDays.size();
    // Turns a share of the span into a trading day, but not the first, which is kept for opening
    // the account: with 20 days, 0.5 gives index 10 and 0.01 gives index 1.
    auto dayAt = [&](double share) { return tradingDays.at(std::clamp(qsizetype(share * n), qsizetype(1), n - 1)); };
    auto timeOn = [&](double share) {
        return BrokerTime::at(dayAt(share), QTime(9, 30).addSecs(int(unit(rng) * 19800)));
    };

    // The credit line: granted at the start, partly withdrawn later, ending at the account's credit.
    const double credit = account->credit;
    // Granting the credit plus this part and taking the part back later leaves the account's own
    // figure: 100,000 is granted as 125,000 and reduced by 25,000. Without credit, 25,000 goes in
    // and out again.
    const double reduced = credit > 0 ? roundTo(credit * 0.25, 1000) : 25'000;
    record(clientId, QStringLiteral("CREDIT_IN"), credit + reduced, texts.creditIn,
           BrokerTime::at(tradingDays.first(), QTime(9, 20)));
    record(clientId, QStringLiteral("CREDIT_OUT"), -reduced, texts.creditOut, timeOn(0.6));

    // A 4 followed by ten digits, padded with zeros so that small draws keep the length.
    const QString utr = QStringLiteral("4%1").arg(qint64(unit(rng) * 1e10), 10, 10, QLatin1Char('0'));
    record(clientId, QStringLiteral("DEPOSIT"), roundTo(capital * (0.05 + unit(rng) * 0.15), 500),
           texts.deposit.arg(utr), timeOn(0.35));
    record(clientId, QStringLiteral("WITHDRAWAL"), -roundTo(capital * (0.03 + unit(rng) * 0.07), 500), texts.withdrawal,
           timeOn(0.5));
    const QString utr2 = QStringLiteral("4%1").arg(qint64(unit(rng) * 1e10), 10, 10, QLatin1Char('0'));
    record(clientId, QStringLiteral("DEPOSIT"), roundTo(capital * (0.04 + unit(rng) * 0.1), 500),
           texts.deposit.arg(utr2), timeOn(0.72));
    record(clientId, QStringLiteral("ADJUSTMENT"), roundTo(100 + unit(rng) * 1400, 10), texts.goodwill, timeOn(0.45));
    record(clientId, QStringLiteral("ADJUSTMENT"), -roundTo(50 + unit(rng) * 850, 10), texts.interest, timeOn(0.82));
    if (clientId % 2 == 1)
        record(clientId, QStringLiteral("NEGATIVE_BALANCE_PROTECTION"), roundTo(200 + unit(rng) * 2300, 10),
               texts.protection, timeOn(0.55));
}

// Has to run after the trades are booked, as it sums their entries. A week whose Saturday is not
// yet past stays unsettled.
void HistoryGenerator::generateSettlements(qint64 clientId, const QDate &first, const QDate &today, const Texts &texts)
{
    // Each Saturday the week's trading result is settled with the client: profit paid out, loss collected.
    const QList<LedgerEntry> all = m_accounts.entries(clientId, {}, {});
    for (QDate saturday = first; saturday < today; saturday = saturday.addDays(1)) {
        if (saturday.dayOfWeek() != 6)
            continue;
        const QDate monday = saturday.addDays(-5);
        const QDate friday = saturday.addDays(-1);
        double result = 0;
        for (const LedgerEntry &e : all) {
            const QDate day = BrokerTime::dateOf(e.createdAt);
            // Fees count along with the P&L, so the week's net result is settled. Payments and
            // credit entries stay out of it.
            if (day >= monday && day <= friday &&
                (e.type == QLatin1String("TRADE_PNL") || e.type == QLatin1String("BROKERAGE")))
                result += e.amount;
        }
        if (std::abs(result) < 0.01)
            continue;
        const QString from = monday.toString(QStringLiteral("dd-MM-yyyy"));
        const QString to = friday.toString(QStringLiteral("dd-MM-yyyy"));
        // The sign is turned: a week that made 1,500 pays out 1,500, which leaves the wallet as
        // -1,500, and a loss comes in as a positive amount.
        record(clientId, QStringLiteral("WEEKLY_SETTLEMENT"), -result,
               (result > 0 ? texts.settlementProfit : texts.settlementLoss).arg(from, to),
               BrokerTime::at(saturday, QTime(11, 0)));
    }
}

// Makes the ledger explain the account instead of the other way round: the balance found here is
// the target, and the two entries added close the gap. Anything booked afterwards would upset the
// running balances.
void HistoryGenerator::settleLedger(qint64 clientId, const QDateTime &firstDay, const QDateTime &lastDay,
                                    bool devanagari)
{
    EngineAccount *account = m_accounts.find(clientId);
    if (!account)
        return;
    const Texts texts = devanagari ? Texts::hindi() : Texts::english();
    auto oldestFirst = [&] {
        QList<LedgerEntry> list = m_accounts.entries(clientId, {}, {});
        // The entries come newest first, while running balances have to be built from the oldest.
        std::reverse(list.begin(), list.end());
        return list;
    };

    // Finds the net sum and the deepest point the wallet would reach if it started from zero.
    // Credit entries do not move the wallet and are passed over.
    double running = 0;
    double lowest = 0;
    for (const LedgerEntry &e : oldestFirst()) {
        if (e.movesCredit())
            continue;
        running += e.amount;
        lowest = std::min(lowest, running);
    }
    const double target = account->balance;
    const double cushion = std::max(10'000.0, target * 0.2);
    // Large enough to reach the target and to keep the deepest point at the cushion. With target
    // 100,000, running 5,000 and lowest -90,000 the candidates are 95,000 and 110,000, so 110,000
    // is deposited and the surplus of 15,000 is withdrawn at the end.
    const double opening = std::ceil(std::max({target - running, cushion - lowest, 10'000.0}) / 1000.0) * 1000.0;
    record(clientId, QStringLiteral("DEPOSIT"), opening, texts.openingDeposit, firstDay);
    const double surplus = money(opening + running - target);
    if (surplus >= 0.01)
        record(clientId, QStringLiteral("WITHDRAWAL"), -surplus, texts.withdrawal, lastDay);

    double wallet = 0;
    double credit = 0;
    // The list is fetched again to include the entries just added. Its elements are copies, so
    // balanceAfter is written through the stored entry; a credit entry shows the wallet unchanged.
    for (const LedgerEntry &e : oldestFirst()) {
        (e.movesCredit() ? credit : wallet) += e.amount;
        m_accounts.entry(e.id)->balanceAfter = money(wallet);
    }
    // The books now explain the account: what rounding left over is the account's, to the paisa.
    account->balance = money(wallet);
    account->credit = money(credit);
}

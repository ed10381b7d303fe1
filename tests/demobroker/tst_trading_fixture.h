/*
 * Builds a complete trading setup in memory for one test. The instruments go into a catalog, the
 * catalog into a market simulator, and the engine is put on top of that market with one policy and
 * two accounts. Market and engine read the time from the same clock member, and quotes change when
 * a test calls price(). A test then places orders through order() or directly on the engine and
 * reads the outcome back as JSON. Each World has its own market and engine, so nothing carries
 * over between tests.
 */
#pragma once

// A small market and a trading engine on a fixed clock, with prices set by hand: nothing depends on timing.

#include "market/marketsimulator.h"
#include "trading/tradingengine.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

namespace TradingFixture {

constexpr qint64 kReliance = 1001;  // NSE equity, lot 1
constexpr qint64 kNiftyFut = 2001;  // NFO future, lot 75
constexpr qint64 kNiftyCall = 3001; // NFO option, lot 75
constexpr qint64 kCrude = 4001;     // MCX future, lot 100
constexpr qint64 kClient = 7;
constexpr qint64 kOtherClient = 8;
constexpr qint64 kPolicy = 1;

inline QJsonArray instruments()
{
    // Fills in what is common to the instruments: the name repeats the symbol and the tick is
    // 0.05. The World constructor sets its own quotes afterwards, so the tests count on those and
    // not on the base price.
    auto item = [](qint64 token, const char *symbol, const char *exchange, const char *segment, const char *type,
                   double lot, double price) {
        return QJsonObject{{"instrumentToken", token}, {"tradingsymbol", symbol}, {"name", symbol},
                           {"exchange", exchange},     {"segment", segment},      {"instrumentType", type},
                           {"lotSize", lot},           {"tickSize", 0.05},        {"basePrice", price}};
    };
    return {item(kReliance, "RELIANCE", "NSE", "NSE", "EQ", 1, 1000),
            item(kNiftyFut, "NIFTY26DECFUT", "NFO", "NFO-FUT", "FUT", 75, 26000),
            item(kNiftyCall, "NIFTY26DEC26000CE", "NFO", "NFO-OPT", "CE", 75, 200),
            item(kCrude, "CRUDEOIL26DECFUT", "MCX", "MCX-FUT", "FUT", 100, 5600)};
}

/// NSE at 5x leverage, NFO futures at 10x, options bought in full, MCX not allowed; 20 rupees per fill.
inline QJsonObject policyJson()
{
    // The margin figures in the tests rest on these numbers: 10 RELIANCE at 1000.5 with 5x need 10
    // x 1000.5 / 5 = 2001. Intraday and overnight leverage are equal, so the product type does not
    // change them.
    return QJsonObject{{"id", kPolicy},
                       {"name", "Standard"},
                       {"brokerageType", "FLAT"},
                       {"brokerageValue", 20},
                       {"allowedSegments", "NSE,NFO-FUT,NFO-OPT"},
                       {"intradayAllowed", true},
                       {"positionalAllowed", true},
                       {"segmentMargins", QJsonObject{{"NSE", 5}, {"NFO-FUT", 10}, {"NFO-OPT", 1}}},
                       {"intradaySegmentMargins", QJsonObject{{"NSE", 5}, {"NFO-FUT", 10}, {"NFO-OPT", 1}}},
                       {"optionSellingAllowed", true},
                       {"deductionType", "EQUITY_BASED"},
                       {"enableNBP", true}};
}

// Must stay where it was constructed: the two clock functions hold its address and would read the
// wrong object after a move.
struct World
{
    // 05:00 UTC is 10:30 in India, on a Wednesday. Assigning a new value moves the time for market
    // and engine together.
    QDateTime clock = QDateTime(QDate(2026, 12, 16), QTime(5, 0), Qt::UTC);
    std::unique_ptr<MarketSimulator> market;
    // Declared after the market so that it is destroyed first: it works on a bare pointer to the
    // market.
    std::unique_ptr<TradingEngine> engine;

    explicit World(const QJsonObject &policy = policyJson(), double balance = 100000, double credit = 0)
    {
        InstrumentCatalog catalog;
        catalog.load(instruments());
        MarketSimulator::Options marketOptions;
        marketOptions.seed = 42;
        marketOptions.now = [this] { return clock; };
        market = std::make_unique<MarketSimulator>(catalog, marketOptions);
        TradingEngine::Options engineOptions;
        engineOptions.now = [this] { return clock; };
        engine = std::make_unique<TradingEngine>(market.get(), engineOptions);
        engine->setPolicy(TradingPolicy::fromJson(policy));
        AccountProfile profile;
        profile.username = QStringLiteral("client1");
        profile.policyId = kPolicy;
        engine->openAccount(kClient, profile, balance, credit);
        profile.username = QStringLiteral("client2");
        engine->openAccount(kOtherClient, profile, balance, credit);
        // a known market: RELIANCE 1000 / 1000.5, NIFTY future 26000 / 26001, call 200 / 200.5, crude 5600 / 5601
        price(kReliance, 1000.25, 1000, 1000.5);
        price(kNiftyFut, 26000.5, 26000, 26001);
        price(kNiftyCall, 200.25, 200, 200.5);
        price(kCrude, 5600.5, 5600, 5601);
    }

    // The tests read their orders right after this call, so waiting orders must be triggered and
    // filled before it returns.
    void price(qint64 token, double ltp, double bid, double ask) { market->setQuote(token, ltp, bid, ask); }

    // Places an order in the client's own name and returns it as JSON. An order turned down by
    // policy or margin still comes back as an order, with status REJECTED; an object with just
    // "error" means the engine refused the request itself. The product type is left at the default
    // of OrderRequest.
    QJsonObject order(const QString &side, double quantity, const QString &type = QStringLiteral("MARKET"),
                      double limit = 0, qint64 token = kReliance, const QString &requestId = {},
                      std::optional<double> trigger = std::nullopt, qint64 clientId = kClient)
    {
        OrderRequest r;
        r.clientId = clientId;
        r.instrumentToken = token;
        r.side = side;
        r.type = type;
        r.quantity = quantity;
        r.price = limit;
        r.triggerPrice = trigger;
        r.clientRequestId = requestId;
        const auto result = engine->placeOrder(r, client(clientId));
        if (!result)
            return QJsonObject{{"error", result.message()}};
        return result.value();
    }

    static TradingActor client(qint64 id = kClient) { return TradingActor::client(id, QStringLiteral("client")); }
    static TradingActor staff() { return TradingActor::staff(1, QStringLiteral("admin")); }

    QJsonObject risk(qint64 clientId = kClient) const { return engine->risk(clientId).value(); }
    QJsonArray positions(qint64 clientId = kClient) const { return engine->openPositions(clientId); }
    // Empty unless there is exactly one position, so an unexpected second one fails a test just as
    // a missing one does.
    QJsonObject onlyPosition(qint64 clientId = kClient) const
    {
        const QJsonArray all = positions(clientId);
        return all.size() == 1 ? all.first().toObject() : QJsonObject();
    }
};

} // namespace TradingFixture

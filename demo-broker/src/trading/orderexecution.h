#pragma once

#include "market/instrument.h"
#include "trading/accountbook.h"
#include "trading/orderbook.h"
#include "trading/positionbook.h"
#include "trading/riskcalculator.h"
#include "trading/tradingengine.h"

#include <QLoggingCategory>

#include <cmath>

class MarketSimulator;

Q_DECLARE_LOGGING_CATEGORY(lcTrading)

/// Texts and small helpers of order handling.
namespace Execution {

inline constexpr double kEpsilon = 1e-6;
inline const QString kOpen = QStringLiteral("OPEN");
inline const QString kFilled = QStringLiteral("FILLED");
inline const QString kRejected = QStringLiteral("REJECTED");
inline const QString kCancelled = QStringLiteral("CANCELLED");
inline const QString kTriggerPending = QStringLiteral("TRIGGER_PENDING");
inline const QString kInsufficientMargin = QStringLiteral("Insufficient margin");

inline bool isStop(const QString &type)
{
    return type == QLatin1String("SL") || type == QLatin1String("SL_M");
}
inline QString amountText(double value)
{
    return QString::number(value, 'f', 2);
}
inline QString quantityText(double value)
{
    return value == std::floor(value) ? QString::number(qint64(value)) : QString::number(value, 'f', 2);
}

} // namespace Execution

/// The trading engine's books and the steps its operations share: rules, fills, stop triggers, liquidation and
/// the pushes that announce every change through the engine's signals.
class OrderExecution
{
public:
    using Options = TradingEngine::Options;
    enum class Fill { Done, NoMargin, NoPrice };

    OrderExecution(TradingEngine *owner, MarketSimulator *simulator, TradingEngine::Options options);

    TradingEngine *q;
    MarketSimulator *market;
    Options options;
    AccountBook accounts;
    PositionBook positions;
    OrderBook orders;
    RiskCalculator risk;
    bool liquidating = false;

    QDateTime now() const;

    Instrument instrumentOf(const EngineOrder &o) const;

    /// The price a market order of this side gets now: the ask for BUY, the bid for SELL, else the last price.
    double marketPrice(qint64 token, bool buy) const;

    QString clientName(qint64 clientId) const;
    /// The account's login name: activity events name the client by it, as they name the actor.
    QString loginName(qint64 clientId) const;

    // ---- pushes ----
    void pushOrder(const EngineOrder &o);
    void pushRisk(qint64 clientId);
    /// A /topic/live-activity event. Members without a value (no symbol, no quantity, no price) are left out, and
    /// so is actorName when the broker itself acted.
    void pushActivity(const QString &type, qint64 clientId, const TradingActor &actor, const QString &symbol,
                      const QString &side, double quantity, double price, const QString &description,
                      qint64 orderId = 0, qint64 positionId = 0);

    void reject(EngineOrder &o, const QString &reason, const TradingActor &actor);

    /// Policy and account rules; an empty text when the order may go ahead. Margin is checked separately.
    QString ruleViolation(const EngineAccount &account, const Instrument &in, const EngineOrder &o,
                          const TradingActor &actor) const;

    /// Fills a whole order at `price`. With `checkMargin`, refuses (and changes nothing) when the margin the fill
    /// adds exceeds the free margin plus what the order already held blocked.
    Fill fill(qint64 orderId, double price, const TradingActor &actor, const QDateTime &time, bool checkMargin,
              const QString &description = QString());

    /// Ties the P&L and brokerage entries a fill booked to the trade it closed, so corrections move them along.
    void linkTradeEntries(qint64 orderId, const PositionFillOutcome &outcome, const QList<LedgerEntry> &entries,
                          double brokerage);

    /// Fills at `price` or rejects the order for lack of margin or price.
    void fillOrReject(qint64 orderId, double price, const TradingActor &actor);

    /// Looks at a working order against the current quote: triggers stops, fills what is marketable.
    /// `entering`: the order has just been placed or changed, so a marketable limit takes the market price;
    /// a limit that rested fills at its own price when the market crosses it.
    void evaluate(qint64 orderId, bool entering, const TradingActor &actor);

    void liquidateIfNeeded(qint64 clientId);

    /// Who may see or act on an order or position of `ownerId`.
    static bool mayTouch(const TradingActor &actor, qint64 ownerId);
};

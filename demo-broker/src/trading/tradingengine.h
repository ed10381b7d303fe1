#pragma once

#include "trading/historycorrection.h"
#include "trading/orderrequest.h"
#include "trading/settlementterms.h"
#include "trading/tradingpolicy.h"
#include "trading/tradingresult.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MarketSimulator;

/// What the engine needs to know of a client account besides its money.
struct AccountProfile
{
    QString username;
    QString displayName;            // clientName in live activity; the username when empty
    std::optional<qint64> policyId; // none, or an id not registered with setPolicy: TradingPolicy::permissive()
    bool enabled = true;
    bool tradingFrozen = false;
    bool ignoreLiquidation = false;
};

/// One broker's orders, positions, margins and money, filled against the market simulator's prices.
///
/// JSON answers use the records the terminal reads: Order (id, orderId, clientId, symbol, instrumentToken, token,
/// exchange, side, type, orderType, productType, quantity, filledQuantity, lotSize, price, triggerPrice,
/// stopLoss, takeProfitPrice, averagePrice, status, rejectionReason, clientRequestId, positionId, brokerage,
/// createdAt, updatedAt), Position (id, clientId, clientUsername, symbol, instrumentToken, exchange, productType,
/// side, netQuantity, quantity, absQuantity, lotSize, averagePrice, ltp, lastPrice, pnl, floatingPnl,
/// realizedPnl, realizedPnL, margin, status OPEN/CLOSED, openedAt, createdAt, updatedAt), Risk (balance,
/// walletBalance, creditBalance, credit, usedMargin, blockedMargin, unrealizedPnL, pnl, equity, freeMargin,
/// availableMargin, marginLevel, realizedPnL (today), openPositions, clientId, username), closed trade (id,
/// clientId, clientUsername, orderId, positionId, orderRef, symbol, exchange, side, quantity, entryPrice,
/// exitPrice, realizedPnL, brokerage, productType, openTime, closeTime, duration, createdAt, updatedAt,
/// description) and ledger entry (id, clientId, clientUsername, type, amount (signed), balanceAfter,
/// description, brokerage, createdAt, updatedAt). Date-times are UTC "YYYY-MM-DDTHH:MM:SS".
class TradingEngine : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        std::function<QDateTime()> now; // UTC clock; default QDateTime::currentDateTimeUtc
    };

    TradingEngine(MarketSimulator *market, Options options, QObject *parent = nullptr);
    explicit TradingEngine(MarketSimulator *market, QObject *parent = nullptr);
    ~TradingEngine() override;

    // ---- accounts, policies and money ------------------------------------------------------------------------
    /// Registers or replaces a policy (by id); accounts naming it trade under it from now on.
    void setPolicy(const TradingPolicy &policy);
    void removePolicy(qint64 policyId);
    /// Creates an account with its opening money (no ledger entry). False when the id is taken.
    bool openAccount(qint64 clientId, const AccountProfile &profile, double walletBalance, double creditBalance = 0);
    /// Replaces an account's profile (flags, policy, names); money and positions stay.
    TradingResult<QJsonObject> updateProfile(qint64 clientId, const AccountProfile &profile);
    bool hasAccount(qint64 clientId) const;
    /// Forgets an account with its orders and positions.
    bool removeAccount(qint64 clientId);
    QList<qint64> accountIds() const;
    /// `{clientId, username, walletBalance, creditBalance, policyId, tradingFrozen, enabled, ignoreLiquidation}`
    TradingResult<QJsonObject> account(qint64 clientId) const;

    /// Posts money: DEPOSIT, WITHDRAWAL, CREDIT_IN, CREDIT_OUT (amount > 0, the sign follows the type),
    /// ADJUSTMENT or WEEKLY_SETTLEMENT (signed amount). A withdrawal above the free margin or the wallet
    /// balance, or a credit-out above the credit, is refused. Returns the ledger entry; pushes risk.
    TradingResult<QJsonObject> postLedger(qint64 clientId, const QString &type, double amount,
                                          const QString &description, const QString &actorName = {});

    // ---- orders ------------------------------------------------------------------------------------------------
    /// Places an order. Answers the Order record, which may be REJECTED with a `rejectionReason` (policy,
    /// margin, frozen account...): a refusal of that kind is a successful answer. Failures are malformed input,
    /// unknown account/instrument/position, or a client acting on another account.
    TradingResult<QJsonObject> placeOrder(const OrderRequest &request, const TradingActor &actor);
    /// The kill switch: while halted every new order is refused (exits by the broker and staff closes still run).
    void setTradingHalted(bool halted) { m_halted = halted; }
    bool tradingHalted() const { return m_halted; }
    /// Changes a working order (OPEN, PENDING, TRIGGER_PENDING); may fill it at once when it becomes marketable.
    TradingResult<QJsonObject> modifyOrder(qint64 orderId, const OrderChange &change, const TradingActor &actor);
    TradingResult<QJsonObject> cancelOrder(qint64 orderId, const TradingActor &actor);
    /// Staff: fills a working order now at its order price (at the market price when it has none).
    TradingResult<QJsonObject> acceptOrder(qint64 orderId, const TradingActor &actor);

    // ---- positions ---------------------------------------------------------------------------------------------
    /// Closes an open position at market: all of it, or `quantity` units of it. Answers the closing Order.
    TradingResult<QJsonObject> closePosition(qint64 positionId, std::optional<double> quantity,
                                             const TradingActor &actor);
    /// Staff exit of a whole open position at the market price now, whatever the account's rules and margin (the
    /// risk desk's force close). Answers the closing Order; refused when the instrument has no price.
    TradingResult<QJsonObject> forceClosePosition(qint64 positionId, const TradingActor &actor);
    /// Books a fill at the given price and time, without margin checks; brokerage per the client's policy.
    /// Answers `{order, position}`.
    TradingResult<QJsonObject> manualTrade(const ManualTradeRequest &request, const TradingActor &actor);

    // ---- reading -----------------------------------------------------------------------------------------------
    TradingResult<QJsonObject> risk(qint64 clientId) const;
    QJsonArray openPositions(qint64 clientId) const;
    /// Every client's open positions (summaries, risk views), newest first.
    QJsonArray allOpenPositions() const;
    /// Orders created in [from, to] (either end may be invalid = open), newest first; no client = all clients.
    QJsonArray orders(std::optional<qint64> clientId, const QDateTime &from = {}, const QDateTime &to = {}) const;
    TradingResult<QJsonObject> order(qint64 orderId) const;
    /// Closed trades (each closing fill) with closeTime in [from, to], newest first; no client = all clients.
    QJsonArray closedTrades(std::optional<qint64> clientId, const QDateTime &from = {}, const QDateTime &to = {}) const;
    /// Ledger entries in [from, to], newest first; no client = all clients.
    QJsonArray ledger(std::optional<qint64> clientId, const QDateTime &from = {}, const QDateTime &to = {}) const;
    /// Open positions of accounts whose margin level is below `marginLevelBelow` percent or that lose money,
    /// as rows `{id, clientId, clientName, symbol, instrumentToken, quantity, buyPrice, currentPrice, exposure,
    /// pnl, marginLevel}`.
    QJsonArray highRiskPositions(double marginLevelBelow = 150.0) const;
    std::optional<qint64> orderOwner(qint64 orderId) const;
    std::optional<qint64> positionOwner(qint64 positionId) const;
    /// Instrument tokens of every open position and working order (the REST side may keep them streaming).
    QSet<qint64> tokensInUse() const;

    // ---- history corrections -----------------------------------------------------------------------------------
    /// The client a history record belongs to (soft-deleted records included); none for an unknown id.
    std::optional<qint64> historyOwner(HistoryKind kind, qint64 id) const;
    /// A history record as its list shows it, soft-deleted ones included; empty for an unknown id.
    QJsonObject historyRecord(HistoryKind kind, qint64 id) const;
    /// Staff correction of one record. A closed trade's P&L is recomputed from side, quantity, entry and exit;
    /// P&L and brokerage differences, and a ledger entry's new amount, move the client's balance (pushes risk).
    TradingResult<HistoryChange> correctHistory(HistoryKind kind, qint64 id, const HistoryCorrection &change);
    /// Soft-deletes records of one kind, all or none, taking their money back off the balance (pushes risk).
    TradingResult<QList<HistoryChange>> deleteHistory(HistoryKind kind, const QList<qint64> &ids);

    // ---- settlements -------------------------------------------------------------------------------------------
    /// Why the account cannot be settled now (unknown, or an open position without a price); empty when it can.
    QString settlementRefusal(qint64 clientId) const;
    /// Settles one account (see SettlementDesk): its open positions closed at the price they are valued at, and
    /// re-opened there with `terms.reopen`; the P&L booked into the wallet. Pushes positions, orders and risk.
    TradingResult<SettlementOutcome> settle(qint64 clientId, const SettlementTerms &terms);

    // ---- seed history ------------------------------------------------------------------------------------------
    /// Loads history and open state from the seed (accounts must exist). Shape:
    /// `{"openPositions":[{clientId, symbol, exchange, side, quantity, price, productType, openedAt}],
    ///   "orders":[{clientId, symbol, exchange, side, type, quantity, price, triggerPrice, status, productType,
    ///              createdAt, rejectionReason}],            // OPEN/TRIGGER_PENDING ones stay working
    ///   "closedTrades":[{clientId, symbol, exchange, side, quantity, entryPrice, exitPrice, productType,
    ///                    openTime, closeTime, brokerage}],
    ///   "ledger":[{clientId, type, amount, description, createdAt}]}`
    /// History entries are records only: balances are those given to openAccount. Returns the problems found
    /// (unknown client or symbol...); the good entries are loaded anyway. Emits no signals.
    QStringList importHistory(const QJsonObject &seed);
    /// Invents `days` days of plausible history for a client (closed trades with their orders and money, orders
    /// of every status, a ledger of every kind), deterministic for a given seed. The account keeps its balances:
    /// the ledger is made to sum to them. `devanagari` writes the descriptions in Hindi.
    void generateHistory(qint64 clientId, int days, quint64 seed, bool devanagari = false);

Q_SIGNALS:
    /// An order was created or changed (publish on /topic/user/{clientId}/orders).
    void ordersChanged(qint64 clientId, const QJsonObject &order);
    /// A position was opened, changed or closed (status CLOSED, netQuantity 0) (/topic/user/{clientId}/positions).
    void positionsChanged(qint64 clientId, const QJsonObject &position);
    /// The account's figures changed (/topic/user/{clientId}/risk; also a reason to ping /topic/risk).
    void riskChanged(qint64 clientId, const QJsonObject &risk);
    /// A live activity event: type (ORDER_PLACED, ORDER_FILLED, ORDER_REJECTED, ORDER_CANCELLED,
    /// POSITION_CLOSED, LIQUIDATION), timestamp, clientId, clientName, actorName, symbol, side, quantity,
    /// price, amount, description, orderId, positionId (/topic/live-activity).
    void activity(const QJsonObject &event);
    /// A ledger entry was booked (trade P&L, brokerage, money posted, negative balance protection).
    void ledgerChanged(qint64 clientId, const QJsonObject &entry);

private:
    void onQuotesUpdated(const QList<qint64> &tokens);

    struct Impl;
    std::unique_ptr<Impl> d;
    bool m_halted = false;
};

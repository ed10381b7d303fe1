#pragma once

#include "trading/tradingpolicy.h"
#include "trading/tradingrecords.h"
#include "trading/tradingresult.h"

#include <QHash>
#include <QList>
#include <QMap>

#include <optional>

/// Client accounts, their policies and the money ledger, with the wallet/credit deduction rules.
class AccountBook
{
public:
    void setPolicy(const TradingPolicy &policy) { m_policies.insert(policy.id, policy); }
    void removePolicy(qint64 policyId) { m_policies.remove(policyId); }
    /// The account's policy, or the permissive default when it has none (or an unknown one).
    const TradingPolicy &policyOf(qint64 clientId) const;
    /// The account names a registered policy (one deleted since leaves its clients without).
    bool hasPolicy(qint64 clientId) const;

    bool open(qint64 clientId, const AccountProfile &profile, double balance, double credit);
    bool remove(qint64 clientId);
    EngineAccount *find(qint64 clientId);
    const EngineAccount *find(qint64 clientId) const;
    QList<qint64> ids() const { return m_accounts.keys(); }

    /// Money posted by staff or the wallet: DEPOSIT, WITHDRAWAL, CREDIT_IN, CREDIT_OUT, ADJUSTMENT,
    /// WEEKLY_SETTLEMENT. `freeMargin` bounds withdrawals.
    TradingResult<LedgerEntry> post(qint64 clientId, const QString &type, double amount, const QString &description,
                                    double freeMargin, const QDateTime &time);
    /// Books the result of a fill: realised P&L and brokerage, each deducted by the policy's rule, and negative
    /// balance protection afterwards. Returns the entries booked (none for zero amounts).
    QList<LedgerEntry> bookTrade(qint64 clientId, double realizedPnl, double brokerage, const QString &description,
                                 const QDateTime &time);

    /// A record without money effect (seed history).
    LedgerEntry record(LedgerEntry entry);
    /// Books a signed amount straight onto the wallet (the credit line for CREDIT_IN / CREDIT_OUT), without the
    /// policy's deduction order: seeded history and corrections, whose amounts are already decided.
    LedgerEntry book(qint64 clientId, const QString &type, double amount, const QString &description,
                     const QDateTime &time);
    /// Ledger entries in [from, to], newest first; soft-deleted ones left out.
    QList<LedgerEntry> entries(std::optional<qint64> clientId, const QDateTime &from, const QDateTime &to) const;
    /// An entry by id, soft-deleted ones included; null when unknown.
    LedgerEntry *entry(qint64 entryId);
    /// The live (not deleted) entries owned by a closed trade (`tradeId`) or by an order's own fill (`orderId`).
    QList<LedgerEntry *> ownedBy(qint64 tradeId, qint64 orderId);
    /// Moves an account's money without a ledger entry (the entry that explains it is changed by the caller).
    void shift(qint64 clientId, double walletDelta, double creditDelta);

private:
    /// Applies a signed amount to the account the policy's way: losses come from the wallet first and then
    /// from credit (EQUITY_BASED), or only from the wallet (BALANCE_BASED).
    void apply(EngineAccount &account, double amount);
    LedgerEntry append(const EngineAccount &account, const QString &type, double amount, double brokerage,
                       const QString &description, const QDateTime &time);

    QHash<qint64, TradingPolicy> m_policies;
    QMap<qint64, EngineAccount> m_accounts;
    QList<LedgerEntry> m_ledger;
    qint64 m_nextLedgerId = 90001;
};

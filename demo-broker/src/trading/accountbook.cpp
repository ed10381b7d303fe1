/*
 * Holds client accounts, each with a wallet balance and a credit line, and the ledger of entries
 * that explain how they moved. Postings, trade results and corrections change the account first
 * and then call append, which copies the resulting wallet balance into the new entry, so that
 * order matters. Trade results go through apply, where the client's policy decides whether credit
 * absorbs losses; post and book bypass it.
 */
#include "trading/accountbook.h"

#include <algorithm>
#include <cmath>

namespace {
bool within(const QDateTime &t, const QDateTime &from, const QDateTime &to)
{
    return (!from.isValid() || t >= from) && (!to.isValid() || t <= to);
}
} // namespace

// The reference points either at the static fallback or into m_policies, so it must not be kept
// across setPolicy or removePolicy.
const TradingPolicy &AccountBook::policyOf(qint64 clientId) const
{
    static const TradingPolicy fallback = TradingPolicy::permissive();
    const EngineAccount *account = find(clientId);
    if (!account || !account->profile.policyId)
        return fallback;
    const auto it = m_policies.constFind(*account->profile.policyId);
    return it == m_policies.constEnd() ? fallback : *it;
}

bool AccountBook::hasPolicy(qint64 clientId) const
{
    const EngineAccount *account = find(clientId);
    return account && account->profile.policyId && m_policies.contains(*account->profile.policyId);
}

bool AccountBook::open(qint64 clientId, const AccountProfile &profile, double balance, double credit)
{
    if (clientId <= 0 || m_accounts.contains(clientId))
        return false;
    m_accounts.insert(clientId, EngineAccount{clientId, profile, balance, credit});
    return true;
}

// Ledger entries go even when no account has this id; the result tells only whether an account was
// removed.
bool AccountBook::remove(qint64 clientId)
{
    m_ledger.removeIf([clientId](const LedgerEntry &e) { return e.clientId == clientId; });
    return m_accounts.remove(clientId) > 0;
}

EngineAccount *AccountBook::find(qint64 clientId)
{
    const auto it = m_accounts.find(clientId);
    return it == m_accounts.end() ? nullptr : &*it;
}

const EngineAccount *AccountBook::find(qint64 clientId) const
{
    const auto it = m_accounts.constFind(clientId);
    return it == m_accounts.constEnd() ? nullptr : &*it;
}

TradingResult<LedgerEntry> AccountBook::post(qint64 clientId, const QString &type, double amount,
                                             const QString &description, double freeMargin, const QDateTime &time)
{
    using R = TradingResult<LedgerEntry>;
    EngineAccount *account = find(clientId);
    if (!account)
        return R::failure(QStringLiteral("Client %1 not found").arg(clientId), TradingError::NotFound);
    const QString kind = type.trimmed().toUpper();
    const bool signedKind = kind == QLatin1String("ADJUSTMENT") || kind == QLatin1String("WEEKLY_SETTLEMENT");
    // Written as a negation so that NaN fails too. For signed kinds NaN gets past the zero test,
    // but the range check below catches it.
    if (!signedKind && !(amount > 0))
        return R::failure(QStringLiteral("Amount must be greater than 0"));
    if (signedKind && amount == 0)
        return R::failure(QStringLiteral("Amount must not be 0"));
    if (!(std::abs(amount) < 1e13))
        return R::failure(QStringLiteral("Amount is out of range"));

    if (kind == QLatin1String("DEPOSIT")) {
        account->balance += amount;
        return R::success(append(*account, kind, amount, 0, description, time));
    }
    if (kind == QLatin1String("WITHDRAWAL")) {
        // The 1e-9 slack keeps rounding in doubles from refusing a withdrawal of the full balance,
        // so the wallet may end a hair below zero.
        if (amount > account->balance + 1e-9 || amount > freeMargin + 1e-9)
            return R::failure(QStringLiteral("Insufficient funds for withdrawal"), TradingError::Conflict);
        account->balance -= amount;
        return R::success(append(*account, kind, -amount, 0, description, time));
    }
    if (kind == QLatin1String("CREDIT_IN")) {
        account->credit += amount;
        return R::success(append(*account, kind, amount, 0, description, time));
    }
    if (kind == QLatin1String("CREDIT_OUT")) {
        if (amount > account->credit + 1e-9)
            return R::failure(QStringLiteral("Credit out exceeds the credit balance"), TradingError::Conflict);
        account->credit -= amount;
        return R::success(append(*account, kind, -amount, 0, description, time));
    }
    if (signedKind) {
        account->balance += amount;
        return R::success(append(*account, kind, amount, 0, description, time));
    }
    return R::failure(QStringLiteral("Unknown ledger type %1").arg(type));
}

QList<LedgerEntry> AccountBook::bookTrade(qint64 clientId, double realizedPnl, double brokerage,
                                          const QString &description, const QDateTime &time)
{
    QList<LedgerEntry> booked;
    EngineAccount *account = find(clientId);
    if (!account)
        return booked;
    // Results smaller than 0.005 either way change no balance and leave no entry.
    if (std::abs(realizedPnl) >= 0.005) {
        apply(*account, realizedPnl);
        booked.append(append(*account, QStringLiteral("TRADE_PNL"), realizedPnl, 0, description, time));
    }
    if (brokerage >= 0.005) {
        apply(*account, -brokerage);
        booked.append(append(*account, QStringLiteral("BROKERAGE"), -brokerage, brokerage, description, time));
    }
    // Runs after both deductions so that one entry covers the whole shortfall. With wallet 100,
    // credit 50 and a loss of 200 split over both, apply leaves the wallet at -50 and credit at 0;
    // this then books 50 and sets the wallet to 0.
    if (policyOf(clientId).enableNBP && account->balance < -0.005) {
        const double restore = -account->balance;
        account->balance = 0;
        booked.append(append(*account, QStringLiteral("NEGATIVE_BALANCE_PROTECTION"), restore, 0,
                             QStringLiteral("Negative balance protection"), time));
    }
    return booked;
}

LedgerEntry AccountBook::record(LedgerEntry entry)
{
    entry.id = m_nextLedgerId++;
    m_ledger.append(entry);
    return entry;
}

QList<LedgerEntry> AccountBook::entries(std::optional<qint64> clientId, const QDateTime &from,
                                        const QDateTime &to) const
{
    QList<LedgerEntry> result;
    for (const LedgerEntry &e : m_ledger) {
        if (!e.deleted && (!clientId || e.clientId == *clientId) && within(e.createdAt, from, to))
            result.append(e);
    }
    std::stable_sort(result.begin(), result.end(), [](const LedgerEntry &a, const LedgerEntry &b) {
        // Entries with the same time fall back to the id, so the one booked later comes first.
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id;
    });
    return result;
}

// The pointer goes into m_ledger, so adding or removing entries can invalidate it.
LedgerEntry *AccountBook::entry(qint64 entryId)
{
    const auto it =
        std::find_if(m_ledger.begin(), m_ledger.end(), [entryId](const LedgerEntry &e) { return e.id == entryId; });
    return it == m_ledger.end() ? nullptr : &*it;
}

QList<LedgerEntry *> AccountBook::ownedBy(qint64 tradeId, qint64 orderId)
{
    QList<LedgerEntry *> owned;
    for (LedgerEntry &e : m_ledger) {
        // A zero argument means there is no such owner to look for; without the guard it would
        // match entries whose own id is 0.
        if (!e.deleted && ((tradeId && e.tradeId == tradeId) || (orderId && e.orderId == orderId)))
            owned.append(&e);
    }
    return owned;
}

void AccountBook::shift(qint64 clientId, double walletDelta, double creditDelta)
{
    if (EngineAccount *account = find(clientId)) {
        account->balance += walletDelta;
        account->credit += creditDelta;
    }
}

LedgerEntry AccountBook::book(qint64 clientId, const QString &type, double amount, const QString &description,
                              const QDateTime &time)
{
    EngineAccount *account = find(clientId);
    if (!account)
        return {};
    // A throwaway entry, built only so that movesCredit can tell from the type which side the
    // amount belongs to.
    LedgerEntry probe;
    probe.type = type;
    if (probe.movesCredit())
        account->credit += amount;
    else
        account->balance += amount;
    // A BROKERAGE amount of -3 is stored with a brokerage of 3, the same signs bookTrade uses.
    return append(*account, type, amount, type == QLatin1String("BROKERAGE") ? -amount : 0, description, time);
}

void AccountBook::apply(EngineAccount &account, double amount)
{
    if (amount >= 0 || policyOf(account.clientId).deductionType == QLatin1String("BALANCE_BASED")) {
        account.balance += amount;
        return;
    }
    double loss = -amount;
    // A loss of 120 with wallet 100 and credit 50 takes 100 here and 20 from credit, leaving 0 and
    // 30. The max with 0 matters when the wallet is already negative: without it the step would
    // raise the wallet to 0 and push that debt onto credit.
    const double fromWallet = std::min(loss, std::max(0.0, account.balance));
    account.balance -= fromWallet;
    loss -= fromWallet;
    const double fromCredit = std::min(loss, std::max(0.0, account.credit));
    account.credit -= fromCredit;
    loss -= fromCredit;
    account.balance -= loss; // both exhausted: the wallet goes negative
}

LedgerEntry AccountBook::append(const EngineAccount &account, const QString &type, double amount, double brokerage,
                                const QString &description, const QDateTime &time)
{
    LedgerEntry e;
    e.id = m_nextLedgerId++;
    e.clientId = account.clientId;
    e.type = type;
    e.amount = amount;
    // This is the wallet alone, so when credit absorbs part of a loss, the entry shows the full
    // amount beside a balance that fell by less.
    e.balanceAfter = account.balance;
    e.brokerage = brokerage;
    e.description = description;
    e.createdAt = time;
    m_ledger.append(e);
    return e;
}

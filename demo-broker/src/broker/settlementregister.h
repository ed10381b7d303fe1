#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class TradingEngine;

/// One finished settlement of one client account, with the trades it locked.
struct SettlementRecord
{
    qint64 id = 0;
    qint64 clientId = 0;
    QString clientUsername;
    QDate weekStart;
    QDate weekEnd;
    QString settlementType; // FULL or OPEN_POSITIONS
    double floatingPnlSettled = 0;
    double adjustmentAmount = 0;
    double walletBalanceAfter = 0;
    QDateTime processedAt;
    QString processedBy;
    QString notes;
    QJsonArray archive; // trade archive entries, oldest first

    /// The Settlement record: id, clientId, clientUsername, weekStart, weekEnd (YYYY-MM-DD), settlementType,
    /// floatingPnlSettled, adjustmentAmount, walletBalanceAfter, status, processedAt (IST), processedBy, notes.
    QJsonObject toJson() const;
    /// A trade archive entry (id, symbol, side, quantity, entryPrice, exitPrice, realizedPnL, createdAt, and the
    /// trade's exchange, productType and closeTime) from a closed-trade record of the engine.
    static QJsonObject archiveEntry(const QJsonObject &closedTrade);
};

/// The settlements of one broker and the trades locked in them. A trade is locked by one settlement at most.
class SettlementRegister
{
public:
    /// The id the next settlement gets.
    qint64 nextId() const { return m_nextId; }
    /// Stores the record (its id must be nextId()) and locks the trades of its archive.
    const SettlementRecord &add(SettlementRecord record);
    const SettlementRecord *find(qint64 id) const;
    /// Records whose client `visible` lets through, processed on an IST day in [from, to] (invalid ends are
    /// open), newest first.
    QList<const SettlementRecord *> list(const std::function<bool(qint64 clientId)> &visible, const QDate &from,
                                         const QDate &to) const;
    bool isLocked(qint64 tradeId) const { return m_locked.contains(tradeId); }
    /// The end of the client's latest settled period; invalid when it was never settled.
    QDate lastWeekEnd(qint64 clientId) const;

    /// The records of the generated history: one per WEEKLY_SETTLEMENT entry of a client's ledger, the week
    /// (Monday to Friday) before it, squared in cash that Saturday: the week's result settled and the entry's
    /// amount as the adjustment (a loss collected is receivable, a profit paid out payable).
    void seedFromLedger(const TradingEngine &engine, qint64 clientId, const QString &clientUsername,
                        const QString &processedBy);

private:
    QList<SettlementRecord> m_records;
    QSet<qint64> m_locked;
    qint64 m_nextId = 1001;
};

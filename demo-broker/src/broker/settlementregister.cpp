/*
 * Keeps finished settlements in memory and remembers which closed trades they have used up.
 * Records enter through add, which numbers them and locks the ids of their archived trades;
 * seedFromLedger rebuilds past ones from the engine's ledger and closed trades and sends them
 * through the same add. Trades have to be checked with isLocked before their record is added,
 * since add itself does not refuse a locked one. The queries find and list return pointers into
 * the stored list, not copies.
 */
#include "broker/settlementregister.h"

#include "common/brokertime.h"
#include "trading/tradingengine.h"

#include <algorithm>
#include <cmath>

namespace {
double money(double value)
{
    // Halves round away from zero, so a gain and a loss of the same size round alike: 2.125 gives
    // 2.13 and -2.125 gives -2.13.
    return std::round(value * 100.0) / 100.0;
}

QString dayText(const QDate &day)
{
    return day.toString(Qt::ISODate);
}
} // namespace

QJsonObject SettlementRecord::toJson() const
{
    // Amounts are rounded only here, on the way out; the stored ones keep their full precision.
    // The archive is reduced to its trade count, and empty notes are sent as null.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("clientId"), clientId},
        {QStringLiteral("clientUsername"), clientUsername},
        {QStringLiteral("weekStart"), dayText(weekStart)},
        {QStringLiteral("weekEnd"), dayText(weekEnd)},
        {QStringLiteral("settlementType"), settlementType},
        {QStringLiteral("floatingPnlSettled"), money(floatingPnlSettled)},
        {QStringLiteral("adjustmentAmount"), money(adjustmentAmount)},
        {QStringLiteral("walletBalanceAfter"), money(walletBalanceAfter)},
        {QStringLiteral("status"), QStringLiteral("COMPLETED")},
        {QStringLiteral("processedAt"), BrokerTime::text(processedAt)},
        {QStringLiteral("processedBy"), processedBy},
        {QStringLiteral("notes"), notes.isEmpty() ? QJsonValue() : QJsonValue(notes)},
        {QStringLiteral("tradeCount"), archive.size()},
    };
}

QJsonObject SettlementRecord::archiveEntry(const QJsonObject &closedTrade)
{
    // A key the closed trade lacks is left out of the entry, because inserting an undefined value
    // into a QJsonObject stores nothing.
    QJsonObject entry;
    for (const char *key : {"id", "symbol", "exchange", "productType", "side", "quantity", "entryPrice", "exitPrice",
                            "realizedPnL", "createdAt", "closeTime"})
        entry.insert(QLatin1String(key), closedTrade.value(QLatin1String(key)));
    return entry;
}

const SettlementRecord &SettlementRegister::add(SettlementRecord record)
{
    // Overwrites whatever id the caller set, so ids stay unique and rise in storage order.
    record.id = m_nextId++;
    // The archive has to be read before the record is moved from below. std::as_const keeps the
    // loop from detaching a shared array.
    for (const QJsonValue &trade : std::as_const(record.archive))
        m_locked.insert(trade.toObject().value(QStringLiteral("id")).toInteger());
    m_records.append(std::move(record));
    return m_records.last();
}

const SettlementRecord *SettlementRegister::find(qint64 id) const
{
    const auto it = std::find_if(m_records.cbegin(), m_records.cend(),
                                 [id](const SettlementRecord &record) { return record.id == id; });
    // The pointer holds only until the next add, since appending to a QList may move its elements.
    // The same goes for the reference from add and the rows from list.
    return it == m_records.cend() ? nullptr : &*it;
}

QList<const SettlementRecord *> SettlementRegister::list(const std::function<bool(qint64)> &visible, const QDate &from,
                                                         const QDate &to) const
{
    QList<const SettlementRecord *> rows;
    for (const SettlementRecord &record : m_records) {
        // The range is tested against the day of processing, not the week covered: a settlement
        // processed on Saturday 20 December 2025 for the week of the 15th to the 19th is not found
        // when `to` is the 19th.
        const QDate day = BrokerTime::dateOf(record.processedAt);
        if ((!from.isValid() || day >= from) && (!to.isValid() || day <= to) && visible(record.clientId))
            rows.append(&record);
    }
    // Equal processing times fall back to the higher id first, which gives such records a fixed
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const SettlementRecord *a, const SettlementRecord *b) {
        return a->processedAt != b->processedAt ? a->processedAt > b->processedAt : a->id > b->id;
    });
    return rows;
}

QDate SettlementRegister::lastWeekEnd(qint64 clientId) const
{
    QDate last;
    for (const SettlementRecord &record : m_records) {
        // Compares dates instead of taking the last stored record, because seeding several clients
        // or adding records out of order says nothing about which week is the latest.
        if (record.clientId == clientId && (!last.isValid() || record.weekEnd > last))
            last = record.weekEnd;
    }
    return last;
}

void SettlementRegister::seedFromLedger(const TradingEngine &engine, qint64 clientId, const QString &clientUsername,
                                        const QString &processedBy)
{
    // The settlement type below depends only on the client id and the ISO week, so the same ledger
    // gives the same records again. Client 1 in week 51 gives 52 % 4 = 0, hence OPEN_POSITIONS; in
    // week 52 it is FULL.
    const QJsonArray entries = engine.ledger(clientId);
    for (qsizetype i = entries.size() - 1; i >= 0; --i) { // oldest first: ids follow the weeks
        const QJsonObject entry = entries.at(i).toObject();
        if (entry.value(QStringLiteral("type")).toString() != QLatin1String("WEEKLY_SETTLEMENT"))
            continue;
        const QDateTime processed = BrokerTime::fromText(entry.value(QStringLiteral("createdAt")).toString());
        const QDate day = BrokerTime::dateOf(processed);
        if (!processed.isValid() || day.dayOfWeek() != 6)
            continue; // only the generated Saturday settlements have a week behind them
        SettlementRecord record;
        record.id = m_nextId;
        record.clientId = clientId;
        record.clientUsername = clientUsername;
        // From Saturday 20 December 2025, five days back is Monday the 15th and one day back is
        // Friday the 19th.
        record.weekStart = day.addDays(-5);
        record.weekEnd = day.addDays(-1);
        // Now and then a week carried its positions over instead of squaring everything.
        record.settlementType =
            (clientId + day.weekNumber()) % 4 == 0 ? QStringLiteral("OPEN_POSITIONS") : QStringLiteral("FULL");
        // The result settled and the adjustment cancel each other: an amount of 500 is stored as a
        // settled result of -500 and an adjustment of 500.
        const double amount = entry.value(QStringLiteral("amount")).toDouble();
        record.floatingPnlSettled = -amount;
        record.adjustmentAmount = amount;
        record.walletBalanceAfter = entry.value(QStringLiteral("balanceAfter")).toDouble();
        record.processedAt = processed;
        record.processedBy = processedBy;
        const QJsonArray trades = engine.closedTrades(clientId, BrokerTime::at(record.weekStart, QTime(0, 0)),
                                                      BrokerTime::at(record.weekEnd, QTime(23, 59, 59, 999)));
        // Walks from the end, as the ledger loop does, to fill the archive oldest first, and skips
        // trades that an earlier settlement holds. This i hides the outer one, whose count is not
        // touched.
        for (qsizetype i = trades.size() - 1; i >= 0; --i) {
            const QJsonObject trade = trades.at(i).toObject();
            if (!isLocked(trade.value(QStringLiteral("id")).toInteger()))
                record.archive.append(SettlementRecord::archiveEntry(trade));
        }
        // Locks this week's trades before the next ledger entry is looked at.
        add(std::move(record));
    }
}

#pragma once

#include <QJsonObject>
#include <QString>

/// One settlement: the client and period it closed, the profit or loss and adjustment it booked, and when it ran.
struct SettlementRecord
{
    qint64 id = 0;
    qint64 clientId = 0;
    QString clientUsername;
    QString weekStart;
    QString weekEnd;
    QString settlementType; ///< "FULL" or "OPEN_POSITIONS"
    double floatingPnlSettled = 0;
    double adjustmentAmount = 0; ///< 0 when missing
    double walletBalanceAfter = 0;
    QString status;
    QString processedAt;
    QString processedBy;
    QJsonObject raw; ///< as received: the CSV files write values as they came

    static SettlementRecord fromJson(const QJsonObject &o);

    /// "SET-{id}".
    QString reference() const;
    bool completed() const { return status == QLatin1String("COMPLETED"); }
    /// "POSS ONLY" for OPEN_POSITIONS, else "FULL RESET".
    QString periodKind() const;
    /// "Receivable" above 0, "Payable" below 0, `zeroText` at 0 ("—" in the list, "N/A" in the CSV, "Payable" in
    /// the details tile).
    QString adjustmentKind(const QString &zeroText) const;
    /// A member as received, as text ("" when missing or null).
    QString rawText(QLatin1StringView key) const;
};

#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

/// One order of an account.
struct Order
{
    qint64 id = 0;   ///< order number shown and used to modify, cancel and accept
    QString orderId; ///< key in live order messages, as text (number or text on the wire)
    QString symbol;
    qint64 instrumentToken = 0; ///< `instrumentToken`, else `token`
    QString side;               ///< "BUY" or "SELL"
    QString type;               ///< "MARKET", "LIMIT", "SL", "SL_M"
    QString productType;        ///< "NRML" or "MIS"
    double quantity = 0.0;
    double lotSize = 1.0;
    double price = 0.0;
    std::optional<double> triggerPrice;
    std::optional<double> stopLoss;
    std::optional<double> takeProfitPrice;
    QString status;
    QString rejectionReason;
    QString createdAt; ///< as received: YYYY-MM-DDTHH:MM:SS[.fraction]
    QJsonObject raw;   ///< the record as received

    static Order fromJson(const QJsonObject &o);

    /// The key live messages are merged on: `orderId`, or the `id` as text when a record lacks it.
    QString mergeKey() const;

    bool isWorking() const { return isWorkingStatus(status); }
    bool isTerminal() const { return isTerminalStatus(status); }

    /// "PENDING", "OPEN", "PLACED", "PARTIALLY_FILLED", "TRIGGER_PENDING", ignoring case.
    static bool isWorkingStatus(QStringView status);
    /// "FILLED", "COMPLETE", "CANCELLED", "REJECTED", ignoring case: the statuses after which the account reloads.
    static bool isTerminalStatus(QStringView status);
    /// The status in capitals as views show it, with "SUCCESS" read as "FILLED" and "CANCELED" as "CANCELLED".
    static QString displayStatus(QStringView status);
};

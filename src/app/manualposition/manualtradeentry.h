#pragma once

#include "net/rest/orderedjsonobject.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

/// One manual trade as POST /manual-trade/execute takes it: the booked client, instrument, side, size, price,
/// product and the moment of the trade.
struct ManualTradeEntry
{
    QString clientId; ///< clean account id (sent as a number when it is one)
    QString symbol;   ///< `tradingsymbol`
    QString exchange;
    QString side = QStringLiteral("BUY");
    double amount = 0; ///< lots or units, as entered
    bool isLot = true;
    double price = 0;
    QString comment;
    QString productType = QStringLiteral("NRML");
    QDateTime transactionTime; ///< invalid when the field was cleared

    /// The request members in the order the backend documents them; `transactionDate` is the UTC instant with
    /// milliseconds and "Z", or null.
    OrderedJsonObject body() const;
    /// The body as sent: compact JSON, members in that order.
    QByteArray toJsonBytes() const { return body().toJson(); }
    QJsonObject toJson() const { return body().toObject(); }
};

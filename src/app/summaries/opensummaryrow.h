#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// One open position of one client as the open summary lists it (GET /summary/open), in the summary's own shape.
struct OpenSummaryRow
{
    qint64 clientId = 0;
    QString clientUsername;
    QString symbol;
    qint64 instrumentToken = 0;
    QString side; ///< "LONG" or "SHORT"
    double averagePrice = 0.0;
    std::optional<double> currentPrice; ///< the server's last price
    std::optional<double> absQuantity;
    std::optional<double> netQuantity; ///< used when absQuantity is absent
    QString productType;
    QString openedAt; ///< ISO date-time text as received

    static OpenSummaryRow fromJson(const QJsonObject &o);

    bool isLong() const { return side == QLatin1String("LONG"); }
    /// `currentPrice` when present, else `averagePrice`.
    double referencePrice() const { return currentPrice.value_or(averagePrice); }
    /// `absQuantity` when present, else the absolute `netQuantity` (0 when absent).
    double quantity() const;
};

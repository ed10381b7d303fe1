#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

/// One script of the broker's script table: a trading symbol on an exchange with its lot size and order limits.
struct Symbol
{
    qint64 id = 0;              ///< 0 for a script not yet stored
    qint64 instrumentToken = 0; ///< 0 when unknown
    QString tradingsymbol;
    QString name;
    QString exchange;
    QString segment;
    QString expiry; ///< as received
    // Limits; nullopt when the record lacks them or holds no number (the script grid shows "—").
    std::optional<double> lotSize;
    std::optional<double> minLot;
    std::optional<double> maxLot;
    std::optional<double> minQty;
    std::optional<double> maxQty;
    bool active = true;
    QJsonObject raw; ///< the record as received; toJson() writes the fields above over it

    static Symbol fromJson(const QJsonObject &o);
    /// The whole record: the received members with the fields above written over them. Missing limits keep
    /// whatever the record held (absent stays absent).
    QJsonObject toJson() const;

    /// The symbol display name of `tradingsymbol` and `name`.
    QString displayName() const;

    /// Setting the lot size or the most lots also sets maxQty to lotSize x maxLot (a missing one counting as 0).
    void setLotSize(double v);
    void setMaxLot(double v);

    /// The exchange list of GET /market/exchanges: exchange codes in the backend's order. Texts are taken as they
    /// are (trimmed, empty ones dropped); objects are read through their `code`, `exchange` or `name`.
    static QStringList exchangeListFromJson(const QJsonValue &v);
};

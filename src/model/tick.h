#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

/// One quote of an instrument (GET /market/ticks items and quote messages). Prices in rupees; 0 when absent.
struct Tick
{
    qint64 token = 0; ///< instrument token; 0 when the message has none (such quotes are ignored)
    QString symbol;
    double ltp = 0.0;
    double bid = 0.0;
    double ask = 0.0;
    double open = 0.0;
    double close = 0.0; ///< previous day's close
    double high = 0.0;
    double low = 0.0;
    std::optional<double> change; ///< percentage change, when the feed gives it
    QJsonValue timestamp;         ///< as received; read with time()
    QString expiry;

    static Tick fromJson(const QJsonObject &o);

    /// Writes over this quote only the members that `o` carries. With `keepPositiveBidAsk`, a bid or ask of exactly 0
    /// keeps a stored value above 0 (the quote board's rule for feeds that momentarily lose one side).
    void mergeJson(const QJsonObject &o, bool keepPositiveBidAsk = false);

    /// The quote's time in local time (text, epoch number or list of numbers); invalid when absent or unreadable.
    QDateTime time() const;

    bool hasToken() const { return token != 0; }
};

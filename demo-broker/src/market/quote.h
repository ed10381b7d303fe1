#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

/// The latest market picture of one instrument.
struct Quote
{
    qint64 token = 0;
    QString symbol;
    QString exchange;
    QString expiry; // YYYY-MM-DD or empty
    double ltp = 0;
    double bid = 0;
    double ask = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0; // previous day's close
    qint64 volume = 0;
    qint64 lastQuantity = 0;
    QDateTime timestamp; // UTC

    double netChange() const { return close > 0 ? ltp - close : 0; }
    double changePercent() const { return close > 0 ? (ltp - close) / close * 100.0 : 0; }

    /// The Tick record: token, instrumentToken, symbol, exchange, ltp, bid, ask, open, high, low, close,
    /// change (percent against the previous close), changePercent (same), netChange (rupees), volume,
    /// lastQuantity, timestamp (ISO 8601 UTC with milliseconds and "Z"), expiry.
    QJsonObject toJson() const;
    /// The same record serialised compactly, ready to publish on /topic/ticks.
    QByteArray toTickBody() const;
};

#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

struct Tick;

/// One open position of an account.
struct Position
{
    qint64 id = 0; ///< 0 when the record has none
    QString symbol;
    qint64 instrumentToken = 0; ///< 0 when the record has none
    QString exchange = QStringLiteral("NSE");
    QString productType = QStringLiteral("NRML"); ///< `productType`, else `product`
    double netQuantity = 0.0;                     ///< signed: above 0 long, below 0 short
    double quantity = 0.0;
    bool hasNetQuantity = false; ///< the record carried `netQuantity`
    bool hasQuantity = false;    ///< the record carried `quantity`
    double averagePrice = 0.0;
    double ltp = 0.0; ///< `ltp`, else `lastPrice` when `ltp` is absent or 0
    double pnl = 0.0;
    std::optional<double> floatingPnl; ///< the server's own figure, when sent
    QString status;
    QJsonObject raw; ///< the record as received (after merges: the merged members)

    static Position fromJson(const QJsonObject &o);

    /// The stored position with every member of a live message written over it, read again.
    static Position merged(const Position &stored, const QJsonObject &message);

    /// The quantity that is valued: `netQuantity`, or `quantity` when that is 0, or 0.
    double effectiveQuantity() const { return netQuantity != 0.0 ? netQuantity : quantity; }
    bool isLong() const { return effectiveQuantity() > 0.0; }
    /// The quantity of a live message: `netQuantity` when present, else `quantity` when present, else 0.
    double messageQuantity() const;
    /// True when a live message removes the position (quantity 0 or status "CLOSED").
    bool closesPosition() const;

    /// Profit and loss at a quote: exit at the bid (long) or the ask (short) when above 0, else at the last price,
    /// which is the quote's `ltp`, or this position's `ltp` without a quote.
    double pnlAt(const Tick *quote) const;
    /// The same with explicit prices (0 for a side the feed lacks).
    double pnlAt(double bid, double ask, double last) const;
    /// The last price the position is valued at: the quote's `ltp`, or its own without a quote.
    double lastPrice(const Tick *quote) const;
};

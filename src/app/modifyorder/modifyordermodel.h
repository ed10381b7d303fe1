#pragma once

#include "model/order.h"
#include "model/tick.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class AuthStore;
class RestClient;
class TradingStore;
struct RestResult;

/// The modify window without widgets: the new type, quantity (in lots or units) and price of a working order,
/// the order's live quote, and the PUT that changes it.
class ModifyOrderModel : public QObject
{
    Q_OBJECT
public:
    /// Which endpoint changes the order: PUT /trader/orders/{id} for a client, PUT /orders/{id} for staff.
    enum class Endpoint { Client, Staff };
    enum class QuantityMode { Lot, Qty };

    static constexpr double kPriceStep = 0.05;

    ModifyOrderModel(RestClient &rest, TradingStore &store, const Order &order, Endpoint endpoint,
                     QObject *parent = nullptr);

    /// Client for a user whose role is "ROLE_CLIENT", Staff for everyone else.
    static Endpoint endpointFor(const AuthStore &auth);
    /// "SL" for SL and SL_M orders, "LIMIT" for LIMIT, "MARKET" otherwise.
    static QString startType(const QString &orderType);

    static QString failedText() { return QStringLiteral("Modify failed"); }

    const Order &order() const { return m_order; }
    /// "Modify Order #{id} — {display name}".
    QString title() const;
    /// "{symbol} · {side} · {productType} · {type}".
    QString subtitle() const;
    bool isBuy() const { return m_order.side.compare(QLatin1String("SELL"), Qt::CaseInsensitive) != 0; }

    QString type() const { return m_type; }
    void setType(const QString &type);

    double lotSize() const { return m_lotSize; }
    QuantityMode mode() const { return m_mode; }
    void setMode(QuantityMode mode);
    qint64 lots() const { return m_lots; }
    qint64 units() const { return m_units; }
    /// The value of the current mode (lots or units).
    qint64 modeValue() const { return m_mode == QuantityMode::Lot ? m_lots : m_units; }
    /// Minus and plus: the current mode's value changes by `delta`, never below 1.
    void stepQuantity(int delta);
    /// A typed value of the current mode, read as a whole number, never below 1.
    void setModeText(const QString &text);
    /// Units sent: lots x lot size in LOT mode, units in QTY mode.
    double quantity() const;
    /// "{units} UNITS (LOT: {lot size})".
    QString quantityHint() const;

    QString priceText() const { return m_priceText; }
    void setPriceText(const QString &text);
    /// Minus and plus: the price moves by 0.05, rounded to two decimals, never below 0.
    void stepPrice(int direction);
    /// The order's quote: the stored quote of its token, else the first quote for its symbol; nullptr when none.
    const Tick *quote() const;
    /// The last price when a quote with one is known.
    std::optional<double> lastPrice() const;
    void copyLtp();
    void copyBid();
    void copyAsk();
    double bidOrLast() const;
    double askOrLast() const;

    /// The body of the PUT.
    QJsonObject body() const;

    bool busy() const { return m_busy; }
    QString errorText() const { return m_error; }
    /// Sends the change unless one is under way.
    void submit();

Q_SIGNALS:
    void changed();
    /// The quote strip's figures changed.
    void quoteChanged();
    /// The server took the change; the window closes.
    void succeeded();
    /// A failure was shown (the error box shakes).
    void failed(const QString &error);

private:
    void finish(const RestResult &result);
    static QString priceToText(double v);

    RestClient &m_rest;
    TradingStore &m_store;
    Order m_order;
    Endpoint m_endpoint;
    QString m_type;
    double m_lotSize = 1.0;
    QuantityMode m_mode = QuantityMode::Lot;
    qint64 m_lots = 1;
    qint64 m_units = 1;
    QString m_priceText;
    bool m_busy = false;
    QString m_error;
};

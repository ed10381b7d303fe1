#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

/// The colour family of an activity type's badge; the view turns it into a colour.
enum class ActivityHue {
    Placed,          ///< green face, blue text
    Filled,          ///< green
    Rejected,        ///< rose
    Cancelled,       ///< amber
    Closed,          ///< violet
    DepositPending,  ///< light teal
    Deposit,         ///< teal
    WithdrawPending, ///< light indigo
    Withdraw,        ///< indigo
    WithdrawRefused, ///< deep rose
    Liquidation,     ///< red
    Other            ///< grey, for types this terminal does not know
};

/// One trading or wallet event of the broker's activity stream, with the local time this terminal received it.
struct LiveActivityEvent
{
    QString type;
    QString timestamp; ///< as the server wrote it
    QString clientId;  ///< as text (numbers without a fraction); empty when absent
    QString clientName;
    std::optional<QString> actorName; ///< absent (or empty) when the broker itself acted
    QString symbol;
    QString side;
    std::optional<double> quantity;
    std::optional<double> price;
    std::optional<double> amount;
    QString description;
    QDateTime receivedAt;
    quint64 serial = 0; ///< the order of receipt in this terminal, the row's identity

    static LiveActivityEvent fromJson(const QJsonObject &o, const QDateTime &receivedAt);

    /// ORDER_PLACED, ORDER_FILLED, ORDER_REJECTED, ORDER_CANCELLED, POSITION_CLOSED, LIQUIDATION.
    static bool isTradeType(const QString &type);
    /// DEPOSIT_REQUESTED, DEPOSIT_APPROVED, WITHDRAWAL_REQUESTED, WITHDRAWAL_APPROVED, WITHDRAWAL_REJECTED.
    static bool isWalletType(const QString &type);
    bool isTrade() const { return isTradeType(type); }
    bool isWallet() const { return isWalletType(type); }

    /// The badge text of a type ("FILLED", "⚠ LIQ"); an unknown type shows itself.
    static QString badgeLabel(const QString &type);
    static ActivityHue badgeHue(const QString &type);

    /// "14:05:09" from the server's timestamp, or "—".
    QString timeText() const;
    /// A trade: the quantity and "@ ₹price" (a price above 0), else the description; a wallet event: the amount
    /// above 0, else the description. "—" when that is empty.
    QString actionDetails() const;
    /// "System" without an actor, "Client" when the account acted itself, else the actor's name.
    QString createdBy() const;
};

#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// A client's trading account as the backend lists it.
struct Client
{
    qint64 id = 0;
    std::optional<qint64> userId; ///< the client's login user id, where the backend gives it
    QString username;
    QString email;                         ///< null QString when the backend sent null or nothing
    QString mobile;                        ///< null QString when the backend sent null or nothing
    std::optional<qint64> parentId;        ///< the owning dealer
    std::optional<qint64> tradingPolicyId; ///< `tradingPolicy.id`, else `tradingPolicyId`
    bool withdrawalAllowed = true;
    bool depositAllowed = true;
    bool tradingFrozen = false;
    bool ignoreLiquidation = false;
    bool multiSession = false;
    bool enabled = true;
    double walletBalance = 0.0;
    double creditBalance = 0.0;
    QJsonObject raw; ///< the record as received

    static Client fromJson(const QJsonObject &o);

    /// "{id}: {USERNAME}", the navigator's label.
    QString navigatorLabel() const;
    /// "#" and the id, as tables show it.
    QString hashId() const;
    /// "Active" or "Disabled".
    QString statusText() const;
    /// True when `idText` names this client by `id` or `userId` (compared as text).
    bool matchesId(const QString &idText) const;
};

#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// One pending deposit or withdrawal request as the approval queues read it.
struct WalletTransaction
{
    qint64 id = 0;
    std::optional<qint64> clientId;
    QString clientUsername;
    QString nestedClientUsername; // `client.username`
    QString nestedUserUsername;   // `user.username`
    double amount = 0;
    QString withdrawalMethod;
    QString withdrawalDetails;
    QString referenceId;
    QString description;
    QString status;
    QString adminComment;
    QString createdAt; // as received

    static WalletTransaction fromJson(const QJsonObject &json);

    /// The first present of `clientUsername`, `client.username` and `user.username`, else "#{id}".
    QString requester() const;
};

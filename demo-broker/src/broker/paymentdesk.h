#pragma once

#include "accounts/accountrecords.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

/// The broker's receiving accounts (payment gateways) and the clients' deposit and withdrawal requests.
class PaymentDesk
{
public:
    /// Loads `paymentGateways` and `walletRequests` of the seed.
    void load(const QJsonObject &seed, QStringList *problems);

    const QList<QJsonObject> &gateways() const { return m_gateways; }
    /// Gateways offered to clients for deposits.
    QJsonArray activeGateways() const;
    /// The staff's upkeep of the gateways: the stored record, or null when unknown.
    const QJsonObject *gateway(qint64 id) const;
    /// Stores a new gateway under the next unused id and returns it.
    const QJsonObject &addGateway(QJsonObject gateway);
    /// Replaces a stored gateway (its id stays); false when unknown.
    bool replaceGateway(qint64 id, QJsonObject gateway);
    bool removeGateway(qint64 id);

    WalletRequest &addRequest(WalletRequest request);
    const QList<WalletRequest> &requests() const { return m_requests; }
    /// The request `id`, or null.
    WalletRequest *request(qint64 id);
    QList<WalletRequest> requestsOf(qint64 clientId) const;
    /// Sum of the client's withdrawal requests still waiting for a decision.
    double pendingWithdrawals(qint64 clientId) const;
    int pendingCount(qint64 clientId, const QString &type) const;

    /// The /topic/live-activity event of a client's own request (DEPOSIT_REQUESTED or WITHDRAWAL_REQUESTED).
    static QJsonObject activityOf(const QString &type, const ClientAccount &client, const WalletRequest &request);

private:
    QList<QJsonObject> m_gateways;
    qint64 m_nextGatewayId = 1;
    QList<WalletRequest> m_requests;
    qint64 m_nextRequestId = 1;
};

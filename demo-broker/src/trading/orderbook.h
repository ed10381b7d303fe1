#pragma once

#include "trading/tradingrecords.h"

#include <QHash>
#include <QList>
#include <QMap>

#include <optional>

/// Every order of one broker, with the client request ids already seen.
class OrderBook
{
public:
    /// Stores a new order under a fresh id (and its clientRequestId, when it has one); returns the id.
    qint64 add(EngineOrder order);
    EngineOrder *find(qint64 orderId);
    const EngineOrder *find(qint64 orderId) const;
    /// The order an earlier request with this id of this client created.
    const EngineOrder *byRequestId(qint64 clientId, const QString &clientRequestId) const;

    /// Working orders (OPEN, PENDING, TRIGGER_PENDING) in the order they were placed; of one client or all.
    /// Soft-deleted orders are left out here and in list().
    QList<qint64> working(std::optional<qint64> clientId = std::nullopt) const;
    /// Orders created in [from, to] (invalid ends are open), newest first.
    QList<EngineOrder> list(std::optional<qint64> clientId, const QDateTime &from, const QDateTime &to) const;
    void removeClient(qint64 clientId);

private:
    QMap<qint64, EngineOrder> m_orders;
    QHash<QString, qint64> m_requests; // "clientId/clientRequestId" -> order id
    qint64 m_nextId = 100001;
};

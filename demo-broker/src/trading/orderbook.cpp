/*
 * Keeps orders in a map sorted by id, beside an index from client and request id to order id.
 * Because ids only grow, walking the map visits orders in the order they were placed. Lookups
 * return pointers into the map, so a write through one changes the book directly.
 */
#include "trading/orderbook.h"

#include <algorithm>

namespace {
// Request ids are looked up per client, so the client id leads the key. Being a number, it cannot
// run into the rest: client 7 with "a/b" gives "7/a/b".
QString requestKey(qint64 clientId, const QString &requestId)
{
    return QString::number(clientId) + QLatin1Char('/') + requestId;
}
} // namespace

qint64 OrderBook::add(EngineOrder order)
{
    order.id = m_nextId++;
    if (!order.clientRequestId.isEmpty())
        m_requests.insert(requestKey(order.clientId, order.clientRequestId), order.id);
    m_orders.insert(order.id, order);
    return order.id;
}

EngineOrder *OrderBook::find(qint64 orderId)
{
    const auto it = m_orders.find(orderId);
    return it == m_orders.end() ? nullptr : &*it;
}

const EngineOrder *OrderBook::find(qint64 orderId) const
{
    const auto it = m_orders.constFind(orderId);
    return it == m_orders.constEnd() ? nullptr : &*it;
}

const EngineOrder *OrderBook::byRequestId(qint64 clientId, const QString &clientRequestId) const
{
    if (clientRequestId.isEmpty())
        return nullptr;
    const auto it = m_requests.constFind(requestKey(clientId, clientRequestId));
    return it == m_requests.constEnd() ? nullptr : find(*it);
}

QList<qint64> OrderBook::working(std::optional<qint64> clientId) const
{
    QList<qint64> ids;
    for (const EngineOrder &o : m_orders) {
        if (o.isWorking() && !o.deleted && (!clientId || o.clientId == *clientId))
            ids.append(o.id);
    }
    return ids;
}

QList<EngineOrder> OrderBook::list(std::optional<qint64> clientId, const QDateTime &from, const QDateTime &to) const
{
    QList<EngineOrder> result;
    for (const EngineOrder &o : m_orders) {
        if (o.deleted || (clientId && o.clientId != *clientId))
            continue;
        if ((from.isValid() && o.createdAt < from) || (to.isValid() && o.createdAt > to))
            continue;
        result.append(o);
    }
    // Orders created in the same instant fall back to the id, so 100005 comes before 100004.
    std::stable_sort(result.begin(), result.end(), [](const EngineOrder &a, const EngineOrder &b) {
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.id > b.id;
    });
    return result;
}

void OrderBook::removeClient(qint64 clientId)
{
    m_orders.removeIf([clientId](const auto &it) { return it.value().clientId == clientId; });
    // Must run after the orders are gone: an index entry is dropped because its order id no longer
    // exists.
    m_requests.removeIf([this](const auto &it) { return !m_orders.contains(it.value()); });
}

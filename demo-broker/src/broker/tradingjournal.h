#pragma once

#include <QJsonObject>
#include <QString>

class BrokerContext;
struct RequestContext;

/// The audit entries of trading (module TRADING for orders, RISK for liquidations): who placed, changed or
/// cancelled which order of which client.
namespace TradingJournal {

/// ORDER_PLACED, ORDER_REJECTED, ORDER_MODIFIED, ORDER_CANCELLED, ORDER_ACCEPTED, POSITION_CLOSED or MANUAL_TRADE by
/// the request's user; `order` is the order record the engine answered.
void order(BrokerContext &ctx, const RequestContext &request, const QString &action, const QJsonObject &order);
/// ORDER_PLACED, or ORDER_REJECTED when the engine refused the order.
void placed(BrokerContext &ctx, const RequestContext &request, const QJsonObject &order);
/// LIQUIDATION by the broker, from the engine's live activity event; other events are not journaled.
void activity(BrokerContext &ctx, const QJsonObject &event);

} // namespace TradingJournal

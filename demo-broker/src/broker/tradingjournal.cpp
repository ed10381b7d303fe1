/*
 * Writes the audit entries for orders and liquidations. Order events run through order, which
 * takes the actor from the request and puts the order into one line of text; placed only picks the
 * action from the order's status and then calls it. Liquidations arrive as activity events and are
 * recorded with the system as the actor. Nothing is stored here, as the entries go straight to
 * ctx.audit.
 */
#include "broker/tradingjournal.h"

#include "broker/brokercontext.h"
#include "http/restrouter.h"

namespace {

QString number(const QJsonValue &value)
{
    // Up to twelve significant digits without trailing zeros, so 24150.0 reads 24150. A missing or
    // non-numeric value reads 0.
    return QString::number(value.toDouble(), 'g', 12);
}

/// "BUY 50 NIFTY25DECFUT LIMIT @ 24150 (OPEN)".
QString orderText(const QJsonObject &order)
{
    // The three texts are filled in by one arg call, so a percent sign followed by a digit inside
    // a symbol is not taken for a placeholder.
    QString text =
        QStringLiteral("%1 %2 %3")
            .arg(order.value(QStringLiteral("side")).toString(), number(order.value(QStringLiteral("quantity"))),
                 order.value(QStringLiteral("symbol")).toString());
    // orderType wins when it is a string, and type is the fallback. With neither, the part is
    // dropped from the text.
    const QString type =
        order.value(QStringLiteral("orderType")).toString(order.value(QStringLiteral("type")).toString());
    if (!type.isEmpty())
        text += QLatin1Char(' ') + type;
    // An order with no price, or a price of 0, gets no "@" part.
    if (order.value(QStringLiteral("price")).toDouble() > 0)
        text += QStringLiteral(" @ ") + number(order.value(QStringLiteral("price")));
    const QString status = order.value(QStringLiteral("status")).toString();
    if (!status.isEmpty())
        text += QStringLiteral(" (%1)").arg(status);
    return text;
}

} // namespace

namespace TradingJournal {

void order(BrokerContext &ctx, const RequestContext &request, const QString &action, const QJsonObject &order)
{
    AuditLog::Entry entry = BrokerContext::auditEntry(request, action, QStringLiteral("TRADING"));
    // Without a numeric clientId the entry keeps the client that auditEntry gave it.
    if (order.value(QStringLiteral("clientId")).isDouble())
        entry.clientId = order.value(QStringLiteral("clientId")).toInteger();
    entry.entity(QStringLiteral("order"), order.value(QStringLiteral("id")).toInteger());
    entry.changes = {orderText(order)};
    // A rejection reason is added whatever the action is, as a second line after the order text.
    const QString reason = order.value(QStringLiteral("rejectionReason")).toString();
    if (!reason.isEmpty())
        entry.changes.append(QStringLiteral("rejected: %1").arg(reason));
    ctx.audit.add(entry);
}

void placed(BrokerContext &ctx, const RequestContext &request, const QJsonObject &placedOrder)
{
    const bool rejected = placedOrder.value(QStringLiteral("status")).toString() == QLatin1String("REJECTED");
    order(ctx, request, rejected ? QStringLiteral("ORDER_REJECTED") : QStringLiteral("ORDER_PLACED"), placedOrder);
}

void activity(BrokerContext &ctx, const QJsonObject &event)
{
    if (event.value(QStringLiteral("type")).toString() != QLatin1String("LIQUIDATION"))
        return;
    AuditLog::Entry entry = AuditLog::Entry::bySystem(QStringLiteral("LIQUIDATION"), QStringLiteral("RISK"));
    entry.aboutClient(event.value(QStringLiteral("clientId")).toInteger());
    entry.changes = {event.value(QStringLiteral("description")).toString()};
    ctx.audit.add(entry);
}

} // namespace TradingJournal

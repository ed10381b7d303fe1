/*
 * Answers two staff queries over trading data, one for open positions and one for closed trades,
 * to callers with the TRADING_READ right. Each handler asks the engine for rows across clients and
 * then drops the rows whose client the caller may not see, so the reach filter lives here. Open
 * positions are rebuilt by openRow into a summary shape, while closed trades pass through as the
 * engine gives them. The handlers hold a reference to the context, which must therefore outlive
 * the router.
 */
#include "broker/endpoints/summaryendpoints.h"

#include "broker/brokercontext.h"
#include "common/brokertime.h"
#include "http/restrouter.h"
#include "trading/tradingengine.h"

#include <QRegularExpression>

#include <cmath>

namespace {

const QStringList kTradingRead{QStringLiteral("TRADING_READ")};

/// A `from` / `to` query parameter: a calendar day YYYY-MM-DD; invalid when absent (an open end), 400 when malformed.
QDate dayQuery(const RequestContext &request, const QString &name)
{
    const QString text = request.request.queryValue(name).trimmed();
    if (text.isEmpty())
        return {};
    // The pattern fixes the shape and the parse checks the calendar: 2026-2-3 fails the pattern,
    // 2026-02-30 matches it but gives no valid day, and both end in the 400 below. The expression
    // is static so that it is built once.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate day = pattern.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!day.isValid())
        throw ApiError{400, QStringLiteral("Query parameter '%1' must be a date like 2026-12-16").arg(name)};
    return day;
}

/// An open position in the summary's shape: LONG or SHORT by the sign of the open quantity, the last price when
/// the market has one.
QJsonObject openRow(const QJsonObject &position)
{
    // The sign carries the side: a net quantity of -50 gives SHORT, absQuantity 50 and netQuantity
    // -50. A missing value reads as 0 and would show as LONG.
    const double net = position.value(QStringLiteral("netQuantity")).toDouble();
    const double last = position.value(QStringLiteral("ltp")).toDouble();
    QJsonObject row{
        {QStringLiteral("positionId"), position.value(QStringLiteral("id"))},
        {QStringLiteral("clientId"), position.value(QStringLiteral("clientId"))},
        {QStringLiteral("clientUsername"), position.value(QStringLiteral("clientUsername"))},
        {QStringLiteral("symbol"), position.value(QStringLiteral("symbol"))},
        {QStringLiteral("exchange"), position.value(QStringLiteral("exchange"))},
        {QStringLiteral("instrumentToken"), position.value(QStringLiteral("instrumentToken"))},
        {QStringLiteral("side"), net >= 0 ? QStringLiteral("LONG") : QStringLiteral("SHORT")},
        {QStringLiteral("averagePrice"), position.value(QStringLiteral("averagePrice"))},
        {QStringLiteral("absQuantity"), std::abs(net)},
        {QStringLiteral("netQuantity"), net},
        {QStringLiteral("productType"), position.value(QStringLiteral("productType"))},
        {QStringLiteral("openedAt"), position.value(QStringLiteral("openedAt"))},
    };
    // A missing price reads as 0, so the key is left out rather than sent as a price of zero;
    // readers of the row must cope with its absence.
    if (last > 0)
        row.insert(QStringLiteral("currentPrice"), last);
    return row;
}

} // namespace

namespace SummaryEndpoints {

void install(RestRouter &router, BrokerContext &ctx)
{
    router.add(QStringLiteral("GET"), QStringLiteral("/summary/open"), RouteAccess::staff(kTradingRead),
               [&ctx](RequestContext &request) {
                   QJsonArray rows;
                   for (const QJsonValue &v : ctx.engine->allOpenPositions()) {
                       const QJsonObject position = v.toObject();
                       const qint64 clientId = position.value(QStringLiteral("clientId")).toInteger();
                       if (ctx.accounts.canSeeClient(request.user(), clientId))
                           rows.append(openRow(position));
                   }
                   return HttpResult::ok(rows);
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/summary/closed"), RouteAccess::staff(kTradingRead),
               [&ctx](RequestContext &request) {
                   const QDate from = dayQuery(request, QStringLiteral("from"));
                   const QDate to = dayQuery(request, QStringLiteral("to"));
                   // Equal days are allowed and mean that single day. The check needs both ends,
                   // since an open end cannot conflict with the other.
                   if (from.isValid() && to.isValid() && from > to)
                       throw ApiError{400, QStringLiteral("'from' must not be after 'to'")};
                   const QDateTime start = from.isValid() ? BrokerTime::at(from, QTime(0, 0)) : QDateTime();
                   // The last millisecond of the day makes the end day count in full: from and to
                   // both 2026-12-16 span 00:00:00.000 to 23:59:59.999. An open end stays an
                   // invalid QDateTime.
                   const QDateTime end = to.isValid() ? BrokerTime::at(to, QTime(23, 59, 59, 999)) : QDateTime();
                   QJsonArray rows;
                   // No client is named here, so the reach check in the loop is what keeps other
                   // clients' trades out of the answer.
                   for (const QJsonValue &v : ctx.engine->closedTrades(std::nullopt, start, end)) {
                       const qint64 clientId = v.toObject().value(QStringLiteral("clientId")).toInteger();
                       if (ctx.accounts.canSeeClient(request.user(), clientId))
                           rows.append(v);
                   }
                   return HttpResult::ok(rows);
               });
}

} // namespace SummaryEndpoints

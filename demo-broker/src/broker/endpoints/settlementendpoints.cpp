/*
 * Settles clients' accounts in bulk and serves the stored settlements, with their archived trades,
 * to staff who may see the client. RunRequest::read checks the body, and runBulk then checks the
 * accounts before the engine settles them one by one. For each client, archiveOf collects the
 * trades and periodStart derives the first day from them; the record is then stored and an audit
 * entry written. Both helpers ask ctx.settlements about earlier settlements, so they must run
 * before the new record is added. The reading routes filter by the caller's view of the clients.
 */
#include "broker/endpoints/settlementendpoints.h"

#include "broker/brokercontext.h"
#include "common/brokertime.h"
#include "http/restrouter.h"
#include "trading/tradingengine.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Readers may use the three GET routes; starting a run asks for SETTLEMENT_MANAGE.
const QStringList kReaders{QStringLiteral("SETTLEMENT_READ")};
const QStringList kRunners{QStringLiteral("SETTLEMENT_MANAGE")};

// Limits the list as sent, before repeated ids drop out.
constexpr int kMaxClients = 5000;
constexpr int kMaxNotesLength = 1000;

/// A `from` / `to` query parameter: a calendar day YYYY-MM-DD; invalid when absent, 400 when malformed.
QDate dayQuery(const RequestContext &request, const QString &name)
{
    // A parameter holding only blanks counts as absent.
    const QString text = request.request.queryValue(name).trimmed();
    if (text.isEmpty())
        return {};
    // The pattern fixes the shape, with two-digit months and days, and QDate then checks the
    // calendar: 2026-2-3 fails the first test, 2026-02-30 the second.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate day = pattern.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (!day.isValid())
        throw ApiError{400, QStringLiteral("Query parameter '%1' must be a date like 2026-12-16").arg(name)};
    return day;
}

// Joins the caller's own view with the route's filter: a client must pass canSeeClient before
// wanted is even asked, so a route can narrow the list but not widen it. Both days are parsed
// first, so a malformed one ends the request before the settlements are read. An absent day goes
// to list as an invalid date.
QJsonArray listed(const BrokerContext &ctx, const RequestContext &request, const std::function<bool(qint64)> &wanted)
{
    const QDate from = dayQuery(request, QStringLiteral("from"));
    const QDate to = dayQuery(request, QStringLiteral("to"));
    const Principal &user = request.user();
    QJsonArray rows;
    for (const SettlementRecord *record : ctx.settlements.list(
             [&](qint64 clientId) { return ctx.accounts.canSeeClient(user, clientId) && wanted(clientId); }, from, to))
        rows.append(record->toJson());
    return rows;
}

/// The run body of the settlement dialog, checked completely before anything is settled.
struct RunRequest
{
    QList<qint64> clientIds; // each once, in the order sent
    QString settlementType;
    QDateTime from; // invalid: from the client's last settlement (or its beginning)
    QDateTime to;   // invalid: until now
    QString notes;

    // Relies on JsonBody::fail not returning: the lines after a failed check use the value as if
    // it were good.
    static RunRequest read(const QJsonObject &body)
    {
        RunRequest run;
        run.clientIds = ids(body.value(QStringLiteral("clientIds")));
        const QJsonValue type = body.value(QStringLiteral("settlementType"));
        // Blanks and case are evened out before the comparison, so " full " is taken as FULL;
        // runBulk later compares this cleaned text.
        run.settlementType = type.toString().trimmed().toUpper();
        if (!type.isString() ||
            (run.settlementType != QLatin1String("FULL") && run.settlementType != QLatin1String("OPEN_POSITIONS")))
            JsonBody::fail(QStringLiteral("settlementType"), QStringLiteral("must be FULL or OPEN_POSITIONS"));
        // With fromBeginning true, fromDate is not read at all, so even a malformed one passes
        // unnoticed and from stays invalid. The pair tilNow and toDate works the same way.
        if (!tick(body, QStringLiteral("fromBeginning")))
            run.from = moment(body, QStringLiteral("fromDate"));
        if (!tick(body, QStringLiteral("tilNow")))
            run.to = moment(body, QStringLiteral("toDate"));
        // An open end is compared as the present moment, so a start in the future is refused then
        // too. A start equal to the end is allowed.
        const QDateTime end = run.to.isValid() ? run.to : QDateTime::currentDateTimeUtc();
        if (run.from.isValid() && run.from > end)
            JsonBody::fail(QStringLiteral("fromDate"), QStringLiteral("lies after the end of the period"));
        const QJsonValue notes = body.value(QStringLiteral("notes"));
        // Notes are optional: absent or null becomes an empty text, while a number or a list is
        // refused instead of silently turning into one.
        if (!notes.isUndefined() && !notes.isNull() && !notes.isString())
            JsonBody::fail(QStringLiteral("notes"), QStringLiteral("must be a text"));
        run.notes = notes.toString().trimmed();
        // Measured after trimming, so outer blanks do not count towards the limit.
        if (run.notes.size() > kMaxNotesLength)
            JsonBody::fail(QStringLiteral("notes"),
                           QStringLiteral("is longer than %1 characters").arg(kMaxNotesLength));
        return run;
    }

private:
    static QList<qint64> ids(const QJsonValue &value)
    {
        const QString key = QStringLiteral("clientIds");
        if (!value.isArray())
            JsonBody::fail(key, QStringLiteral("must be a list of client ids"));
        const QJsonArray list = value.toArray();
        if (list.isEmpty())
            JsonBody::fail(key, QStringLiteral("must name at least one client"));
        if (list.size() > kMaxClients)
            JsonBody::fail(key, QStringLiteral("names more than %1 clients").arg(kMaxClients));
        QList<qint64> ids;
        for (const QJsonValue &item : list) {
            const double n = item.toDouble();
            if (!item.isDouble() || !std::isfinite(n) || n < 1 || n > 9e15 || n != std::floor(n))
                JsonBody::fail(key, QStringLiteral("must hold positive whole numbers only"));
            // A client ticked under two nodes is settled once.
            if (!ids.contains(qint64(n)))
                ids.append(qint64(n));
        }
        return ids;
    }

    // The flag must be present: a missing key is not a bool and fails, as does the text "true".
    static bool tick(const QJsonObject &body, const QString &key)
    {
        const QJsonValue value = body.value(key);
        if (!value.isBool())
            JsonBody::fail(key, QStringLiteral("must be true or false"));
        return value.toBool();
    }

    /// "YYYY-MM-DD HH:MM:SS" in Indian time (a "T" between date and time is taken too).
    static QDateTime moment(const QJsonObject &body, const QString &key)
    {
        // The strict shape is tested before BrokerTime::fromText sees the text; seconds are
        // required, so "2026-12-16 09:15" is refused.
        static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[ T]\\d{2}:\\d{2}:\\d{2}$"));
        const QJsonValue value = body.value(key);
        const QString text = value.toString().trimmed();
        const QDateTime at =
            value.isString() && pattern.match(text).hasMatch() ? BrokerTime::fromText(text) : QDateTime();
        if (!at.isValid())
            JsonBody::fail(key, QStringLiteral("must be a date-time like 2026-12-16 09:15:00"));
        // The same instant in UTC: 09:15:00 in India becomes 03:45:00.
        return at.toUTC();
    }
};

/// The trades of the period not locked by an earlier settlement, oldest first, then the settlement's own closes.
QJsonArray archiveOf(const BrokerContext &ctx, qint64 clientId, const RunRequest &run, const QJsonArray &ownCloses)
{
    QJsonArray archive;
    const QJsonArray period = ctx.engine->closedTrades(clientId, run.from, run.to);
    // The engine has already settled when this runs, so the period's trades may include the
    // settlement's own closes. Their ids are collected to keep them from being archived twice.
    QSet<qint64> own;
    for (const QJsonValue &trade : ownCloses)
        own.insert(trade.toObject().value(QStringLiteral("id")).toInteger());
    // Walks backwards because closedTrades lists the newest first. With period ids 9, 8, 5, own
    // close 9 and 5 locked, the archive becomes 8, then 9 from the loop below. The signed index
    // lets an empty list skip the loop.
    for (qsizetype i = period.size() - 1; i >= 0; --i) {
        const QJsonObject trade = period.at(i).toObject();
        const qint64 id = trade.value(QStringLiteral("id")).toInteger();
        if (!own.contains(id) && !ctx.settlements.isLocked(id))
            archive.append(SettlementRecord::archiveEntry(trade));
    }
    // Added without a look at the period, so these closes are archived even when the run's end
    // lies before now.
    for (const QJsonValue &trade : ownCloses)
        archive.append(SettlementRecord::archiveEntry(trade.toObject()));
    return archive;
}

/// The first day of the settled period: the day asked for, else the day after the client's last settlement,
/// else the day of its oldest archived trade, else today.
QDate periodStart(const BrokerContext &ctx, qint64 clientId, const RunRequest &run, const QJsonArray &archive,
                  const QDate &today)
{
    if (run.from.isValid())
        return BrokerTime::dateOf(run.from);
    // Capped at today: if the last settlement ended on 16 December and today is the 16th, the next
    // day would be the 17th, so the 16th is used.
    if (const QDate last = ctx.settlements.lastWeekEnd(clientId); last.isValid())
        return std::min(last.addDays(1), today);
    // Starting from today covers an empty archive, and a trade whose close time cannot be read is
    // passed over. With closes on 10 and 3 December the result is the 3rd.
    QDate first = today;
    for (const QJsonValue &trade : archive) {
        const QDate day =
            BrokerTime::dateOf(BrokerTime::fromText(trade.toObject().value(QStringLiteral("closeTime")).toString()));
        if (day.isValid() && day < first)
            first = day;
    }
    return first;
}

// Takes the counts of closed and re-opened positions from the outcome and the rest from the stored
// record. Amounts are written with two decimals, and the notes of the run become the entry's
// reason.
AuditLog::Entry auditEntry(const RequestContext &request, const SettlementRecord &record,
                           const SettlementOutcome &outcome)
{
    AuditLog::Entry entry;
    entry.userId = request.user().username;
    entry.action = QStringLiteral("SETTLEMENT_RUN");
    entry.module = QStringLiteral("SETTLEMENT");
    entry.ipAddress = request.request.remoteAddress;
    entry.clientId = record.clientId;
    entry.entityType = QStringLiteral("settlement");
    entry.entityId = record.id;
    entry.changes = {
        QStringLiteral("settlementType: %1").arg(record.settlementType),
        QStringLiteral("period: %1 → %2")
            .arg(record.weekStart.toString(Qt::ISODate), record.weekEnd.toString(Qt::ISODate)),
        QStringLiteral("positions closed: %1, re-opened: %2")
            .arg(outcome.positionsClosed)
            .arg(outcome.positionsReopened),
        QStringLiteral("floatingPnlSettled: %1").arg(QString::number(record.floatingPnlSettled, 'f', 2)),
        QStringLiteral("adjustmentAmount: %1").arg(QString::number(record.adjustmentAmount, 'f', 2)),
        QStringLiteral("walletBalanceAfter: %1").arg(QString::number(record.walletBalanceAfter, 'f', 2)),
        QStringLiteral("trades archived: %1").arg(record.archive.size()),
    };
    entry.reason = record.notes;
    return entry;
}

HttpResult runBulk(BrokerContext &ctx, RequestContext &request)
{
    const RunRequest run = RunRequest::read(request.body().object());
    // Every account is checked before the first one is settled: a run settles all of them or none.
    for (qint64 clientId : run.clientIds) {
        // The return value is dropped, so this call can stop the run only by throwing.
        ctx.reachableClient(request.user(), clientId);
        if (!ctx.engine->hasAccount(clientId))
            throw ApiError{404, QStringLiteral("Client %1 not found").arg(clientId)};
        // A non-empty text is the engine's reason for refusing and goes to the caller as a 409.
        if (const QString problem = ctx.engine->settlementRefusal(clientId); !problem.isEmpty())
            throw ApiError{409, problem};
    }

    // Read once, so all clients of a run get the same day even if midnight passes during the loop.
    const QDate today = BrokerTime::today();
    QJsonArray created;
    for (qint64 clientId : run.clientIds) {
        SettlementRecord record;
        // The id is drawn before the engine runs because the reference is built from it: id 12
        // gives SET-12. The record must keep this id, or the reference would point to another
        // settlement.
        record.id = ctx.settlements.nextId();
        const QString reference = QStringLiteral("SET-%1").arg(record.id);
        const TradingResult<SettlementOutcome> settled = ctx.engine->settle(
            clientId, SettlementTerms{reference, run.settlementType == QLatin1String("OPEN_POSITIONS")});
        if (!settled) // checked above: only a broken engine gets here
            throw ApiError{settled.httpStatus(), settled.message()};
        // Refers into settled, which lives until the end of this pass of the loop.
        const SettlementOutcome &outcome = settled.value();
        record.clientId = clientId;
        // Dereferenced without a null test, which rests on the first loop having accepted this id.
        record.clientUsername = ctx.accounts.clientById(clientId)->username;
        record.settlementType = run.settlementType;
        // Comes before weekStart, since periodStart may need the archive to find the oldest trade.
        record.archive = archiveOf(ctx, clientId, run, outcome.closedTrades);
        record.weekStart = periodStart(ctx, clientId, run, record.archive, today);
        record.weekEnd = run.to.isValid() ? BrokerTime::dateOf(run.to) : today;
        record.floatingPnlSettled = outcome.settledPnl;
        record.adjustmentAmount = outcome.adjustment;
        record.walletBalanceAfter = outcome.walletAfter;
        record.processedAt = QDateTime::currentDateTimeUtc();
        record.processedBy = request.user().username;
        record.notes = run.notes;
        // record is moved from here, so the lines below work with the stored one.
        const SettlementRecord &stored = ctx.settlements.add(std::move(record));
        ctx.audit.add(auditEntry(request, stored, outcome));
        created.append(stored.toJson());
    }
    return HttpResult::ok(created, QStringLiteral("%1 settlement(s) completed").arg(created.size()));
}

} // namespace

namespace SettlementEndpoints {

void install(RestRouter &router, BrokerContext &ctx)
{
    router.add(
        QStringLiteral("GET"), QStringLiteral("/settlements"), RouteAccess::staff(kReaders),
        [&ctx](RequestContext &request) { return HttpResult::ok(listed(ctx, request, [](qint64) { return true; })); });

    router.add(QStringLiteral("GET"), QStringLiteral("/settlements/dealer/{dealerId}"), RouteAccess::staff(kReaders),
               [&ctx](RequestContext &request) {
                   const qint64 dealerId = request.idParam(QStringLiteral("dealerId"));
                   // A dealer outside the caller's view is answered with 404, not with a refusal
                   // that would confirm the id exists.
                   if (!ctx.accounts.canSeeStaff(request.user(), dealerId))
                       throw ApiError{404, QStringLiteral("Dealer %1 not found").arg(dealerId)};
                   const QSet<qint64> below = ctx.accounts.hierarchyOf(dealerId);
                   return HttpResult::ok(listed(ctx, request, [&](qint64 clientId) {
                       // A client belongs to the dealer's list if its direct parent is in the
                       // dealer's hierarchy; an unknown client or one without a parent is left
                       // out. Capturing by reference works because listed calls the filter before
                       // it returns.
                       const ClientAccount *client = ctx.accounts.clientById(clientId);
                       return client && client->parentId && below.contains(*client->parentId);
                   }));
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/admin/trades/archives"), RouteAccess::staff(kReaders),
               [&ctx](RequestContext &request) {
                   const QString text = request.request.queryValue(QStringLiteral("settlementId")).trimmed();
                   // Allows 1 to 16 digits without a leading zero, so toLongLong cannot overflow
                   // and 0 is never looked up.
                   static const QRegularExpression digits(QStringLiteral("^[1-9]\\d{0,15}$"));
                   if (!digits.match(text).hasMatch())
                       throw ApiError{400, QStringLiteral("Query parameter 'settlementId' must be a settlement id")};
                   const qint64 id = text.toLongLong();
                   const SettlementRecord *record = ctx.settlements.find(id);
                   // A settlement of a client the caller may not see gets the same 404 as one that
                   // does not exist.
                   if (!record || !ctx.accounts.canSeeClient(request.user(), record->clientId))
                       throw ApiError{404, QStringLiteral("Settlement %1 not found").arg(id)};
                   return HttpResult::ok(record->archive);
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/settlements/run-bulk"), RouteAccess::staff(kRunners),
               [&ctx](RequestContext &request) { return runBulk(ctx, request); });
}

} // namespace SettlementEndpoints

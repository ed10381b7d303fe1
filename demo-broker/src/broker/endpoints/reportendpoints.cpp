/*
 * Answers five read-only staff reports: sign-ins, money movements, executed orders, deleted
 * history and users. A request first becomes a ReportScope, which checks the filters and
 * afterwards decides for each account and moment whether it belongs in the report. The row
 * function of the path then gathers data from the journal, the engine, the payments or the
 * accounts, keeps what the scope covers and sorts it newest first. No rows are kept between
 * requests, so each answer shows the current state.
 */
#include "broker/endpoints/reportendpoints.h"

#include "broker/brokercontext.h"
#include "common/brokertime.h"
#include "http/restrouter.h"
#include "trading/historycorrection.h"
#include "trading/tradingengine.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QStringList kReaders{QStringLiteral("REPORT_READ")};

/// An account a report may show: a client or a staff user.
struct Account
{
    // Belongs with the id at all times: client 5 and staff user 5 are different accounts.
    bool isClient = false;
    qint64 id = 0;
};

/// The filters of one report request, checked completely before anything is read.
class ReportScope
{
public:
    ReportScope(const BrokerContext &ctx, const RequestContext &request)
        : m_ctx(ctx)
        , m_user(request.user())
    {
        // Uses `m_ctx` and `m_user`, which the initialiser list has already set. A bad dealer or
        // date throws out of the constructor, so a finished scope holds only valid filters.
        readDealer(request);
        m_from = instant(request, QStringLiteral("startDate"));
        m_to = instant(request, QStringLiteral("endDate"));
        const QString name = request.request.queryValue(QStringLiteral("targetUsername")).trimmed();
        // Clients are searched first, so a client wins over a staff user of the same name. An
        // unknown name is no error but gives an empty report; a known one outside the caller's
        // reach also ends empty, through the covers checks. A blank name sets no filter.
        if (!name.isEmpty()) {
            m_target = Account{};
            if (const ClientAccount *c = ctx.accounts.clientByUsername(name))
                m_target = Account{true, c->id};
            else if (const StaffUser *s = ctx.accounts.staffByUsername(name))
                m_target = Account{false, s->id};
            else
                m_unknownTarget = true;
        }
    }

    /// Nothing can match (an unknown username).
    bool empty() const { return m_unknownTarget; }
    const QDateTime &from() const { return m_from; }
    const QDateTime &to() const { return m_to; }

    // The filters narrow each other: the account must be the target if one was named, be visible
    // to the caller, and lie below the dealer if one was given. A staff target therefore excludes
    // all clients.
    bool coversClient(qint64 clientId) const
    {
        if (m_unknownTarget || (m_target && (!m_target->isClient || m_target->id != clientId)))
            return false;
        if (!m_ctx.accounts.canSeeClient(m_user, clientId))
            return false;
        if (!m_dealer)
            return true;
        // The dealer filter looks at the client's direct parent. A client without a parent is
        // never below a dealer.
        const ClientAccount *c = m_ctx.accounts.clientById(clientId);
        return c && c->parentId && m_subtree.contains(*c->parentId);
    }
    bool coversStaff(qint64 staffId) const
    {
        if (m_unknownTarget || (m_target && (m_target->isClient || m_target->id != staffId)))
            return false;
        // The caller's own account is covered even when canSeeStaff() does not include it.
        if (!m_ctx.accounts.canSeeStaff(m_user, staffId) && staffId != m_user.userId)
            return false;
        return !m_dealer || m_subtree.contains(staffId);
    }
    bool covers(const Account &account) const
    {
        return account.isClient ? coversClient(account.id) : coversStaff(account.id);
    }
    /// The moment lies within the bounds asked for (each end is optional).
    bool within(const QDateTime &moment) const
    {
        // A record without a valid time cannot be placed, so it is kept only when no date bound
        // was asked for.
        if (!moment.isValid())
            return !m_from.isValid() && !m_to.isValid();
        // Both bounds are inclusive, and an invalid bound is one that was not given. A record
        // stamped exactly at `endDate` is still in the report.
        return (!m_from.isValid() || moment >= m_from) && (!m_to.isValid() || moment <= m_to);
    }

private:
    void readDealer(const RequestContext &request)
    {
        const QString text = request.request.queryValue(QStringLiteral("dealerId")).trimmed();
        // Presence decides here: a dealerId that is sent but blank goes on to the pattern and is
        // refused, whereas a blank targetUsername is ignored.
        if (!request.request.hasQuery(QStringLiteral("dealerId")))
            return;
        // Fifteen digits at most, so the conversion below cannot overflow: a qint64 holds any
        // number of 18 digits.
        static const QRegularExpression digits(QStringLiteral("^\\d{1,15}$"));
        if (!digits.match(text).hasMatch())
            throw ApiError{400, QStringLiteral("Query parameter 'dealerId' must be a user id")};
        const qint64 id = text.toLongLong();
        // Callers may name themselves, provided they are staff. The isClient test is needed
        // because a client's id can equal the id of a staff user.
        if (!m_ctx.accounts.canSeeStaff(m_user, id) && !(id == m_user.userId && !m_user.isClient))
            throw ApiError{404, QStringLiteral("Dealer %1 not found").arg(id)};
        m_dealer = id;
        // Worked out once per request, so that testing a row against the dealer costs one set
        // lookup.
        m_subtree = m_ctx.accounts.hierarchyOf(id);
    }

    /// An instant in UTC with milliseconds and "Z"; invalid when absent, 400 when malformed.
    static QDateTime instant(const RequestContext &request, const QString &name)
    {
        if (!request.request.hasQuery(name))
            return {};
        const QString text = request.request.queryValue(name).trimmed();
        // Stricter than the Qt parser, which also takes a date alone or a time without a zone.
        // Such a time would be read as local time and shift the bounds.
        static const QRegularExpression form(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,3})?Z$"));
        // The pattern checks only the shape. A text such as one with month 13 passes it, but the
        // parser returns an invalid time, which leads to the same 400.
        QDateTime at = form.match(text).hasMatch() ? QDateTime::fromString(text, Qt::ISODateWithMs) : QDateTime();
        if (!at.isValid())
            throw ApiError{400,
                           QStringLiteral("Query parameter '%1' must be a UTC instant like "
                                          "2025-12-01T18:30:00.000Z")
                               .arg(name)};
        return at.toUTC();
    }

    // These two are references, so a scope must not outlive the request it was built from.
    const BrokerContext &m_ctx;
    const Principal &m_user;
    // The subtree has a meaning only while this is set; without it the dealer filter is off, not
    // empty.
    std::optional<qint64> m_dealer;
    QSet<qint64> m_subtree;
    std::optional<Account> m_target;
    bool m_unknownTarget = false;
    QDateTime m_from;
    QDateTime m_to;
};

/// Newest first by the IST text of `key` (the texts sort as the moments do); ties keep their order.
QJsonArray newestFirst(QList<QJsonObject> rows, const QString &key)
{
    // A missing or null time compares as empty text and so sorts to the end.
    std::stable_sort(rows.begin(), rows.end(), [&key](const QJsonObject &a, const QJsonObject &b) {
        return a.value(key).toString() > b.value(key).toString();
    });
    QJsonArray out;
    for (const QJsonObject &row : rows)
        out.append(row);
    return out;
}

// ROLE_DEALER becomes DEALER; a role without the prefix is returned unchanged.
QString roleName(const QString &role)
{
    return role.startsWith(QLatin1String("ROLE_")) ? role.mid(5) : role;
}

/// The account an audit entry of a session concerns.
std::optional<Account> sessionAccount(const AuditLog::Entry &entry)
{
    // The client id has precedence: an entry that carries both ids counts for the client.
    if (entry.clientId)
        return Account{true, *entry.clientId};
    if (entry.staffId)
        return Account{false, *entry.staffId};
    return std::nullopt;
}

bool endsSession(const QString &action)
{
    return action == QLatin1String("LOGOUT") || action == QLatin1String("SESSION_EXPIRED") ||
        action == QLatin1String("SESSION_REPLACED") || action == QLatin1String("SESSION_FORCE_LOGOUT");
}

/// Sign-ins from the session journal, each with the first later end of a session of the same account.
QJsonArray loginRows(const BrokerContext &ctx, const ReportScope &scope)
{
    // Failed sign-ins open no session and would disturb the pairing. The pairing also relies on
    // the journal running from oldest to newest. The scope is not applied here, so that an end
    // after `endDate` still reaches its sign-in.
    const QList<AuditLog::Entry> journal = ctx.audit.entries([](const AuditLog::Entry &e) {
        return e.module == QLatin1String("SESSION") && e.action != QLatin1String("LOGIN_FAILED");
    });
    QHash<QString, QList<qsizetype>> open; // account key -> indexes of rows still open, oldest first
    QList<QJsonObject> rows;
    // Runs parallel to `rows` and tells which ones to answer. Rows outside the scope stay until
    // the pairing is done: with sign-ins at 9:00 and 10:00, ends at 10:30 and 11:00 and a start
    // date of 9:30, dropping the 9:00 row early would give the 10:00 row the end at 10:30 instead
    // of 11:00.
    QList<bool> shown;
    for (const AuditLog::Entry &e : journal) {
        const std::optional<Account> account = sessionAccount(e);
        if (!account)
            continue;
        // The letter keeps client 5 ("c-5") apart from staff user 5 ("s-5").
        const QString key = QStringLiteral("%1-%2").arg(account->isClient ? 'c' : 's').arg(account->id);
        if (e.action == QLatin1String("LOGIN")) {
            // Takes what follows the first ": " of the entry's first change line. Without change
            // lines the role stays empty.
            const QString role = e.changes.isEmpty() ? QString() : e.changes.first().section(QStringLiteral(": "), 1);
            QJsonObject row{{QStringLiteral("id"), e.id},
                            {QStringLiteral("loginTime"), BrokerTime::text(e.timestamp)},
                            {QStringLiteral("logoutTime"), QJsonValue()},
                            {QStringLiteral("username"), e.userId},
                            {QStringLiteral("role"), roleName(role)},
                            {QStringLiteral("ipAddress"), e.ipAddress}};
            // Must come before the append: the current size is the index the new row is about to
            // get.
            open[key].append(rows.size());
            rows.append(row);
            // An end without an open sign-in is ignored. The lookup uses value(), which, unlike
            // the index operator, adds no empty list for the account.
            shown.append(scope.covers(*account) && scope.within(e.timestamp.toUTC()));
        } else if (endsSession(e.action) && !open.value(key).isEmpty()) {
            // The oldest open sign-in is closed first, and taking it off the list keeps a later
            // end from overwriting its time. A sign-in that is never closed keeps its null
            // logoutTime.
            const qsizetype i = open[key].takeFirst();
            rows[i].insert(QStringLiteral("logoutTime"), BrokerTime::text(e.timestamp));
        }
    }
    QList<QJsonObject> kept;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (shown.at(i))
            kept.append(rows.at(i));
    }
    return newestFirst(kept, QStringLiteral("loginTime"));
}

/// Ledger entries of the clients in scope, and the wallet requests not (yet) booked: pending and rejected ones.
QJsonArray moneyRows(const BrokerContext &ctx, const ReportScope &scope)
{
    QList<QJsonObject> rows;
    // The date bounds are applied by the engine's query, so only the client is left to test in
    // this loop.
    for (const QJsonValue &v : ctx.engine->ledger(std::nullopt, scope.from(), scope.to())) {
        const QJsonObject e = v.toObject();
        if (!scope.coversClient(e.value(QStringLiteral("clientId")).toInteger()))
            continue;
        rows.append({{QStringLiteral("id"), e.value(QStringLiteral("id"))},
                     {QStringLiteral("createdAt"), e.value(QStringLiteral("createdAt"))},
                     {QStringLiteral("clientUsername"), e.value(QStringLiteral("clientUsername"))},
                     {QStringLiteral("userType"), QStringLiteral("CLIENT")},
                     {QStringLiteral("type"), e.value(QStringLiteral("type"))},
                     {QStringLiteral("amount"), e.value(QStringLiteral("amount"))},
                     {QStringLiteral("status"), QStringLiteral("COMPLETED")},
                     {QStringLiteral("description"), e.value(QStringLiteral("description"))}});
    }
    for (const WalletRequest &w : ctx.payments.requests()) {
        // An approved request is skipped because it would show the same money a second time beside
        // its ledger entry. The requests are not filtered by the engine, so the date bounds are
        // tested here.
        if (w.status == QLatin1String("APPROVED") || !scope.coversClient(w.clientId) ||
            !scope.within(w.createdAt.toUTC()))
            continue;
        const ClientAccount *c = ctx.accounts.clientById(w.clientId);
        // Request amounts get their sign here: a withdrawal of 500 is shown as -500, other types
        // keep the stored sign.
        const double sign = w.type == QLatin1String("WITHDRAWAL") ? -1 : 1;
        // The W keeps the two kinds of id apart in one list: request 12 is "W12" beside ledger
        // entry 12. Trimming the description removes the blank left by an empty reference.
        rows.append(
            {{QStringLiteral("id"), QStringLiteral("W%1").arg(w.id)},
             {QStringLiteral("createdAt"), BrokerTime::text(w.createdAt)},
             {QStringLiteral("clientUsername"), c ? c->username : QString()},
             {QStringLiteral("userType"), QStringLiteral("CLIENT")},
             {QStringLiteral("type"), w.type},
             {QStringLiteral("amount"), sign * w.amount},
             {QStringLiteral("status"), w.status},
             {QStringLiteral("description"), QStringLiteral("%1 request %2").arg(w.method, w.referenceId).trimmed()}});
    }
    return newestFirst(rows, QStringLiteral("createdAt"));
}

/// Executed (filled) orders of the clients in scope.
QJsonArray tradeBookRows(const BrokerContext &ctx, const ReportScope &scope)
{
    QList<QJsonObject> rows;
    for (const QJsonValue &v : ctx.engine->orders(std::nullopt)) {
        const QJsonObject o = v.toObject();
        const qint64 clientId = o.value(QStringLiteral("clientId")).toInteger();
        // An order that is partly filled but has another status is left out. The date bounds apply
        // to `updatedAt`, the same time the rows show and are sorted by, and not to the time the
        // order was placed.
        if (o.value(QStringLiteral("status")).toString() != QLatin1String("FILLED") || !scope.coversClient(clientId) ||
            !scope.within(BrokerTime::fromText(o.value(QStringLiteral("updatedAt")).toString()).toUTC()))
            continue;
        const ClientAccount *c = ctx.accounts.clientById(clientId);
        rows.append({{QStringLiteral("id"), o.value(QStringLiteral("id"))},
                     {QStringLiteral("updatedAt"), o.value(QStringLiteral("updatedAt"))},
                     {QStringLiteral("clientUsername"), c ? c->username : QString()},
                     {QStringLiteral("userType"), QStringLiteral("CLIENT")},
                     {QStringLiteral("symbol"), o.value(QStringLiteral("symbol"))},
                     {QStringLiteral("side"), o.value(QStringLiteral("side"))},
                     {QStringLiteral("quantity"), o.value(QStringLiteral("filledQuantity"))},
                     {QStringLiteral("price"), o.value(QStringLiteral("averagePrice"))},
                     {QStringLiteral("type"), o.value(QStringLiteral("type"))}});
    }
    return newestFirst(rows, QStringLiteral("updatedAt"));
}

/// A value of a record that may lack it: null rather than left out, so every row has the same fields.
QJsonValue orNull(const QJsonValue &value)
{
    // Inserting an undefined value into a QJsonObject leaves the key out, so it has to become null
    // first.
    return value.isUndefined() ? QJsonValue() : value;
}

// Only these exact lower-case texts are known. Anything else gives no kind, and deletedRows skips
// the entry.
std::optional<HistoryKind> historyKind(const QString &text)
{
    if (text == QLatin1String("order"))
        return HistoryKind::Order;
    if (text == QLatin1String("trade"))
        return HistoryKind::Trade;
    if (text == QLatin1String("transaction"))
        return HistoryKind::Transaction;
    return std::nullopt;
}

/// History records staff soft-deleted, from the journal of their deletions; "deleted at" is the deletion's time.
QJsonArray deletedRows(const BrokerContext &ctx, const ReportScope &scope)
{
    QList<QJsonObject> rows;
    const QList<AuditLog::Entry> deletions =
        ctx.audit.entries([](const AuditLog::Entry &e) { return e.action == QLatin1String("HISTORY_DELETE"); });
    for (const AuditLog::Entry &e : deletions) {
        const std::optional<HistoryKind> kind = historyKind(e.entityType);
        // The order of the tests matters, since `e.clientId` may only be read once it is known to
        // be set. The date bounds apply to the time of the deletion, not to the record's own
        // dates.
        if (!kind || !e.clientId || !scope.coversClient(*e.clientId) || !scope.within(e.timestamp.toUTC()))
            continue;
        // The journal tells who deleted, when and why; type, amount and quantity come from the
        // record, which the engine must therefore still hold after a deletion.
        const QJsonObject record = ctx.engine->historyRecord(*kind, e.entityId);
        if (record.isEmpty()) // a journal entry of the seed whose record the broker never held
            continue;
        const ClientAccount *c = ctx.accounts.clientById(*e.clientId);
        // `updatedAt` carries the time of the deletion, which is also what the rows are sorted by;
        // the record's own last change is not shown.
        QJsonObject row{{QStringLiteral("id"), e.entityId},
                        {QStringLiteral("createdAt"), orNull(record.value(QStringLiteral("createdAt")))},
                        {QStringLiteral("updatedAt"), BrokerTime::text(e.timestamp)},
                        {QStringLiteral("clientUsername"), c ? c->username : QString()},
                        {QStringLiteral("userType"), QStringLiteral("CLIENT")},
                        {QStringLiteral("performedBy"), e.userId},
                        {QStringLiteral("deletedReason"), e.reason}};
        if (*kind == HistoryKind::Transaction) {
            row.insert(QStringLiteral("type"), orNull(record.value(QStringLiteral("type"))));
            // The size of what was removed: the view writes it after a minus of its own.
            row.insert(QStringLiteral("amount"), std::abs(record.value(QStringLiteral("amount")).toDouble()));
        } else {
            // Orders and trades have no transaction type, so the kind itself fills the column.
            // They carry a quantity instead of an amount, also without its sign: -50 is shown as
            // 50.
            row.insert(QStringLiteral("type"),
                       *kind == HistoryKind::Trade ? QStringLiteral("TRADE") : QStringLiteral("ORDER"));
            row.insert(QStringLiteral("quantity"), std::abs(record.value(QStringLiteral("quantity")).toDouble()));
        }
        rows.append(row);
    }
    return newestFirst(rows, QStringLiteral("updatedAt"));
}

/// Clients and staff in scope with their balances; a user list has no time, so the date bounds are not applied.
QJsonArray userRows(const BrokerContext &ctx, const ReportScope &scope)
{
    QList<QJsonObject> rows;
    for (const StaffUser &s : ctx.accounts.staff()) {
        if (!scope.coversStaff(s.id))
            continue;
        // Fields that staff do not have are sent as null, so that staff and client rows have the
        // same columns.
        rows.append({{QStringLiteral("id"), s.id},
                     {QStringLiteral("username"), s.username},
                     {QStringLiteral("email"), s.email ? QJsonValue(*s.email) : QJsonValue()},
                     {QStringLiteral("mobile"), QJsonValue()},
                     {QStringLiteral("userType"), ctx.accounts.primaryRole(s)},
                     {QStringLiteral("walletBalance"), QJsonValue()}, // staff hold no wallet
                     {QStringLiteral("creditBalance"), QJsonValue()},
                     {QStringLiteral("enabled"), s.enabled},
                     {QStringLiteral("createdAt"), BrokerTime::text(s.createdAt)}});
    }
    for (const ClientAccount &c : ctx.accounts.clients()) {
        if (!scope.coversClient(c.id))
            continue;
        // The two balances are read from the client's JSON form; the other columns come straight
        // from the account.
        const QJsonObject json = ctx.clientJson(c);
        rows.append({{QStringLiteral("id"), c.id},
                     {QStringLiteral("username"), c.username},
                     {QStringLiteral("email"), c.email ? QJsonValue(*c.email) : QJsonValue()},
                     {QStringLiteral("mobile"), c.mobile ? QJsonValue(*c.mobile) : QJsonValue()},
                     {QStringLiteral("userType"), QStringLiteral("CLIENT")},
                     {QStringLiteral("walletBalance"), json.value(QStringLiteral("walletBalance"))},
                     {QStringLiteral("creditBalance"), json.value(QStringLiteral("creditBalance"))},
                     {QStringLiteral("enabled"), c.enabled},
                     {QStringLiteral("createdAt"), BrokerTime::text(c.createdAt)}});
    }
    // Staff and clients are mixed by creation time. Staff rows were added first, so they precede
    // clients created at the same time.
    return newestFirst(rows, QStringLiteral("createdAt"));
}

// The function pointer is copied into the handler, but `ctx` is held by reference and must outlive
// the router's use of it.
void add(RestRouter &router, BrokerContext &ctx, const QString &path,
         QJsonArray (*rows)(const BrokerContext &, const ReportScope &))
{
    router.add(QStringLiteral("GET"), path, RouteAccess::staff(kReaders), [&ctx, rows](RequestContext &request) {
        // Built anew for each request. A malformed filter throws here, before a row function runs.
        const ReportScope scope(ctx, request);
        // With an unknown username the row function is not called at all.
        return HttpResult::ok(scope.empty() ? QJsonArray() : rows(ctx, scope));
    });
}

} // namespace

namespace ReportEndpoints {

// The one place that ties paths to row functions. A further report needs a function with the same
// signature and a line here; access and filters then come from add().
void install(RestRouter &router, BrokerContext &ctx)
{
    add(router, ctx, QStringLiteral("/reports/login"), loginRows);
    add(router, ctx, QStringLiteral("/reports/money"), moneyRows);
    add(router, ctx, QStringLiteral("/reports/trade-book"), tradeBookRows);
    add(router, ctx, QStringLiteral("/reports/deleted"), deletedRows);
    add(router, ctx, QStringLiteral("/reports/users"), userRows);
}

} // namespace ReportEndpoints

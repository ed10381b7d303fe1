/*
 * Loads an account's orders, closed positions and ledger entries for a period and turns them into
 * table rows, totals and a selection. A load for an account sends three requests, and applyLoad
 * stores the three lists together before rebuild derives the displayed items, sums and rows from
 * them. Mode, filter and selection changes go to rebuild and send nothing, while a new account or
 * period starts a load. Two counters guard late answers: m_loadSeq drops those of an older load,
 * and m_generation tells a correction or deletion that the account changed while it ran. m_busy
 * lets one correction or deletion run at a time.
 */
#include "app/history/historymodel.h"

#include "app/history/historycells.h"
#include "app/table/kittablemodel.h"
#include "app/trading/tradingstore.h"
#include "core/clock.h"
#include "model/format.h"
#include "model/jsonreader.h"
#include "net/auth/authstore.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <memory>

Q_LOGGING_CATEGORY(lcHistory, "History")

namespace {

using Kind = HistoryItem::Kind;

// Folds JSON null into Undefined, so that listFromAnswer can test each candidate with isUndefined
// alone and a null falls through to the next one.
QJsonValue present(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

// Entries that are not JSON objects are skipped and don't cost the rest of the list.
QList<HistoryItem> itemsOf(Kind kind, const QJsonValue &body)
{
    QList<HistoryItem> out;
    for (const QJsonValue &v : HistoryModel::listFromAnswer(body)) {
        if (v.isObject())
            out.append(HistoryItem::fromJson(kind, v.toObject()));
    }
    return out;
}

/// The three answers of one load, gathered until the last arrives.
struct PendingLoad
{
    QList<HistoryItem> orders;
    QList<HistoryItem> trades;
    QList<HistoryItem> ledger;
    // Counts failed answers too; the load ends when it reaches 3.
    int answers = 0;
    // The first failure of a client's load. It stays empty for staff, whose failures are only
    // logged.
    QString error;
};

} // namespace

HistoryModel::HistoryModel(RestClient &rest, TradingStore &store, AuthStore &auth, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_store(store)
    , m_auth(auth)
    , m_clock(clock)
    , m_table(new KitTableModel(this))
{
    m_table->setColumns(HistoryCells::columns());
    // The period and the account have to be set before load, which builds its dates and paths from
    // them.
    m_period = HistoryPeriod::of(QStringLiteral("TODAY"), m_clock.now());
    connect(&m_store, &TradingStore::selectedClientChanged, this, &HistoryModel::accountMaybeChanged);
    connect(&m_auth, &AuthStore::userChanged, this, &HistoryModel::accountMaybeChanged);
    m_account = m_store.viewedAccountId();
    // Puts empty rows and sums in place before the first answer arrives.
    rebuild();
    load(LoadMode::Loading);
}

HistoryModel::~HistoryModel() = default;

bool HistoryModel::isClient() const
{
    return m_auth.isClient();
}

// Names are trimmed first, so one made of blanks counts as absent and the next source is tried.
QString HistoryModel::accountName(const QString &fallback) const
{
    QString name = m_store.selectedClientName().trimmed();
    if (name.isEmpty()) {
        if (const std::optional<User> user = m_auth.user())
            name = user->username.trimmed();
    }
    return name.isEmpty() ? fallback : name;
}

QString HistoryModel::subtitle() const
{
    return QStringLiteral("Operations Protocol: %1 (%2)").arg(accountName(), m_period.label());
}

// Runs on a client selection as well as on a user change, and compares ids because either signal
// may arrive with the account unchanged. Mode, period and filter carry over to the new account.
void HistoryModel::accountMaybeChanged()
{
    const QString next = m_store.viewedAccountId();
    if (next == m_account) {
        Q_EMIT changed(); // the name may have changed
        return;
    }
    m_account = next;
    // Corrections and deletions still running hold the old number, so their answers won't reload
    // on behalf of the previous account.
    ++m_generation;
    // A client's failed load rebuilds from the old lists, so without this it would bring back the
    // previous account's records.
    m_orders.clear();
    m_trades.clear();
    m_ledger.clear();
    m_selection.clear();
    load(LoadMode::Loading);
}

void HistoryModel::setMode(HistoryJournal::Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    rebuild();
}

void HistoryModel::setPreset(const QString &preset)
{
    // The current dates matter to CUSTOM alone: choosing it again keeps the picked dates, compares
    // equal below and loads nothing.
    const HistoryPeriod next = HistoryPeriod::of(preset, m_clock.now(), m_period.from, m_period.to);
    // Custom starts from today when chosen from another preset.
    const HistoryPeriod period =
        next.isCustom() && !m_period.isCustom() ? HistoryPeriod::of(preset, m_clock.now()) : next;
    // The comparison covers the dates, so TODAY chosen again after the UTC date has moved on does
    // reload.
    if (period == m_period)
        return;
    m_period = period;
    load(LoadMode::Loading);
}

void HistoryModel::setCustomDates(QDate from, QDate to)
{
    // HistoryPeriod::of turns an invalid date into today, so the comparison below sees the dates
    // that would really be requested.
    const HistoryPeriod period = HistoryPeriod::of(QStringLiteral("CUSTOM"), m_clock.now(), from, to);
    if (period == m_period)
        return;
    m_period = period;
    load(LoadMode::Loading);
}

// Narrows the lists already loaded; like the other two filter setters it sends no request.
void HistoryModel::setFilterText(const QString &text)
{
    if (text == m_filter.text)
        return;
    m_filter.text = text;
    rebuild();
}

void HistoryModel::setEntryType(const QString &entryType)
{
    if (entryType == m_filter.entryType)
        return;
    m_filter.entryType = entryType;
    rebuild();
}

void HistoryModel::setStatusFilter(const QString &status)
{
    if (status == m_filter.status)
        return;
    m_filter.status = status;
    rebuild();
}

// A body of {"data": [1, 2]} has no content at either level, so the list falls to data; a bare
// array has no data either and is used itself. Qt's toObject and toArray give empty results for
// other types, so an unexpected shape ends as an empty list.
QJsonArray HistoryModel::listFromAnswer(const QJsonValue &body)
{
    const QJsonObject object = body.toObject();
    const QJsonValue data = present(object.value(QLatin1String("data")));
    QJsonValue list = present(data.toObject().value(QLatin1String("content")));
    if (list.isUndefined())
        list = present(object.value(QLatin1String("content")));
    if (list.isUndefined())
        list = data;
    if (list.isUndefined())
        list = body;
    return list.toArray();
}

// Starts a load that supersedes whichever is still running. Silent leaves m_loading and the shown
// error alone until the last answer, so a reload after a correction doesn't show the loading
// state.
void HistoryModel::load(LoadMode mode)
{
    // Taken before the account check, so that losing the account also drops the answers still on
    // their way.
    const quint64 seq = ++m_loadSeq;
    if (!hasAccount()) {
        // staff without a client: an empty journal and no call
        m_loading = false;
        m_syncError.clear();
        applyLoad({}, {}, {});
        return;
    }
    if (mode == LoadMode::Loading) {
        m_loading = true;
        m_syncError.clear();
        Q_EMIT changed();
    }
    // Read once, so that the paths and the error handling of this load agree.
    const bool client = isClient();
    QueryParams query;
    // The three requests share these dates, and each asks for page 0 alone with a size of 500.
    query.add(QStringLiteral("startDate"), m_period.startDate())
        .add(QStringLiteral("endDate"), m_period.endDate())
        .add(QStringLiteral("page"), 0)
        .add(QStringLiteral("size"), 500);
    // Shared, because each of the three callbacks holds its own copy of the lambda and all must
    // fill the same object.
    auto pending = std::make_shared<PendingLoad>();
    auto answer = [this, seq, client, pending](Kind kind, const RestResult &result) {
        if (seq != m_loadSeq)
            return; // a newer load supersedes this one
        if (result.accepted()) {
            QList<HistoryItem> items = itemsOf(kind, result.body);
            (kind == Kind::Order ? pending->orders : kind == Kind::Trade ? pending->trades : pending->ledger) = items;
        } else {
            qCWarning(lcHistory).noquote() << "Fetch failed:" << result.errorString;
            // Staff failures stay out of the error, so the failed list comes out empty and the
            // others are still shown. A client keeps the first message.
            if (client && pending->error.isEmpty())
                pending->error = errorText(result, QStringLiteral("Failed to fetch history"));
        }
        // Answers may arrive in any order. Nothing is applied before the third, so orders and
        // closed positions, which the journal matches with each other, come from the same load.
        if (++pending->answers < 3)
            return;
        m_loading = false;
        if (!pending->error.isEmpty()) {
            // a client's failed load keeps what was shown and says so
            m_syncError = pending->error;
            // Lists that did arrive are discarded with `pending`; this works on the members of the
            // last applied load.
            rebuild();
            return;
        }
        m_syncError.clear();
        applyLoad(pending->orders, pending->trades, pending->ledger);
    };
    // Binds the kind to each callback, which is how an answer finds its list.
    const auto on = [answer](Kind kind) { return [answer, kind](const RestResult &r) { answer(kind, r); }; };
    if (client) {
        m_rest.get(QStringLiteral("/trader/orders"), query, this, on(Kind::Order));
        m_rest.get(QStringLiteral("/trader/history/trades"), query, this, on(Kind::Trade));
        m_rest.get(QStringLiteral("/trader/transactions"), query, this, on(Kind::Transaction));
    } else {
        m_rest.get(RestClient::path(u"/orders/client/%1", m_account), query, this, on(Kind::Order));
        m_rest.get(RestClient::path(u"/history/trades/client/%1", m_account), query, this, on(Kind::Trade));
        m_rest.get(RestClient::path(u"/transactions/client/%1", m_account), query, this, on(Kind::Transaction));
    }
}

void HistoryModel::applyLoad(const QList<HistoryItem> &orders, const QList<HistoryItem> &trades,
                             const QList<HistoryItem> &ledger)
{
    m_orders = orders;
    m_trades = trades;
    m_ledger = ledger;
    // the selection survives a reload for the records that are still there
    QSet<QString> present;
    for (const QList<HistoryItem> *list : {&m_orders, &m_trades, &m_ledger}) {
        for (const HistoryItem &item : *list)
            present.insert(item.key());
    }
    // Drops the keys gone from all three lists, such as records just deleted. A record merely
    // hidden by the mode or filter is still in its list and stays selected.
    m_selection.intersect(present);
    rebuild();
}

// Recomputes all that follows from the lists, mode, filter and selection. A change to one of these
// has to end here, or the rows, sums and marks disagree.
void HistoryModel::rebuild()
{
    m_displayed = HistoryJournal::filtered(HistoryJournal::build(m_mode, m_trades, m_orders, m_ledger), m_filter);
    // Sums the filtered items, so the totals change with the filter.
    m_totals = HistoryJournal::totals(m_displayed);
    QList<KitRow> rows;
    rows.reserve(m_displayed.size());
    for (const HistoryItem &item : m_displayed) {
        KitRow row;
        row.id = item.key();
        row.cells = HistoryCells::cells(item);
        // The mark is one of the row's cells, which is why a selection change has to rebuild the
        // rows.
        if (m_selection.contains(row.id))
            row.cells[HistoryCells::SelectColumn] = KitCell(selectedMark());
        row.payload = int(item.kind);
        rows.append(std::move(row));
    }
    m_table->setRows(rows);
    Q_EMIT changed();
}

// Searches the loaded lists rather than m_displayed, so a record hidden by the mode or filter is
// found too. The result is a copy and stays valid across a reload.
std::optional<HistoryItem> HistoryModel::itemByKey(const QString &key) const
{
    for (const QList<HistoryItem> *list : {&m_orders, &m_trades, &m_ledger}) {
        for (const HistoryItem &item : *list) {
            if (item.key() == key)
                return item;
        }
    }
    return std::nullopt;
}

QString HistoryModel::entriesText() const
{
    return QStringLiteral("%1 Entries Recorded").arg(m_displayed.size());
}

QString HistoryModel::netProfitText() const
{
    return Format::signedInr(m_totals.netPnl, 2);
}

QString HistoryModel::workspaceText() const
{
    return QStringLiteral("Workspace: %1").arg(hasAccount() ? m_account : QStringLiteral("GLOBAL"));
}

void HistoryModel::toggleSelected(const QString &key)
{
    // QSet::remove returns false when the key wasn't in the set, which is the case where it must
    // be added.
    if (!m_selection.remove(key))
        m_selection.insert(key);
    rebuild();
}

void HistoryModel::selectOnly(const QString &key)
{
    m_selection = {key};
    rebuild();
}

void HistoryModel::clearSelection()
{
    if (m_selection.isEmpty())
        return;
    m_selection.clear();
    rebuild();
}

// Counts displayed rows alone, so hidden selected records don't affect the box. With 5 rows, 3
// selected give Partial and 5 give Checked. Testing for 0 first keeps an empty journal Unchecked,
// where 0 == 0 would otherwise read as Checked.
HistoryModel::HeaderBox HistoryModel::headerBox() const
{
    int selected = 0;
    for (const HistoryItem &item : m_displayed)
        selected += m_selection.contains(item.key()) ? 1 : 0;
    if (selected == 0)
        return HeaderBox::Unchecked;
    return selected == m_displayed.size() ? HeaderBox::Checked : HeaderBox::Partial;
}

// From Partial it adds the missing rows. Clearing also drops selected records that the mode or
// filter hides, while selecting leaves them in.
void HistoryModel::toggleAll()
{
    if (headerBox() == HeaderBox::Checked) {
        m_selection.clear();
    } else {
        for (const HistoryItem &item : m_displayed)
            m_selection.insert(item.key());
    }
    rebuild();
}

QStringList HistoryModel::selectedKeys() const
{
    QStringList keys;
    for (const HistoryItem &item : m_displayed) {
        if (m_selection.contains(item.key()))
            keys.append(item.key());
    }
    // selected records hidden by the mode or filter still count
    for (const QString &key : m_selection) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

// Clients are refused whatever their permissions; staff need the named one. modify checks this
// itself, so a caller can't skip it.
bool HistoryModel::canUpdate() const
{
    return !isClient() && m_auth.hasPermission(QStringLiteral("HISTORY_UPDATE"));
}

bool HistoryModel::canDelete() const
{
    return !isClient() && m_auth.hasPermission(QStringLiteral("HISTORY_DELETE"));
}

QString HistoryModel::modifyTitle(const HistoryItem &item)
{
    const char *what = item.kind == Kind::Transaction ? "Transaction" : item.kind == Kind::Trade ? "Trade" : "Order";
    return QStringLiteral("Modify %1 #%2").arg(QLatin1String(what)).arg(item.id);
}

QString HistoryModel::modifyAccountText(const HistoryItem &item) const
{
    QString name = m_store.selectedClientName().trimmed();
    // The username stands in for a client only: for staff it would name the dealer instead of the
    // account being corrected.
    if (name.isEmpty() && isClient()) {
        if (const std::optional<User> user = m_auth.user())
            name = user->username.trimmed();
    }
    if (name.isEmpty())
        name = item.clientUsername.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("User");
    const QString id = hasAccount() ? m_account : item.clientId;
    // Avoids a doubled id: with id C12, the name "C12: Main" is returned as it stands, while
    // "Main" becomes "C12: Main".
    if (id.isEmpty() || name == id || name.startsWith(id + QLatin1Char(':')))
        return name;
    return QStringLiteral("%1: %2").arg(id, name);
}

HistoryEdit HistoryModel::initialEdit(const HistoryItem &item)
{
    HistoryEdit e;
    if (item.kind == Kind::Transaction) {
        e.quantity = item.amount.value_or(0.0);
        e.side = item.type;
    } else {
        e.quantity = item.quantity.value_or(0.0);
        e.side =
            item.side.trimmed().toUpper() == QLatin1String("SELL") ? QStringLiteral("SELL") : QStringLiteral("BUY");
        // The two kinds keep their opening price in different fields; an absent one starts the
        // form at 0.
        e.price = (item.kind == Kind::Order ? item.price : item.entryPrice).value_or(0.0);
        e.exitPrice = item.exitPrice.value_or(0.0);
    }
    e.brokerage = item.brokerage.value_or(0.0);
    e.description = item.description;
    // A record without a creation time falls back to its opening time.
    e.createdAt = JsonReader::parseDateTime(item.createdAt.isEmpty() ? item.openTime : item.createdAt);
    return e;
}

// exitPrice is sent for closed positions alone. A ledger entry's price goes out as 0, since its
// amount travels in quantity.
QJsonObject HistoryModel::modifyBody(const HistoryItem &item, const HistoryEdit &edit)
{
    QJsonObject body;
    const bool ledger = item.kind == Kind::Transaction;
    body.insert(QStringLiteral("quantity"), edit.quantity);
    body.insert(QStringLiteral("price"), ledger ? 0.0 : edit.price);
    if (item.kind == Kind::Trade)
        body.insert(QStringLiteral("exitPrice"), edit.exitPrice);
    body.insert(QStringLiteral("side"), edit.side);
    // QJsonValue() is JSON null, so the key is still present in the body when the brokerage is
    // Auto.
    body.insert(QStringLiteral("brokerage"), edit.brokerage ? QJsonValue(*edit.brokerage) : QJsonValue());
    body.insert(QStringLiteral("description"), edit.description);
    body.insert(QStringLiteral("createdAt"),
                edit.createdAt.isValid() ? QJsonValue(Format::localMillis(edit.createdAt)) : QJsonValue());
    body.insert(QStringLiteral("reason"), QStringLiteral("History Update"));
    return body;
}

// On false nothing was sent and modifyFinished doesn't follow. An id of 0 is refused because the
// path needs the record's id.
bool HistoryModel::modify(const HistoryItem &item, const HistoryEdit &edit)
{
    if (!canUpdate() || m_busy || item.id == 0)
        return false;
    m_busy = true;
    Q_EMIT changed();
    const quint64 generation = m_generation;
    const RestPath path =
        RestClient::path(u"/dealer/history/%1/%2/update", HistoryItem::correctionKind(item.kind), item.id);
    m_rest.post(path, modifyBody(item, edit), this, [this, generation](const RestResult &r) {
        // Cleared before the signals, so a slot connected to them can already start the next
        // correction.
        m_busy = false;
        if (!r.accepted()) {
            Q_EMIT changed();
            Q_EMIT modifyFinished(false, errorText(r, QStringLiteral("Failed to update record")));
            return;
        }
        if (generation == m_generation) {
            load(LoadMode::Silent);
            // the client's money moved: the live push may have gone before the channel listened
            m_store.refreshRisk();
        }
        Q_EMIT changed();
        Q_EMIT modifyFinished(true, QString());
    });
    return true;
}

QString HistoryModel::deleteTitle(int count)
{
    return count > 1 ? QStringLiteral("Bulk Delete — %1 Records").arg(count) : QStringLiteral("Delete Record");
}

QString HistoryModel::reasonRequiredText(int count)
{
    return count > 1 ? QStringLiteral("Reason is mandatory for bulk deletions")
                     : QStringLiteral("Reason is mandatory for deletion");
}

// Sorts keys of the form "{itemType}-{id}" into one call per kind. Keys with another prefix or a
// non-numeric id are left out and repeats are merged: orders 5, 7, 5 give one call with ids 5 and
// 7.
QList<HistoryModel::DeleteCall> HistoryModel::deletePlan(const QStringList &keys)
{
    QList<DeleteCall> calls;
    for (Kind kind : {Kind::Order, Kind::Trade, Kind::Transaction}) {
        const QString prefix = HistoryItem::itemType(kind) + QLatin1Char('-');
        DeleteCall call{HistoryItem::correctionKind(kind), {}};
        for (const QString &key : keys) {
            if (!key.startsWith(prefix))
                continue;
            bool ok = false;
            const qint64 id = QStringView(key).mid(prefix.size()).toLongLong(&ok);
            if (ok && !call.ids.contains(id))
                call.ids.append(id);
        }
        if (!call.ids.isEmpty())
            calls.append(call);
    }
    return calls;
}

QString HistoryModel::deleteRecords(const QStringList &keys, const QString &reason)
{
    const int count = int(keys.size());
    if (reason.trimmed().isEmpty())
        return reasonRequiredText(count);
    if (!canDelete())
        return QStringLiteral("You do not have permission to delete history records");
    if (m_busy)
        return QString();
    const QList<DeleteCall> calls = deletePlan(keys);
    if (calls.isEmpty())
        return QStringLiteral("No records selected");
    // Stays set through the whole chain of calls; runDelete clears it when no call is left or one
    // fails.
    m_busy = true;
    Q_EMIT changed();
    runDelete(calls, reason.trimmed(), m_generation);
    return QString();
}

// Sends the first call and, from its answer, runs itself with the rest, so the calls never
// overlap. Three calls pass through lists of 3, 2, 1 and finally 0 entries, and the empty list is
// the success case.
void HistoryModel::runDelete(QList<DeleteCall> calls, QString reason, quint64 generation)
{
    if (calls.isEmpty()) {
        m_busy = false;
        m_selection.clear();
        if (generation == m_generation) {
            load(LoadMode::Silent);
            m_store.refreshRisk();
        } else {
            // The account changed meanwhile and has started its own load; the rows here only need
            // to lose their marks.
            rebuild();
        }
        Q_EMIT deleteFinished(true, QString());
        return;
    }
    // Shortens the list before the lambda below copies it, so the answer goes on with the
    // remaining calls.
    const DeleteCall call = calls.takeFirst();
    QJsonArray ids;
    for (qint64 id : call.ids)
        ids.append(id);
    const QJsonObject body{{QStringLiteral("ids"), ids}, {QStringLiteral("reason"), reason}};
    m_rest.post(RestClient::path(u"/dealer/history/%1/bulk-delete", call.kind), body, this,
                [this, calls, reason, generation](const RestResult &r) {
                    // A failure ends the chain: the remaining calls aren't sent and the selection
                    // isn't cleared here. The reload drops the keys of records that are gone.
                    if (!r.accepted()) {
                        // what earlier calls deleted stays deleted: show it
                        m_busy = false;
                        if (generation == m_generation) {
                            load(LoadMode::Silent);
                            m_store.refreshRisk();
                        }
                        Q_EMIT changed();
                        Q_EMIT deleteFinished(false, errorText(r, QStringLiteral("Failed to bulk-delete records")));
                        return;
                    }
                    runDelete(calls, reason, generation);
                });
}

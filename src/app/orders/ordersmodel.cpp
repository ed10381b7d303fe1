/*
 * Loads one account's orders over REST, keeps them newest first and turns the working ones that
 * pass the filter into table rows. Account changes, the periodic timer, live messages and accepted
 * actions lead to load, whose answer replaces m_orders and calls rebuild; ticks and filter edits
 * call rebuild alone. The generation counter drops answers for a former account, and the load
 * number keeps an older answer from overwriting a newer one. A live message adds nothing to the
 * list itself; it only starts the short timer that triggers a load.
 */
#include "app/orders/ordersmodel.h"

#include "app/table/kittablemodel.h"
#include "app/trading/tradingstore.h"
#include "core/clock.h"
#include "model/format.h"
#include "model/symboldisplayname.h"
#include "model/tick.h"
#include "net/auth/authstore.h"
#include "net/live/livechannel.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcOrders, "Orders")

namespace {

const QStringList kActionStatuses{QStringLiteral("PENDING"), QStringLiteral("OPEN"), QStringLiteral("TRIGGER_PENDING")};

// Folds null into undefined, so ordersFromAnswer has one state to test and a null "content" falls
// through to the next place to look.
QJsonValue present(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

KitCell priceCell(std::optional<double> value, KitTone tone)
{
    // The negated comparison also catches NaN, which a test for <= 0 would let through to the
    // number cell.
    if (!value || !(*value > 0.0))
        return KitCell(Format::missing(), KitTone::Muted);
    return KitCell::number(Format::inr(*value, 3), *value, tone);
}

// Compares upper-case text, so the caller must upper-case the status first, as rebuild does. A
// status not named here, such as "PARTIALLY_FILLED", counts as working.
KitTone statusTone(const QString &status)
{
    if (status == QLatin1String("FILLED") || status == QLatin1String("SUCCESS"))
        return KitTone::Profit;
    if (status == QLatin1String("REJECTED") || status == QLatin1String("CANCELLED") ||
        status == QLatin1String("CANCELED"))
        return KitTone::Loss;
    return KitTone::Info; // working: the lighter green
}

} // namespace

OrdersModel::OrdersModel(RestClient &rest, TradingStore &store, AuthStore &auth, LiveChannel &live, const Clock &clock,
                         int refreshMs, int afterMessageMs, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_store(store)
    , m_auth(auth)
    , m_live(live)
    , m_clock(clock)
    , m_table(new KitTableModel(this))
{
    // These entries must stand in the order of the Column enum, because rebuild fills the cells by
    // that index. A new column needs its place in both.
    m_table->setColumns({
        {QStringLiteral("id"), QStringLiteral("ID"), Qt::AlignLeft, 64},
        {QStringLiteral("script"), QStringLiteral("SCRIPT"), Qt::AlignLeft, 180, false, KitTone::Default, true},
        {QStringLiteral("side"), QStringLiteral("SIDE"), Qt::AlignLeft, 56, false, KitTone::Default, true},
        {QStringLiteral("type"), QStringLiteral("TYPE"), Qt::AlignLeft, 64},
        {QStringLiteral("productType"), QStringLiteral("PRD"), Qt::AlignLeft, 56},
        {QStringLiteral("quantity"), QStringLiteral("QTY"), Qt::AlignRight, 80},
        {QStringLiteral("price"), QStringLiteral("ORD PRICE"), Qt::AlignRight, 104},
        {QStringLiteral("currentPrice"), QStringLiteral("CUR PRICE"), Qt::AlignRight, 100},
        {QStringLiteral("stopLoss"), QStringLiteral("S/L"), Qt::AlignRight, 92},
        {QStringLiteral("takeProfit"), QStringLiteral("T/P"), Qt::AlignRight, 92},
        {QStringLiteral("time"), QStringLiteral("TIME"), Qt::AlignLeft, 140},
        {QStringLiteral("status"), QStringLiteral("STATUS"), Qt::AlignLeft, 200, true, KitTone::Default, true},
    });

    m_refreshTimer.setInterval(refreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { load(LoadMode::Silent); });
    m_messageTimer.setSingleShot(true);
    m_messageTimer.setInterval(afterMessageMs);
    connect(&m_messageTimer, &QTimer::timeout, this, [this] { load(LoadMode::Silent); });

    connect(&m_store, &TradingStore::selectedClientChanged, this, &OrdersModel::accountMaybeChanged);
    connect(&m_auth, &AuthStore::userChanged, this, &OrdersModel::accountMaybeChanged);
    // quotes move the current-price cells
    connect(&m_store, &TradingStore::ticksChanged, this, &OrdersModel::rebuild);

    // The account is read here directly, since no change signal may come for one that is already
    // set. Following does not start yet: m_shown is false until setShown is called.
    m_account = m_store.viewedAccountId();
    rebuild();
    if (hasAccount())
        load(LoadMode::Loading);
}

OrdersModel::~OrdersModel() = default;

bool OrdersModel::isClient() const
{
    return m_auth.isClient();
}

QString OrdersModel::subtitle() const
{
    if (isClient())
        return QStringLiteral("Your Active Market Orders");
    if (hasAccount()) {
        const QString name = m_store.selectedClientName().trimmed();
        return QStringLiteral("Orders for %1").arg(name.isEmpty() ? QStringLiteral("client #%1").arg(m_account) : name);
    }
    return QStringLiteral("Order Management");
}

void OrdersModel::accountMaybeChanged()
{
    const QString next = m_store.viewedAccountId();
    if (next == m_account) {
        Q_EMIT changed(); // the name may have changed
        return;
    }
    m_account = next;
    // Must come before the load below, which captures the new value. Answers still under way for
    // the former account then return before they touch the flags, so the loading and refreshing
    // flags have to be reset here by hand.
    ++m_generation;
    m_orders.clear();
    m_filter.clear();
    m_loading = false;
    m_refreshing = false;
    // A load waiting on this timer was prompted by a message for the former account; the new one
    // gets its own load below.
    m_messageTimer.stop();
    updateFollowing();
    if (hasAccount())
        load(LoadMode::Loading);
    rebuild();
}

void OrdersModel::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    updateFollowing();
}

// Brings the subscription and timers in line with m_shown and m_account, so call it after either
// has changed. Calling it again with nothing changed has no effect.
void OrdersModel::updateFollowing()
{
    const bool follow = m_shown && hasAccount();
    const QString destination = QStringLiteral("/topic/user/%1/orders").arg(m_account);
    if (!follow) {
        m_ordersSub.cancel();
        m_refreshTimer.stop();
        m_messageTimer.stop();
        return;
    }
    // Subscribes again only when the topic differs, for example when account 7 becomes 9 and
    // "/topic/user/7/orders" becomes "/topic/user/9/orders"; a subscription that still fits is
    // left running.
    if (!m_ordersSub.isActive() || m_ordersSub.destination() != destination) {
        m_ordersSub = m_live.subscribe(
            destination, [this](const QJsonValue &m) { handleOrdersMessage(m); }, this);
    }
    // A running timer is not restarted, since that would push its next refresh back.
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void OrdersModel::handleOrdersMessage(const QJsonValue &)
{
    // The load sent when the timer fires already sees every message that arrived before it.
    if (hasAccount() && !m_messageTimer.isActive())
        m_messageTimer.start();
}

QString OrdersModel::startDate(const QDateTime &now)
{
    // The day is taken in UTC, not local time: 02:00 on the 31st at UTC+5:30 is still the 30th
    // here, and the 30 days count back from that.
    return Format::periodStart(now.toUTC().date().addDays(-30));
}

QString OrdersModel::endDate(const QDateTime &now)
{
    return Format::periodEnd(now.toUTC().date());
}

// Works through the nestings without checking types, because toObject on a value that is not an
// object gives an empty object and toArray on one that is not an array gives an empty array. A
// bare array body thus finds neither "data" nor "content" and ends as the list itself, while
// {"data": [...]} is caught by the third step.
QList<Order> OrdersModel::ordersFromAnswer(const QJsonValue &body)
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
    QList<Order> out;
    for (const QJsonValue &v : list.toArray()) {
        if (v.isObject())
            out.append(Order::fromJson(v.toObject()));
    }
    return out;
}

void OrdersModel::load(LoadMode mode)
{
    if (!hasAccount())
        return;
    // Numbers the loads in the order they are sent, across all modes and accounts, so that answers
    // can be put in order whenever they arrive.
    const quint64 seq = ++m_nextLoad;
    const quint64 generation = m_generation;
    if (mode == LoadMode::Loading) {
        m_loading = true;
        // Remembers which load switched the flag on, so the answer of an earlier load cannot
        // switch it off.
        m_loadingLoad = seq;
    } else if (mode == LoadMode::Refresh) {
        m_refreshing = true;
        m_refreshLoad = seq;
    }
    if (mode != LoadMode::Silent)
        Q_EMIT changed();

    const QDateTime now = m_clock.now();
    const bool client = isClient();
    QueryParams query;
    query.add(QStringLiteral("page"), 0)
        .add(QStringLiteral("size"), client ? 100 : 500)
        .add(QStringLiteral("startDate"), startDate(now))
        .add(QStringLiteral("endDate"), endDate(now));
    auto done = [this, seq, generation](const RestResult &result) {
        if (generation != m_generation)
            return; // an answer for the account shown before
        // With loads 4 and 5 under way and 5 answered first, m_appliedLoad is 5; when 4 arrives, 4
        // > 5 fails and the list stays as 5 left it.
        if (seq > m_appliedLoad) {
            // an older answer that arrives after a newer one would bring back a stale list
            m_appliedLoad = seq;
            // A failed load counts as applied and empties the list, in Silent mode too, so an
            // older answer arriving later does not fill it again.
            if (!result.ok) {
                qCWarning(lcOrders).noquote() << "Fetch failed:" << result.errorString;
                m_orders.clear();
            } else {
                m_orders = ordersFromAnswer(result.body);
                // createdAt is compared as text, which gives newest first as long as the
                // timestamps share one sortable format. An empty time sorts last, and orders with
                // equal times keep the order received.
                std::stable_sort(m_orders.begin(), m_orders.end(),
                                 [](const Order &a, const Order &b) { return a.createdAt > b.createdAt; });
            }
        }
        // The flag ends with its own load or any newer one. If Refresh is load 6 and a Silent load
        // 7 answers first, 7 >= 6 stops the refresh button without waiting for 6, while a late
        // answer to load 5 leaves it turning.
        if (m_appliedLoad >= m_loadingLoad)
            m_loading = false;
        if (m_appliedLoad >= m_refreshLoad)
            m_refreshing = false;
        rebuild();
    };
    if (client)
        m_rest.get(QStringLiteral("/trader/orders"), query, this, done);
    else
        m_rest.get(RestClient::path(u"/orders/client/%1", m_account), query, this, done);
}

// Filters on the raw symbol and the status, ignoring case; the display name in the script cell is
// not searched. The order of m_orders is kept, which rowKey relies on for its index.
QList<Order> OrdersModel::shownOrders() const
{
    QList<Order> out;
    for (const Order &o : m_orders) {
        if (!o.isWorking())
            continue;
        if (!m_filter.isEmpty() && !o.symbol.contains(m_filter, Qt::CaseInsensitive) &&
            !o.status.contains(m_filter, Qt::CaseInsensitive))
            continue;
        out.append(o);
    }
    return out;
}

std::optional<Order> OrdersModel::orderById(qint64 id) const
{
    for (const Order &o : m_orders) {
        if (o.id == id)
            return o;
    }
    return std::nullopt;
}

QString OrdersModel::rowKey(const Order &order, int index)
{
    // Orders without an id would all share the key "0", so they get their position among the shown
    // orders instead: "#2" for the third row. Such a key holds only until the orders or the filter
    // change.
    return order.id != 0 ? QString::number(order.id) : QStringLiteral("#%1").arg(index);
}

// Recomputes the shown list and its keys just as rebuild does, so "#" keys find the same row as
// long as the list and filter are those of the last rebuild.
std::optional<Order> OrdersModel::orderForRow(const QString &key) const
{
    const QList<Order> shown = shownOrders();
    for (int i = 0; i < shown.size(); ++i) {
        if (rowKey(shown[i], i) == key)
            return shown[i];
    }
    return std::nullopt;
}

void OrdersModel::setFilter(const QString &text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    rebuild();
}

QString OrdersModel::emptyText() const
{
    return m_filter.isEmpty() ? QStringLiteral("No pending orders") : QStringLiteral("No orders match your filter");
}

int OrdersModel::workingCount() const
{
    // Counts over all loaded orders, so the footer total does not shrink when a filter is typed.
    return int(std::count_if(m_orders.begin(), m_orders.end(), [](const Order &o) { return o.isWorking(); }));
}

int OrdersModel::partiallyFilledCount() const
{
    return int(std::count_if(m_orders.begin(), m_orders.end(), [](const Order &o) {
        return o.status.compare(QLatin1String("PARTIALLY_FILLED"), Qt::CaseInsensitive) == 0;
    }));
}

QString OrdersModel::footerText() const
{
    return QStringLiteral("Total Pending: %1").arg(workingCount());
}

QString OrdersModel::partiallyFilledText() const
{
    const int n = partiallyFilledCount();
    return n > 0 ? QStringLiteral("PARTIALLY FILLED: %1").arg(n) : QString();
}

OrdersModel::Actions OrdersModel::actionsFor(const QString &status, bool client)
{
    // Trimming and upper-casing let " open " match "OPEN". Staff then get all three actions (1 + 2
    // + 4 = 7), a client modify and cancel (6).
    if (!kActionStatuses.contains(status.trimmed().toUpper()))
        return NoAction;
    Actions actions = ModifyAction | CancelAction;
    if (!client)
        actions |= AcceptAction;
    return actions;
}

std::optional<double> OrdersModel::currentPrice(const Order &order) const
{
    // A quote without a positive last price is passed over, so another quote with the same symbol
    // can still supply one.
    if (const Tick *quote = m_store.tick(order.instrumentToken); quote && quote->ltp > 0.0)
        return quote->ltp;
    // Without this, an order with no symbol would match a quote that has none either and show an
    // unrelated price.
    if (order.symbol.isEmpty())
        return std::nullopt;
    for (const Tick &t : m_store.ticks()) {
        if (t.symbol == order.symbol && t.ltp > 0.0)
            return t.ltp;
    }
    return std::nullopt;
}

QString OrdersModel::cancelMessage(const Order &order)
{
    return QStringLiteral("Are you sure you want to cancel the order for %1? This action cannot be undone.")
        .arg(order.symbol);
}

QString OrdersModel::acceptMessage(const Order &order)
{
    return QStringLiteral("Are you sure you want to manually accept and execute the order for %1 at its order price? "
                          "This will immediately fill the order.")
        .arg(order.symbol);
}

QString OrdersModel::modifyEndpoint(qint64 orderId, bool client)
{
    return (client ? QStringLiteral("/trader/orders/%1") : QStringLiteral("/orders/%1")).arg(orderId);
}

void OrdersModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void OrdersModel::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged(m_error);
}

void OrdersModel::clearError()
{
    setError(QString());
}

// Shared path of cancel and accept: marks the model busy, posts, then reloads on success or sets
// the error on failure. The list is not edited locally; the order's new state shows once the
// reload answers.
void OrdersModel::runAction(const RestPath &path, const QString &fallback)
{
    setBusy(true);
    // Clearing first lets the same failure be reported twice in a row, since setError stays silent
    // when the text is unchanged.
    setError(QString());
    const quint64 generation = m_generation;
    m_rest.post(path, QJsonValue(QJsonValue::Undefined), this, [this, fallback, generation](const RestResult &r) {
        setBusy(false);
        if (r.accepted()) {
            // After an account change the reload is skipped, as the new account has its own load;
            // busy is still ended and a failure still reported.
            if (generation == m_generation)
                load(LoadMode::Silent);
        } else {
            setError(errorText(r, fallback));
        }
    });
}

void OrdersModel::cancelOrder(qint64 id)
{
    // An id of 0 marks an order that came without one, so there is nothing to address on the
    // server.
    if (id == 0 || !hasAccount())
        return;
    runAction(RestClient::path(isClient() ? u"/trader/orders/%1/cancel" : u"/orders/%1/cancel", id),
              QStringLiteral("Failed to cancel order"));
}

void OrdersModel::acceptOrder(qint64 id)
{
    // Repeats the staff-only rule of actionsFor, so it holds for callers that do not go through
    // the buttons.
    if (id == 0 || !hasAccount() || isClient())
        return;
    runAction(RestClient::path(u"/orders/%1/accept", id), QStringLiteral("Failed to accept/execute order"));
}

// Makes all rows anew from m_orders, the filter and the current quotes, and ends with changed, so
// callers that come through here need not emit it themselves. It runs on each ticksChanged, so the
// work per row should stay light.
void OrdersModel::rebuild()
{
    const QList<Order> shown = shownOrders();
    QList<KitRow> rows;
    rows.reserve(shown.size());
    for (int i = 0; i < shown.size(); ++i) {
        const Order &o = shown[i];
        KitRow row;
        row.id = rowKey(o, i);
        row.cells.resize(ColumnCount);
        row.cells[IdColumn] = KitCell(QString::number(o.id), KitTone::Muted);
        KitCell script(symbolDisplayName(o.symbol));
        script.subText = o.symbol;
        row.cells[ScriptColumn] = script;
        const QString side = o.side.toUpper();
        row.cells[SideColumn] = KitCell(o.side, side == QLatin1String("BUY") ? KitTone::Accent : KitTone::Loss);
        row.cells[TypeColumn] = KitCell(o.type);
        row.cells[ProductColumn] =
            o.productType.isEmpty() ? KitCell(Format::missing(), KitTone::Muted) : KitCell(o.productType);
        row.cells[QuantityColumn] = KitCell::number(Format::fixed(o.quantity, 2), o.quantity);
        row.cells[OrderPriceColumn] = priceCell(o.price, KitTone::Default);
        const std::optional<double> current = currentPrice(o);
        row.cells[CurrentPriceColumn] =
            current ? KitCell::number(Format::inr(*current, 2), *current) : KitCell(Format::missing(), KitTone::Muted);
        std::optional<double> stop = o.stopLoss;
        // Orders whose type contains "SL" may carry their stop in triggerPrice instead: with type
        // "SL-M", stopLoss 0 and triggerPrice 95, the S/L cell shows 95. A positive stopLoss takes
        // precedence.
        if (!(stop.value_or(0.0) > 0.0) && o.type.contains(QLatin1String("SL"), Qt::CaseInsensitive))
            stop = o.triggerPrice;
        row.cells[StopLossColumn] = priceCell(stop, KitTone::Loss);
        row.cells[TakeProfitColumn] = priceCell(o.takeProfitPrice, KitTone::Profit);
        row.cells[TimeColumn] = o.createdAt.isEmpty()
            ? KitCell(Format::missing(), KitTone::Muted)
            : KitCell(Format::serverDateTime(o.createdAt, 19), KitTone::Muted);
        const QString status = o.status.toUpper();
        row.cells[StatusColumn] = KitCell(status, statusTone(status));
        rows.append(std::move(row));
    }
    m_table->setRows(rows);
    Q_EMIT changed();
}

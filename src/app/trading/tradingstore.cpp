/*
 * Keeps the selected account's balance, positions, orders and quotes, filled by a REST load and
 * then kept current by live messages and batched ticks. Selecting an account raises m_generation,
 * empties the data, starts three requests and subscribes to three topics; finishLoad() applies the
 * answers together once all three are in. Changes are collected as bits, and notify() turns them
 * into signals when the state is in place. m_generation rejects answers meant for an earlier
 * selection, while load numbers settle the order of overlapping loads of the same one.
 */
#include "app/trading/tradingstore.h"

#include "app/trading/accountlist.h"
#include "core/clock.h"
#include "core/settingsstorage.h"
#include "model/client.h"
#include "model/jsonreader.h"
#include "net/auth/permissions.h"
#include "net/auth/roles.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcBalanceStore, "BalanceStore")

namespace {

const QString kFetchFailed = QStringLiteral("Failed to fetch client data");

/// The records of a list answer: the list itself, a page's `content`, or nothing.
QJsonArray listOf(const QJsonValue &data)
{
    if (data.isArray())
        return data.toArray();
    if (data.isObject()) {
        const QJsonValue content = data.toObject().value(QLatin1String("content"));
        if (content.isArray())
            return content.toArray();
    }
    return {};
}

/// A message that carries one record or a list of them.
QJsonArray recordsOf(const QJsonValue &message)
{
    if (message.isArray())
        return message.toArray();
    if (message.isObject())
        return QJsonArray{message};
    return {};
}

/// The risk record of a load answer: the envelope's `data` object, or a bare object that is not an envelope.
QJsonObject riskRecord(const RestResult &r)
{
    // A body or `data` that is not an object comes out as an empty object, which callers take as
    // "no record". So {"success": true} gives an empty record, while an object with neither key is
    // returned whole.
    const QJsonObject body = r.body.toObject();
    if (body.contains(QLatin1String("data")) || body.contains(QLatin1String("success")))
        return body.value(QLatin1String("data")).toObject();
    return body;
}

// The text carries no zone suffix, hence the conversion first: 15:30 at UTC+5:30 becomes 10:00:00.
// Fractions of a second are dropped.
QString utcStamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace

// One fetch of risk, positions and orders, shared by the three answer callbacks. A failed answer
// fills its slot as well, so complete() means that all have answered, not that all succeeded.
// `generation` and `number` are fixed at the start and compared in finishLoad().
struct TradingStore::Load
{
    quint64 generation = 0;
    quint64 number = 0;
    std::optional<RestResult> risk;
    std::optional<RestResult> positions;
    std::optional<RestResult> orders;
    bool complete() const { return risk && positions && orders; }
};

TradingStore::TradingStore(RestClient &rest, LiveChannel &live, QuoteBook &quotes, AccountList &accounts,
                           SettingsStorage &settings, const Clock &clock, UserProvider currentUser, int tickBatchMs,
                           QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_live(live)
    , m_quotes(quotes)
    , m_settings(settings)
    , m_accounts(accounts)
    , m_clock(clock)
    , m_currentUser(std::move(currentUser))
{
    // Single-shot, and started by queueQuote() only when idle: a batch goes out one interval after
    // its first quote, however many follow.
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(tickBatchMs);
    connect(&m_batchTimer, &QTimer::timeout, this, &TradingStore::flushTicks);
}

TradingStore::~TradingStore()
{
    // The quote book is only referenced here, so the listener, which captures `this`, and the held
    // tokens have to be given back.
    m_quotes.removeListener(m_quoteListener);
    releaseHeldTokens();
}

void TradingStore::releaseHeldTokens()
{
    if (m_heldTokens.isEmpty())
        return;
    m_quotes.release(QList<qint64>(m_heldTokens.cbegin(), m_heldTokens.cend()));
    // Emptied together with the release, so that a later call does not give the same tokens back
    // twice.
    m_heldTokens.clear();
}

QString TradingStore::cleanId(const QJsonValue &id)
{
    QString text = JsonReader::toIdText(id);
    // The longer prefix has to come first: "client-standalone-42" becomes "42", whereas removing
    // "client-" first would leave "standalone-42". The first occurrence is removed wherever it
    // stands in the text.
    for (QLatin1StringView prefix : {QLatin1String("client-standalone-"), QLatin1String("client-")}) {
        const qsizetype at = text.indexOf(prefix);
        if (at >= 0)
            text.remove(at, prefix.size());
    }
    return text;
}

bool TradingStore::currentUserIsClient() const
{
    // Without a provider function the store behaves as if nobody were signed in.
    const auto user = m_currentUser ? m_currentUser() : std::nullopt;
    return user && Roles::isClient(user->role);
}

QString TradingStore::topicId(const QString &clientId) const
{
    // A client only ever follows its own account, whatever id it was given.
    const auto user = m_currentUser ? m_currentUser() : std::nullopt;
    if (user && Roles::isClient(user->role))
        return user->idText();
    return cleanId(clientId);
}

// Callers finish changing the state before they call this, since slots may read any of it. Several
// bits in one call give one signal each, followed by a single changed() at the end; no bits give
// no signal at all.
void TradingStore::notify(unsigned changes)
{
    if (changes == NoChange)
        return;
    if (changes & SelectionChange)
        Q_EMIT selectedClientChanged();
    if (changes & LoadingChange)
        Q_EMIT loadingChanged(m_loading);
    if (changes & ErrorChange)
        Q_EMIT errorChanged(m_error);
    if (changes & BalanceChange)
        Q_EMIT balanceChanged();
    if (changes & PositionsChange)
        Q_EMIT positionsChanged();
    if (changes & OrdersChange)
        Q_EMIT ordersChanged();
    if (changes & TicksChange)
        Q_EMIT ticksChanged();
    Q_EMIT changed();
}

// Returns the bit instead of emitting, so that callers can join it with other changes into one
// notify(). An unchanged value gives NoChange.
unsigned TradingStore::setLoading(bool loading)
{
    if (m_loading == loading)
        return NoChange;
    m_loading = loading;
    return LoadingChange;
}

unsigned TradingStore::setError(const QString &error)
{
    if (m_error == error)
        return NoChange;
    m_error = error;
    return ErrorChange;
}

unsigned TradingStore::clearData()
{
    // The bits are worked out before anything is emptied, because only the old contents tell
    // whether there is a change to report.
    unsigned changes = NoChange;
    if (m_balance || m_rawRisk)
        changes |= BalanceChange;
    if (!m_positions.isEmpty())
        changes |= PositionsChange;
    if (!m_orders.isEmpty())
        changes |= OrdersChange;
    m_balance.reset();
    m_rawRisk.reset();
    m_positions.clear();
    // Held tokens belong to the positions just dropped. m_ticks stays, so prices already received
    // remain readable for the next account.
    releaseHeldTokens();
    m_orders.clear();
    changes |= setError(QString());
    changes |= setLoading(false);
    return changes;
}

void TradingStore::setSelectedClient(const QJsonValue &id, const QString &name)
{
    const QString clean = cleanId(id);
    if (clean.isEmpty()) {
        // An empty id would address "/risk/client/" and the topics of nobody.
        qCWarning(lcBalanceStore) << "Ignoring selection of a client without id";
        return;
    }
    // Order matters: the old topics are cancelled and the generation raised before the data is
    // cleared, so that nothing meant for the previous client can fill the emptied store. Selecting
    // the same client again takes the same way and amounts to a full reload.
    unsubscribeAll();
    ++m_generation;
    m_selectedClientId = clean;
    m_selectedClientName = name;
    const unsigned changes = SelectionChange | clearData();
    m_settings.saveLastClient(LastClient{clean, name});
    // Listeners see the new selection with empty data first; the loading flag follows from
    // fetchInitialData().
    notify(changes);

    fetchInitialData(clean);
    subscribeToRisk(clean);
    subscribeToOrders(clean);
    subscribeToPositions(clean);
    Q_EMIT clientSelected(clean);
}

QString TradingStore::viewedAccountId() const
{
    // A client user gets their own account even while nothing is selected.
    const auto user = m_currentUser ? m_currentUser() : std::nullopt;
    if (user && Roles::isClient(user->role))
        return user->idText();
    return m_selectedClientId;
}

// Does not touch the saved last client, which lets initializeClient() clear first and still
// restore it afterwards.
void TradingStore::clearSelection()
{
    unsubscribeAll();
    ++m_generation;
    unsigned changes = clearData();
    // Null strings mark "nothing selected", so a second call in a row reports no SelectionChange.
    if (!m_selectedClientId.isNull() || !m_selectedClientName.isNull())
        changes |= SelectionChange;
    m_selectedClientId = QString();
    m_selectedClientName = QString();
    notify(changes);
}

// Picks the account to start with: a client user gets their own, and another user gets the saved
// client back if the client list still contains it. clientInitialized() ends every path except
// one, a list answer that has been overtaken by another selection or user.
void TradingStore::initializeClient()
{
    // Whatever the previous user had selected does not carry over to this sign-in.
    clearSelection();
    const auto user = m_currentUser ? m_currentUser() : std::nullopt;
    if (!user) {
        Q_EMIT clientInitialized();
        return;
    }
    if (Roles::isClient(user->role)) {
        qCInfo(lcBalanceStore) << "Auto-selecting current user as client";
        setSelectedClient(QJsonValue(user->idText()), user->username);
        Q_EMIT clientInitialized();
        return;
    }
    // Only a user who may read the client list can check the last client; for anyone else there is nothing to
    // restore, and the saved client stays for whoever works here next.
    const std::optional<LastClient> last = m_settings.readLastClient();
    if (!last || !user->hasPermission(Permission::ClientRead)) {
        Q_EMIT clientInitialized();
        return;
    }
    // Taken after clearSelection() raised it, so any selection or clearing from here on makes the
    // numbers differ.
    const quint64 generation = m_generation;
    const QString userId = user->idText();
    m_accounts.load(false, true, this, [this, last = *last, generation, userId](const AccountList::Lists &lists) {
        const auto now = m_currentUser ? m_currentUser() : std::nullopt;
        // Someone picked a client meanwhile, or another user signed in: this answer no longer decides anything.
        if (generation != m_generation || !now || now->idText() != userId)
            return;
        // A failed list says nothing about access, so the saved client is kept and can be tried at
        // the next sign-in.
        if (!lists.clients) {
            qCWarning(lcBalanceStore) << "Failed to verify last client access:" << lists.clientsError;
            Q_EMIT clientInitialized();
            return;
        }
        // The name counts only when one was saved; an empty one would match any client whose
        // username is empty.
        const bool accessible = std::any_of(lists.clients->cbegin(), lists.clients->cend(), [&last](const Client &c) {
            return c.matchesId(last.id) || (!last.name.isEmpty() && c.username == last.name);
        });
        if (accessible) {
            qCInfo(lcBalanceStore) << "Restoring valid last client:" << last.id;
            setSelectedClient(QJsonValue(last.id), last.name);
        } else {
            qCInfo(lcBalanceStore) << "Discarding last client: no longer accessible.";
            m_settings.saveLastClient(std::nullopt);
        }
        Q_EMIT clientInitialized();
    });
}

// Asks for the risk record alone and feeds it through handleRiskMessage(), as if it had come over
// the live channel. The loading and error states are not involved, and a failed answer changes
// nothing.
void TradingStore::refreshRisk()
{
    const auto user = m_currentUser ? m_currentUser() : std::nullopt;
    if (!user)
        return;
    const bool client = Roles::isClient(user->role);
    if (!client && m_selectedClientId.isEmpty())
        return;
    const quint64 generation = m_generation;
    auto apply = [this, generation](const RestResult &r) {
        // Another client is active now, or the answer is a refusal: the figures shown stay.
        if (generation != m_generation || !r.accepted())
            return;
        const QJsonObject risk = riskRecord(r);
        if (!risk.isEmpty())
            handleRiskMessage(risk);
    };
    if (client)
        m_rest.get("/trader/risk", this, apply);
    else
        m_rest.get(RestClient::path(u"/risk/client/%1", m_selectedClientId), this, apply);
}

// Starts a load without cancelling one still running; finishLoad() decides which of them counts. A
// reload after an order message keeps the generation, so the load number is what tells the two
// apart.
void TradingStore::fetchInitialData(const QString &clientId)
{
    const auto user = m_currentUser ? m_currentUser() : std::nullopt;
    if (!user)
        return;
    const QString id = cleanId(clientId);
    const bool client = Roles::isClient(user->role);
    if (!client && id.isEmpty())
        return;

    // Each callback holds a share, so the record lives until the last of the three is gone.
    auto load = std::make_shared<Load>();
    load->generation = m_generation;
    load->number = ++m_loadCounter;
    m_latestLoad = load->number;
    notify(setLoading(true) | setError(QString()));

    // Builds the callback for one slot, named by a member pointer. The answers may come in any
    // order; whichever fills the last slot runs finishLoad().
    auto answer = [this, load](std::optional<RestResult> Load::*slot) {
        return [this, load, slot](const RestResult &r) {
            (*load).*slot = r;
            if (load->complete())
                finishLoad(load);
        };
    };
    if (client) {
        // Read once, so that both ends of the 30-day order window are measured from the same
        // moment.
        const QDateTime now = m_clock.now();
        m_rest.get("/trader/risk", this, answer(&Load::risk));
        m_rest.get("/trader/positions/open", this, answer(&Load::positions));
        QueryParams query;
        query.add(QStringLiteral("page"), 0)
            .add(QStringLiteral("size"), 100)
            .add(QStringLiteral("startDate"), utcStamp(now.addDays(-30)))
            .add(QStringLiteral("endDate"), utcStamp(now));
        m_rest.get("/trader/orders", query, this, answer(&Load::orders));
    } else {
        m_rest.get(RestClient::path(u"/risk/client/%1", id), this, answer(&Load::risk));
        m_rest.get(RestClient::path(u"/positions/client/%1", id), this, answer(&Load::positions));
        m_rest.get(RestClient::path(u"/orders/client/%1", id), this, answer(&Load::orders));
    }
}

// Applies a completed load. With loads 3 and 4 running, 4 finishing first sets m_appliedLoad to 4
// and 3 is then dropped; if 3 finishes first it is applied, but the loading flag stays on until 4
// is in.
void TradingStore::finishLoad(const std::shared_ptr<Load> &load)
{
    // Another client is active now, or a newer load of this one has already been applied.
    if (load->generation != m_generation || load->number < m_appliedLoad)
        return;
    const bool latest = load->number == m_latestLoad;
    // Risk and positions are both required, and without either the data shown stays. A refused
    // order request does not count as a failure here. m_appliedLoad is not raised, so another load
    // still running can supply the data.
    if (!load->risk->accepted() || !load->positions->accepted()) {
        qCWarning(lcBalanceStore) << "Failed to fetch client data:"
                                  << (!load->risk->accepted() ? load->risk->errorString : load->positions->errorString);
        notify(setError(kFetchFailed) | (latest ? setLoading(false) : NoChange));
        return;
    }
    const QJsonObject riskData = riskRecord(*load->risk);
    // Without a risk record the whole answer is left unused, positions and orders included, and no
    // error is set.
    if (riskData.isEmpty()) {
        notify(latest ? setLoading(false) : NoChange);
        return;
    }
    m_appliedLoad = load->number;

    const Risk risk = Risk::fromJson(riskData);
    m_rawRisk = risk;
    // The loaded figure comes from the risk record; the next batch of ticks replaces it with the
    // sum over the positions.
    m_balance = AccountSummary::fromRisk(risk, risk.loadPnl());

    m_positions.clear();
    QList<qint64> tokens;
    QSet<qint64> seen;
    for (const QJsonValue &v : listOf(load->positions->data())) {
        if (!v.isObject())
            continue;
        Position p = Position::fromJson(v.toObject());
        // Two positions in one instrument, say with different product types, are both kept but ask
        // for its token once. Token 0 means no instrument to follow.
        if (p.instrumentToken != 0 && !seen.contains(p.instrumentToken)) {
            seen.insert(p.instrumentToken);
            tokens.append(p.instrumentToken);
        }
        m_positions.append(std::move(p));
    }

    // Emptied even when the order request was refused, in which case the list stays empty.
    m_orders.clear();
    if (load->orders->accepted()) {
        for (const QJsonValue &v : listOf(load->orders->data())) {
            if (v.isObject())
                m_orders.append(Order::fromJson(v.toObject()));
        }
    }

    notify(BalanceChange | PositionsChange | OrdersChange | (latest ? setLoading(false) : NoChange));

    if (!tokens.isEmpty()) {
        subscribeToTicks();
        subscribeMarketTicks(tokens);
    }
}

void TradingStore::subscribeToRisk(const QString &clientId)
{
    // The handle is kept so that unsubscribeAll() can cancel the topic and listenedDestinations()
    // can name it.
    m_riskSub = m_live.subscribe(
        QStringLiteral("/topic/user/%1/risk").arg(topicId(clientId)),
        [this](const QJsonValue &v) { handleRiskMessage(v); }, this);
}

void TradingStore::subscribeToOrders(const QString &clientId)
{
    m_ordersSub = m_live.subscribe(
        QStringLiteral("/topic/user/%1/orders").arg(topicId(clientId)),
        [this](const QJsonValue &v) { handleOrdersMessage(v); }, this);
}

void TradingStore::subscribeToPositions(const QString &clientId)
{
    m_positionsSub = m_live.subscribe(
        QStringLiteral("/topic/user/%1/positions").arg(topicId(clientId)),
        [this](const QJsonValue &v) { handlePositionsMessage(v); }, this);
}

bool TradingStore::followsQuotes() const
{
    // A non-zero id alone is not enough, as the book may have dropped the listener since it was
    // added.
    return m_quoteListener != 0 && m_quotes.hasListener(m_quoteListener) && m_quotes.isFollowing();
}

void TradingStore::subscribeToTicks()
{
    if (followsQuotes())
        return;
    // A sign-out makes the live channel forget every listener: the book follows the quotes again.
    m_quotes.removeListener(m_quoteListener);
    m_quoteListener = m_quotes.addListener([this](const QuoteBook::Quote &q) { queueQuote(q); }, this);
}

// Covers the three account topics only. The quote listener carries over from one client to the
// next, and the tokens are given back by clearData().
void TradingStore::unsubscribeAll()
{
    m_riskSub.cancel();
    m_ordersSub.cancel();
    m_positionsSub.cancel();
}

QStringList TradingStore::listenedDestinations() const
{
    QStringList out;
    if (followsQuotes())
        out.append(QStringLiteral("/topic/ticks"));
    for (const LiveSubscription *s : {&m_riskSub, &m_ordersSub, &m_positionsSub}) {
        if (s->isActive())
            out.append(s->destination());
    }
    return out;
}

// Takes a raw message down the same path as a quote from the book; one that cannot be read as a
// quote is ignored.
void TradingStore::queueTick(const QJsonValue &message)
{
    if (const std::optional<QuoteBook::Quote> q = QuoteBook::read(message.toObject()))
        queueQuote(*q);
}

void TradingStore::queueQuote(const QuoteBook::Quote &quote)
{
    // Only quotes keyed by `token` count here (the quote board also takes `instrumentToken`).
    if (!quote.has(QuoteBook::TokenField))
        return;
    // The quote's time is not kept: its text would be freed here, inside the batch, once the book moved on.
    Tick &pending = m_pendingTicks[quote.tick.token];
    pending = quote.tick;
    pending.timestamp = QJsonValue();
    // A running timer is not restarted, since a steady stream of quotes would then put the flush
    // off without end.
    if (!m_batchTimer.isActive())
        m_batchTimer.start();
}

void TradingStore::flushTicks()
{
    if (m_pendingTicks.isEmpty())
        return;
    // Quotes that arrive while the batch is applied wait for the next one.
    m_pendingTicks.swap(m_batch);
    updateTicks(m_batch);
    // m_batch has to be empty before the next swap makes it the pending table, or old quotes would
    // be applied again. Removing entries does not shrink a QHash, so the table's space is reused.
    m_batch.removeIf([](const auto &) { return true; });
}

const Tick *TradingStore::tick(qint64 token) const
{
    const auto it = m_ticks.constFind(token);
    return it == m_ticks.constEnd() ? nullptr : &it.value();
}

double TradingStore::lastQuotePrice(qint64 token) const
{
    const Tick *t = tick(token);
    // 0.0 doubles as "no quote yet", and handlePositionsMessage() tests for it.
    return t ? t->ltp : 0.0;
}

// Sums the P&L of all positions at their latest quotes. A position without any price is left out:
// with +120, -50 and one unpriced position the total is 70.
double TradingStore::positionsPnl() const
{
    double total = 0.0;
    for (const Position &p : m_positions) {
        const Tick *quote = p.instrumentToken != 0 ? tick(p.instrumentToken) : nullptr;
        if (p.lastPrice(quote) == 0.0)
            continue;
        total += p.pnlAt(quote);
    }
    return total;
}

void TradingStore::updateTicks(const QHash<qint64, Tick> &batch)
{
    if (batch.isEmpty())
        return;
    // Stored before the revaluation below, because positionsPnl() looks prices up in m_ticks.
    for (auto it = batch.constBegin(); it != batch.constEnd(); ++it)
        m_ticks.insert(it.key(), it.value());

    unsigned changes = TicksChange;
    for (Position &p : m_positions) {
        const auto it = batch.constFind(p.instrumentToken);
        // Positions outside the batch keep their figures; token 0 matches no quote.
        if (p.instrumentToken == 0 || it == batch.constEnd())
            continue;
        p.ltp = it->ltp;
        p.pnl = p.pnlAt(&it.value());
        changes |= PositionsChange;
    }
    if (m_balance && m_rawRisk) {
        // The total runs over all positions, not just those in the batch, so the other positions
        // still count at their earlier quotes.
        m_balance = m_balance->withPnl(positionsPnl());
        changes |= BalanceChange;
    }
    notify(changes);
}

void TradingStore::subscribeMarketTicks(const QList<qint64> &tokens)
{
    // Held once per token; every token of the call is asked for, held already or not (a reload or a new
    // position asks the server again).
    QList<qint64> fresh;
    // With 5 already held, a call for 5 and 9 gives 9 as fresh and passes both as the second list.
    // Inserting on the way also reduces a token listed twice to one hold, which matches the single
    // release per token in releaseHeldTokens().
    for (qint64 token : tokens) {
        if (token != 0 && !m_heldTokens.contains(token)) {
            m_heldTokens.insert(token);
            fresh.append(token);
        }
    }
    m_quotes.acquire(fresh, tokens);
}

void TradingStore::handleRiskMessage(const QJsonValue &message)
{
    if (!message.isObject())
        return;
    const Risk risk = Risk::fromJson(message.toObject());
    m_rawRisk = risk;
    // Once there are positions, their own sum takes precedence over the message's figure, so the
    // balance agrees with the rows shown; without positions the message's figure is used.
    const double total = m_positions.isEmpty() ? risk.messagePnl() : positionsPnl();
    m_balance = AccountSummary::fromRisk(risk, total);
    notify(BalanceChange);
}

void TradingStore::handleOrdersMessage(const QJsonValue &message)
{
    bool terminal = false;
    unsigned changes = NoChange;
    for (const QJsonValue &v : recordsOf(message)) {
        if (!v.isObject())
            continue;
        Order order = Order::fromJson(v.toObject());
        // Remembered across the whole message, so several finished orders lead to one reload.
        terminal = terminal || order.isTerminal();
        const QString key = order.mergeKey();
        qsizetype at = -1;
        // An order without a key cannot be matched and is added as a new one.
        if (!key.isEmpty()) {
            for (qsizetype i = 0; i < m_orders.size(); ++i) {
                if (m_orders[i].mergeKey() == key) {
                    at = i;
                    break;
                }
            }
        }
        // A known order is replaced whole and keeps its place; a new one goes to the front.
        if (at >= 0)
            m_orders[at] = std::move(order);
        else
            m_orders.prepend(std::move(order));
        changes |= OrdersChange;
    }
    notify(changes);
    // Runs after notify(), so the order's new state is visible before the reload of risk,
    // positions and orders starts.
    if (terminal && hasSelectedClient()) {
        qCInfo(lcBalanceStore) << "Order terminal state detected, refreshing data...";
        fetchInitialData(m_selectedClientId);
    }
}

// Returns the index of the stored position, or -1. The id is tried over the whole list first, so
// an id match further down wins over an earlier match by symbol and product type. The second
// search also runs when the message has an id that no stored position carries.
qsizetype TradingStore::matchPosition(const Position &incoming) const
{
    if (incoming.id != 0) {
        for (qsizetype i = 0; i < m_positions.size(); ++i) {
            if (m_positions[i].id == incoming.id)
                return i;
        }
    }
    if (!incoming.symbol.isEmpty()) {
        for (qsizetype i = 0; i < m_positions.size(); ++i) {
            if (m_positions[i].symbol == incoming.symbol && m_positions[i].productType == incoming.productType)
                return i;
        }
    }
    return -1;
}

void TradingStore::handlePositionsMessage(const QJsonValue &message)
{
    unsigned changes = NoChange;
    QList<qint64> tokens;
    for (const QJsonValue &v : recordsOf(message)) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        Position incoming = Position::fromJson(o);
        // With neither an id nor a token there is nothing to track the position by.
        if (incoming.id == 0 && incoming.instrumentToken == 0)
            continue;
        const qsizetype at = matchPosition(incoming);
        // Closing a position that is not in the list is ignored. The token of a removed one stays
        // held until clearData() or the destructor releases it.
        if (incoming.closesPosition()) {
            if (at >= 0) {
                m_positions.removeAt(at);
                changes |= PositionsChange;
            }
            continue;
        }
        if (at >= 0) {
            // A reference into the list, so it must not be used after the assignment below
            // overwrites that entry.
            const Position &stored = m_positions[at];
            Position updated = Position::merged(stored, o);
            const double quoted = lastQuotePrice(updated.instrumentToken);
            // The message's own price is not used for a known position: with a quote of 101.5 and
            // a stored price of 100 the result is 101.5, and without a quote it stays 100.
            updated.ltp = quoted != 0.0 ? quoted : stored.ltp;
            // The P&L follows the quotes; a message without one keeps the last computed figure.
            if (!o.contains(QLatin1String("pnl")))
                updated.pnl = stored.pnl;
            m_positions[at] = std::move(updated);
        } else {
            // A new position has no stored price to fall back on, so the message's price stands
            // until a quote is known.
            const double quoted = lastQuotePrice(incoming.instrumentToken);
            if (quoted != 0.0)
                incoming.ltp = quoted;
            if (incoming.instrumentToken != 0)
                tokens.append(incoming.instrumentToken);
            // Copied now, because `incoming` is moved into the list before the signal needs the
            // token.
            const qint64 token = incoming.instrumentToken;
            m_positions.prepend(std::move(incoming));
            // Sent from inside the loop, when the position is already in the list but before
            // positionsChanged() has been emitted.
            Q_EMIT positionOpened(token);
        }
        changes |= PositionsChange;
    }
    notify(changes);
    if (!tokens.isEmpty()) {
        // Without the quote listener a first position of an account would never be revalued.
        subscribeToTicks();
        subscribeMarketTicks(tokens);
    }
}

/*
 * Holds the state behind an order ticket, from entries and searches to the request that places the
 * order, and reports changes through signals. Choosing an instrument subscribes to its ticks in
 * the store; from then on the store's quotes drive the shown prices, the stale warning and the
 * price entry. Placing checks permission and fields, locks out a second press, posts the body for
 * the login's kind, and finishPlace turns the answer into an error or success text. Generation
 * counters drop late answers about accounts or instruments that no longer apply, and one
 * single-shot timer ends the success text.
 */
#include "app/ticket/ticketmodel.h"

#include "app/trading/accountlist.h"
#include "app/trading/feedstate.h"
#include "app/trading/symbolsearch.h"
#include "app/trading/tradingstore.h"
#include "model/format.h"
#include "model/jsonreader.h"
#include "net/auth/authstore.h"
#include "net/auth/permissions.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcOrderTicket, "OrderTicket")

namespace {

/// A list answer: the envelope's `data` as a list, or the `content` of a page.
QJsonArray listOf(const RestResult &r)
{
    const QJsonValue data = r.data();
    if (data.isObject())
        return JsonReader::toArray(data.toObject().value(QLatin1String("content")));
    return JsonReader::toArray(data);
}

// Writes an explicit JSON null for an absent number, so the key stays in the body instead of being
// left out or sent as 0.
QJsonValue numberOrNull(bool present, double v)
{
    return present ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
}

} // namespace

TicketModel::TicketModel(RestClient &rest, TradingStore &store, AuthStore &auth, AccountList &accountList,
                         int searchDebounceMs, int successMs, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_store(store)
    , m_auth(auth)
    , m_accountList(accountList)
    , m_requestId([] { return QUuid::createUuid().toString(QUuid::WithoutBraces); })
    , m_search(new SymbolSearch(rest, SymbolSearch::Style::Field, searchDebounceMs, lcOrderTicket, this))
{
    // The search reports through the same changed signal as everything else, so a listener needs
    // one connection to follow the results as well.
    connect(m_search, &SymbolSearch::resultsChanged, this, &TicketModel::changed);

    m_successTimer.setSingleShot(true);
    m_successTimer.setInterval(successMs);
    // After a MARKET order the timer clears the success text and closes the ticket; after a LIMIT
    // order it only clears the text and the ticket stays open. The type comes from m_successType,
    // recorded when the order was accepted, because the entry may have been switched since.
    connect(&m_successTimer, &QTimer::timeout, this, [this] {
        const bool closeTicket = m_successType == QLatin1String("MARKET");
        m_success.clear();
        Q_EMIT changed();
        if (closeTicket)
            close();
    });

    // The price is moved first and the stale text remembered before the signal, so listeners read
    // the new price and the next feed tick does not announce the same warning again.
    connect(&m_store, &TradingStore::ticksChanged, this, [this] {
        followPrice();
        m_shownStaleText = staleText();
        Q_EMIT changed();
    });
    // A quote grows older without any new tick arriving, so the feed's own tick re-reads the
    // warning. Comparing with the text last remembered keeps changed quiet while the wording stays
    // the same.
    connect(&m_store.feedState(), &FeedState::ticked, this, [this] {
        const QString text = staleText();
        if (text != m_shownStaleText) {
            m_shownStaleText = text;
            Q_EMIT changed();
        }
    });
}

TicketModel::~TicketModel() = default;

// ---------------------------------------------------------------------------------------------------------------
// Accounts

QList<TicketAccount> TicketModel::filterAccounts(const QList<TicketAccount> &accounts, const QString &text)
{
    const QString needle = text.trimmed();
    QList<TicketAccount> out;
    for (const TicketAccount &a : accounts) {
        // The limit counts matches, not accounts looked at: a match far down the list is still
        // found as long as fewer than 15 came before it.
        if (out.size() >= kAccountsShown)
            break;
        if (needle.isEmpty() || a.username.contains(needle, Qt::CaseInsensitive) || a.id.contains(needle))
            out.append(a);
    }
    return out;
}

bool TicketModel::isStaff() const
{
    return m_auth.isStaff();
}

bool TicketModel::isSuperRole() const
{
    return m_auth.isStaff() && m_auth.isSuperRole();
}

bool TicketModel::canPlace() const
{
    if (m_auth.isClient())
        return true;
    return m_auth.isStaff() && m_auth.hasPermission(Permission::TradingExecute);
}

void TicketModel::loadAccounts()
{
    const std::optional<User> user = m_auth.user();
    // Without the client list there is nothing to offer; the active client can still be traded for.
    if (!user || !m_auth.hasPermission(Permission::ClientRead))
        return;
    // Each load takes the next number. If the ticket is opened again before the answer arrives,
    // the older answer no longer matches and is dropped in the callback.
    const quint64 generation = ++m_accountsGeneration;
    const qint64 userId = JsonReader::toId(user->id);
    const bool superRole = isSuperRole();
    // Without the dealer list the hierarchy is the user alone: the clients directly under them.
    const bool withUsers = m_auth.hasPermission(Permission::UserRead);
    m_accountList.load(
        withUsers, true, this, [this, generation, userId, superRole, withUsers](const AccountList::Lists &lists) {
            if (generation != m_accountsGeneration)
                return;
            // A missing dealer list counts as a failure only when it was asked for. On failure
            // m_accounts keeps the entries of the last successful load.
            if ((withUsers && !lists.users) || !lists.clients) {
                qCWarning(lcOrderTicket) << "Failed to load the account list";
                return;
            }
            m_accounts.clear();
            const QList<Client> clients =
                AccountList::accountsFor(userId, superRole, lists.users.value_or(QList<StaffUser>()), *lists.clients);
            for (const Client &c : clients)
                m_accounts.append(TicketAccount{QString::number(c.id), c.username});
            Q_EMIT changed();
        });
}

// Staff start with the client selected in the store, shown by id when it has no name, or with no
// account at all. Any other login gets its own user as the account. Runs on each open, so an
// account picked in an earlier showing does not carry over.
void TicketModel::preselectAccount()
{
    m_accountSearch.clear();
    m_accountListOpen = false;
    if (isStaff()) {
        if (m_store.hasSelectedClient()) {
            const QString id = m_store.selectedClientId();
            const QString name = m_store.selectedClientName();
            m_account = TicketAccount{id, name.isEmpty() ? id : name};
        } else {
            m_account.reset();
        }
        return;
    }
    const std::optional<User> user = m_auth.user();
    if (user)
        m_account = TicketAccount{user->idText(), user->username};
    else
        m_account.reset();
}

QString TicketModel::ownAccountLine() const
{
    if (!m_account)
        return QString();
    return QStringLiteral("%1 (#%2)").arg(m_account->username.toUpper(), m_account->id);
}

QString TicketModel::accountFieldText() const
{
    return m_account ? m_account->username : m_accountSearch;
}

void TicketModel::setAccountSearchText(const QString &text)
{
    if (!isStaff())
        return;
    // Typing drops the chosen account, so place refuses with the missing fields text until one is
    // picked again. An order cannot go to an account whose name is no longer in the field.
    m_account.reset();
    m_accountSearch = text;
    m_accountListOpen = true;
    Q_EMIT changed();
}

void TicketModel::setAccountListOpen(bool open)
{
    // Closing is allowed for every login, opening only for staff, since other logins have no
    // account to choose.
    if (m_accountListOpen == open || (open && !isStaff()))
        return;
    m_accountListOpen = open;
    Q_EMIT changed();
}

void TicketModel::chooseAccount(const TicketAccount &account)
{
    if (!isStaff())
        return;
    m_account = account;
    m_accountSearch.clear();
    m_accountListOpen = false;
    // Sent only for a pick from here; the preselection in open sets the account without this
    // signal.
    Q_EMIT accountChosen();
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------------------------------
// Opening

void TicketModel::open(const std::optional<Symbol> &instrument)
{
    // "Order placed!" belongs to the previous showing; its pending close must not close this one.
    m_successTimer.stop();
    m_success.clear();
    if (isStaff())
        loadAccounts();
    preselectAccount();
    // Without a given instrument the one from the previous showing stays, as do quantity, prices
    // and product.
    if (instrument)
        setInstrument(*instrument);
    Q_EMIT changed();
}

void TicketModel::close()
{
    m_accountListOpen = false;
    m_resultsOpen = false;
    // Stops the success timer before closeRequested goes out, so a close by hand is not followed
    // by a second request when the pause runs out.
    closed();
    Q_EMIT closeRequested();
    Q_EMIT changed();
}

void TicketModel::closed()
{
    m_successTimer.stop();
}

// ---------------------------------------------------------------------------------------------------------------
// Instrument

QString TicketModel::instrumentSearchText() const
{
    return m_search->text();
}

QString TicketModel::instrumentFieldText() const
{
    return m_instrument ? m_instrument->tradingsymbol : m_search->text();
}

const QList<Symbol> &TicketModel::results() const
{
    return m_search->results();
}

void TicketModel::setInstrumentSearchText(const QString &text)
{
    // Compares with the text shown, which is the trading symbol once an instrument is chosen.
    // Writing that same symbol back into the field therefore does not drop the choice or start a
    // new search.
    if (text == instrumentFieldText())
        return;
    m_instrument.reset();
    // Makes a lot size answer still under way for the dropped instrument arrive with an old
    // number, so it is ignored.
    ++m_instrumentGeneration;
    m_search->setText(text);
    m_resultsOpen = text.trimmed().size() >= SymbolSearch::minimumChars;
    Q_EMIT changed();
}

void TicketModel::setResultsOpen(bool open)
{
    if (m_resultsOpen == open)
        return;
    m_resultsOpen = open;
    Q_EMIT changed();
}

void TicketModel::chooseInstrument(const Symbol &symbol)
{
    setInstrument(symbol);
    Q_EMIT changed();
}

void TicketModel::setInstrument(const Symbol &symbol)
{
    // The same instrument again (a watchlist row after the search): its known lot size stays.
    const std::optional<double> knownLot =
        m_instrument && symbol.instrumentToken != 0 && m_instrument->instrumentToken == symbol.instrumentToken
        ? m_instrument->lotSize
        : std::nullopt;
    // The previous instrument is overwritten here, which is why its lot size had to be read
    // beforehand. A token of 0 identifies nothing and never counts as the same instrument.
    m_instrument = symbol;
    if (!m_instrument->lotSize)
        m_instrument->lotSize = knownLot;
    // Must rise before completeInstrument runs, because that call captures the number its answer
    // is checked against.
    ++m_instrumentGeneration;
    m_search->clear();
    m_resultsOpen = false;
    // The ticket reads the store's quotes: make sure the store hears them even when the account holds no
    // position yet, then ask the server to stream this instrument.
    m_store.subscribeToTicks();
    m_store.subscribeMarketTicks({symbol.instrumentToken});
    followPrice();
    completeInstrument();
}

void TicketModel::completeInstrument()
{
    // A watchlist row carries no lot size; the script record has it.
    if (!m_instrument || m_instrument->lotSize || m_instrument->tradingsymbol.isEmpty())
        return;
    const quint64 generation = m_instrumentGeneration;
    const Symbol wanted = *m_instrument;
    m_rest.get("/market/search", QueryParams{{QStringLiteral("query"), wanted.tradingsymbol.toUpper()}}, this,
               [this, generation, wanted](const RestResult &r) {
                   // The answer is used only if no instrument was chosen or dropped since the
                   // request. A failed request leaves the lot size unset, and quantityStep then
                   // falls back to 1.
                   if (generation != m_instrumentGeneration || !m_instrument || !r.ok || r.sessionChanged)
                       return;
                   for (const QJsonValue &v : listOf(r)) {
                       const Symbol found = Symbol::fromJson(v.toObject());
                       // The token decides when there is one. Without it symbol and exchange must
                       // both match, because the same trading symbol can be listed on more than
                       // one exchange.
                       const bool same = wanted.instrumentToken != 0
                           ? found.instrumentToken == wanted.instrumentToken
                           : found.tradingsymbol == wanted.tradingsymbol && found.exchange == wanted.exchange;
                       // A matching record without a lot size does not end the search; a later
                       // match may still carry one.
                       if (!same || !found.lotSize)
                           continue;
                       m_instrument->lotSize = found.lotSize;
                       if (m_instrument->name.isEmpty())
                           m_instrument->name = found.name;
                       Q_EMIT changed();
                       return;
                   }
               });
}

const Tick *TicketModel::quoteOf(const Symbol &symbol) const
{
    return symbol.instrumentToken != 0 ? m_store.tick(symbol.instrumentToken) : nullptr;
}

const Tick *TicketModel::quote() const
{
    return m_instrument ? quoteOf(*m_instrument) : nullptr;
}

QString TicketModel::bidText() const
{
    const Tick *q = quote();
    return q ? Format::money(q->bid != 0 ? q->bid : q->ltp) : QString();
}

QString TicketModel::askText() const
{
    const Tick *q = quote();
    return q ? Format::money(q->ask != 0 ? q->ask : q->ltp) : QString();
}

QString TicketModel::staleText() const
{
    if (!m_instrument || !quote())
        return QString();
    const FeedState &feed = m_store.feedState();
    if (!feed.isStale(m_instrument->instrumentToken))
        return QString();
    return QStringLiteral("Stale price: ") + feed.ageText(m_instrument->instrumentToken);
}

// In MARKET the price copies the last price on every tick. In LIMIT it is filled only while it is
// 0: with a last price of 1532.65 an empty entry becomes 1532.65 and then stays there when the
// market moves to 1533.
void TicketModel::followPrice()
{
    const Tick *q = quote();
    if (!q)
        return;
    if (m_orderType == QLatin1String("MARKET") || m_price == 0)
        m_price = q->ltp;
}

// ---------------------------------------------------------------------------------------------------------------
// Entries

void TicketModel::setOrderType(const QString &type)
{
    // Anything but the exact text LIMIT means MARKET, so m_orderType holds one of two values and
    // the comparisons elsewhere can rely on that.
    const QString t = type == QLatin1String("LIMIT") ? QStringLiteral("LIMIT") : QStringLiteral("MARKET");
    if (t == m_orderType)
        return;
    m_orderType = t;
    // Switching to MARKET replaces a typed limit price with the last price. Switching to LIMIT
    // keeps the market price reached so far as the starting value.
    followPrice();
    Q_EMIT changed();
}

void TicketModel::setQuantity(double units)
{
    if (units == m_quantity)
        return;
    m_quantity = units;
    Q_EMIT changed();
}

void TicketModel::setPrice(double price)
{
    // In MARKET the price belongs to the quote, so typing and the keyboard steps, which also end
    // here, have no effect.
    if (price == m_price || m_orderType != QLatin1String("LIMIT"))
        return;
    m_price = price;
    // A limit price set to 0 is refilled from the quote at once, if there is one.
    followPrice();
    Q_EMIT changed();
}

void TicketModel::setTriggerPrice(double price)
{
    if (price == m_triggerPrice)
        return;
    m_triggerPrice = price;
    Q_EMIT changed();
}

void TicketModel::setSide(const QString &side)
{
    const QString s = side == QLatin1String("SELL") ? QStringLiteral("SELL") : QStringLiteral("BUY");
    if (s == m_side)
        return;
    m_side = s;
    Q_EMIT changed();
}

double TicketModel::stepped(double value, double step, int direction)
{
    if (!(step > 0) || direction == 0)
        return value;
    // A tolerance of a millionth of a step keeps 1532.65 on its tick although 1532.65 / 0.05 is not exact.
    const double steps = value / step;
    // With a step of 0.05, 1532.67 is 30653.4 steps: up gives floor 30653 plus 1, so 1532.70, and
    // down gives ceil 30654 minus 1, so 1532.65. A value already on a multiple moves one full
    // step.
    const double next = direction > 0 ? std::floor(steps + 1e-6) + 1 : std::ceil(steps - 1e-6) - 1;
    // Rounding to two decimals removes the binary residue of the multiplication. Stepping down
    // from 0 gives a negative result, which the next line raises to 0.
    const double result = std::round(next * step * 100.0) / 100.0;
    return std::max(0.0, result);
}

double TicketModel::quantityStep() const
{
    const auto lot = m_instrument ? m_instrument->lotSize : std::nullopt;
    return lot && *lot > 0 ? *lot : 1.0;
}

void TicketModel::stepQuantity(int direction)
{
    // With a lot of 25, a quantity of 60 goes up to 75 or down to 50, so the keys bring an odd
    // quantity back to whole lots.
    setQuantity(stepped(m_quantity, quantityStep(), direction));
}

void TicketModel::stepPrice(int direction)
{
    setPrice(stepped(m_price, kPriceTick, direction));
}

void TicketModel::stepTriggerPrice(int direction)
{
    setTriggerPrice(stepped(m_triggerPrice, kPriceTick, direction));
}

void TicketModel::setProduct(const QString &product)
{
    // Case is ignored here, unlike for side and order type; everything but MIS becomes NRML.
    const QString p = product.toUpper() == QLatin1String("MIS") ? QStringLiteral("MIS") : QStringLiteral("NRML");
    if (p == m_product)
        return;
    m_product = p;
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------------------------------
// Placing

RestPath TicketModel::placePath() const
{
    return isStaff() ? RestPath("/orders/place") : RestPath("/trader/orders");
}

// The two endpoints expect different bodies. Staff name the client and send price 0 for a market
// order; other logins send no account, call the order type "type", send a null price for a market
// order, and add the instrument token. Keep both in step when adding a field.
QJsonObject TicketModel::placeBody(const QString &side, const QString &clientRequestId) const
{
    const Symbol symbol = m_instrument.value_or(Symbol());
    const bool limit = m_orderType == QLatin1String("LIMIT");
    // A trigger price typed earlier stays in the model after switching to MARKET but is sent as
    // null, as is a trigger of 0.
    const QJsonValue trigger = numberOrNull(limit && m_triggerPrice > 0, m_triggerPrice);
    if (isStaff()) {
        return QJsonObject{
            {QStringLiteral("clientId"), m_account ? m_account->id : QString()},
            {QStringLiteral("symbol"), symbol.tradingsymbol},
            {QStringLiteral("exchange"), symbol.exchange},
            {QStringLiteral("side"), side},
            {QStringLiteral("quantity"), m_quantity},
            {QStringLiteral("price"), limit ? m_price : 0.0},
            {QStringLiteral("triggerPrice"), trigger},
            {QStringLiteral("orderType"), m_orderType},
            {QStringLiteral("productType"), m_product.toUpper()},
            {QStringLiteral("clientRequestId"), clientRequestId},
        };
    }
    return QJsonObject{
        {QStringLiteral("symbol"), symbol.tradingsymbol},
        {QStringLiteral("side"), side},
        {QStringLiteral("type"), m_orderType},
        {QStringLiteral("quantity"), m_quantity},
        {QStringLiteral("price"), numberOrNull(limit, m_price)},
        {QStringLiteral("triggerPrice"), trigger},
        {QStringLiteral("productType"), m_product},
        {QStringLiteral("exchange"), symbol.exchange.isEmpty() ? QStringLiteral("NSE") : symbol.exchange},
        {QStringLiteral("instrumentToken"), numberOrNull(symbol.instrumentToken != 0, double(symbol.instrumentToken))},
        {QStringLiteral("clientRequestId"), clientRequestId},
    };
}

void TicketModel::place(const QString &side)
{
    // One order at a time: a second press or Enter is ignored until finishPlace clears the flag,
    // so a double press does not send two orders.
    if (m_sending)
        return;
    // The side is stored before the checks, so a refused press still changes the side that submit
    // uses next.
    m_side = side == QLatin1String("SELL") ? QStringLiteral("SELL") : QStringLiteral("BUY");
    if (!canPlace()) {
        setTexts(notPermittedText(), QString());
        Q_EMIT changed();
        return;
    }
    // Written as a negated comparison so that a quantity that is not a number is refused along
    // with zero and negative ones.
    if (!m_account || !m_instrument || !(m_quantity > 0)) {
        setTexts(missingFieldsText(), QString());
        Q_EMIT changed();
        return;
    }
    // A close still pending from the previous market order would otherwise hide the ticket while
    // this order is under way.
    m_successTimer.stop();
    setSending(true);
    setTexts(QString(), QString());
    const QString requestId = m_requestId();
    // Taken at the press, because the order type can be switched while the answer is awaited and
    // decides whether the ticket closes afterwards.
    const QString type = m_orderType;
    qCInfo(lcOrderTicket).noquote() << "Placing" << type << m_side << m_instrument->tradingsymbol << "for"
                                    << m_account->id;
    if (const QString stale = staleText(); !stale.isEmpty())
        qCInfo(lcOrderTicket).noquote() << "The ticket warned of a stale price:" << stale;
    // Comes after the sending flag and the cleared texts, so listeners see the waiting state
    // before the request goes out.
    Q_EMIT changed();
    m_rest.post(placePath(), placeBody(m_side, requestId), this,
                [this, type](const RestResult &r) { finishPlace(r, type); });
}

void TicketModel::finishPlace(const RestResult &r, const QString &orderType)
{
    bool accepted = false;
    if (r.ok) {
        const QJsonObject data = r.object();
        // A request can succeed while the order itself is refused, so the status is read before
        // r.accepted(). The server's reason is shown when it gives one.
        if (data.value(QLatin1String("status")).toString() == QLatin1String("REJECTED")) {
            const QString reason = data.value(QLatin1String("rejectionReason")).toString();
            setTexts(reason.isEmpty() ? rejectedText() : reason, QString());
        } else if (r.accepted()) {
            accepted = true;
            setTexts(QString(), placedText());
            // Set before the timer starts, since the timeout reads it to decide whether to close.
            m_successType = orderType;
            m_successTimer.start();
        } else {
            setTexts(::errorText(r, executionErrorText()), QString());
        }
    } else {
        setTexts(::errorText(r, placeFailedText(), ErrorTextOptions{true, true}), QString());
    }
    // Cleared on every outcome and before the signals, so a failed order can be retried and a
    // listener of placeFinished may place again at once. The entries are left as they were.
    setSending(false);
    Q_EMIT changed();
    Q_EMIT placeFinished(accepted);
}

void TicketModel::setSending(bool sending)
{
    m_sending = sending;
}

void TicketModel::setTexts(const QString &error, const QString &success)
{
    m_error = error;
    m_success = success;
}

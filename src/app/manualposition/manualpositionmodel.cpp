/*
 * Keeps the state behind the manual position window and turns it into one booking request. Setters
 * store a field, normalise it where needed, and announce it through touch(), so a view can redraw
 * from a single signal. The price has a second source: followQuote runs on ticks, on opening, and
 * when an instrument or price is set. open() refreshes account, time and client list for each
 * showing, while the other fields persist. execute() checks permission and fields, sends entry(),
 * and reports the outcome through the error or success text; success also starts the timer that
 * asks for closing.
 */
#include "app/manualposition/manualpositionmodel.h"

#include "app/trading/accountlist.h"
#include "app/trading/symbolsearch.h"
#include "app/trading/tradingstore.h"
#include "core/clock.h"
#include "model/tick.h"
#include "net/auth/permissions.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcManualPosition, "ManualPosition")

namespace {
// Rebuilding the time from hour and minute drops seconds and milliseconds, so 14:05:37.250 becomes
// 14:05:00.000 on the same date. Times must pass through here before they are compared by minute.
QDateTime toMinute(const QDateTime &dt)
{
    QDateTime out = dt;
    out.setTime(QTime(dt.time().hour(), dt.time().minute()));
    return out;
}
} // namespace

ManualPositionModel::ManualPositionModel(RestClient &rest, TradingStore &store, AccountList &accountList,
                                         const Clock &clock, std::function<bool(const QString &)> userHolds,
                                         ManualPositionTimings timings, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_store(store)
    , m_accountList(accountList)
    , m_clock(clock)
    , m_userHolds(std::move(userHolds))
    , m_timings(timings)
    , m_search(new SymbolSearch(rest, SymbolSearch::Style::Field, timings.searchDelayMs, lcManualPosition, this))
{
    m_drawnAt = m_clock.now();
    m_time = toMinute(m_drawnAt);

    // An answer opens the list (a short text, emptying the results, closes it again in setInstrumentSearchText).
    connect(m_search, &SymbolSearch::resultsChanged, this, [this] {
        m_instrumentListOpen = true;
        touch();
    });

    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(m_timings.closeDelayMs);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        // The text goes before closeRequested, so the window does not show the old success message
        // when it is opened again.
        m_success.clear();
        touch();
        Q_EMIT closeRequested();
    });

    // Ticks may arrive well after an instrument was chosen; this connection lets a still empty
    // price fill at that point.
    connect(&m_store, &TradingStore::ticksChanged, this, &ManualPositionModel::followQuote);
}

void ManualPositionModel::open()
{
    m_drawnAt = m_clock.now();
    // A time the user never touched follows the clock, so a window opened hours later does not book at the
    // moment the workspace started.
    if (!m_timeEdited || (m_time.isValid() && m_time > m_drawnAt))
        m_time = toMinute(m_drawnAt);
    // With no client selected in the store, the account and typed text of the previous showing
    // stay as they were.
    if (m_store.hasSelectedClient()) {
        m_accountId = m_store.selectedClientId();
        m_accountName = m_store.selectedClientName().isEmpty() ? m_accountId : m_store.selectedClientName();
        m_accountSearch.clear();
    }
    m_accountListOpen = false;
    m_instrumentListOpen = false;
    followQuote();
    touch();
    loadClients();
}

void ManualPositionModel::loadClients()
{
    // Without the client list the account is the active client alone.
    if (!m_userHolds || !m_userHolds(Permission::ClientRead))
        return;
    // The answer comes through a callback, so the window can be drawn before the clients are
    // there. On failure m_clients keeps its earlier content.
    m_accountList.load(false, true, this, [this](const AccountList::Lists &lists) {
        if (!lists.clients) {
            qCWarning(lcManualPosition).noquote() << "Failed to load clients:" << lists.clientsError;
            return;
        }
        m_clients = *lists.clients;
        touch();
    });
}

// Keeps the order of the input and stops at the limit, so empty text simply yields the first ten.
// The text "12" matches a username "Ab12" as well as the id 312.
QList<Client> ManualPositionModel::offeredClients(const QList<Client> &clients, const QString &text)
{
    QList<Client> out;
    for (const Client &c : clients) {
        if (out.size() >= kOfferedClients)
            break;
        if (text.isEmpty() || c.username.contains(text, Qt::CaseInsensitive) || QString::number(c.id).contains(text))
            out.append(c);
    }
    return out;
}

void ManualPositionModel::setAccountSearchText(const QString &text)
{
    m_accountSearch = text;
    // Typed text is not an account: with the id cleared, hasAccount() is false and execute()
    // refuses until a client is chosen.
    m_accountId.clear();
    m_accountName.clear();
    m_accountListOpen = true;
    touch();
}

void ManualPositionModel::chooseClient(const Client &client)
{
    m_accountId = QString::number(client.id);
    // A client without a username is shown by its id, so the account field is not blank after a
    // choice.
    m_accountName = client.username.isEmpty() ? m_accountId : client.username;
    m_accountSearch.clear();
    m_accountListOpen = false;
    Q_EMIT clientChosen();
    touch();
}

void ManualPositionModel::setAccountListOpen(bool open)
{
    if (m_accountListOpen == open)
        return;
    m_accountListOpen = open;
    touch();
}

QString ManualPositionModel::instrumentSearchText() const
{
    return m_search->text();
}

const QList<Symbol> &ManualPositionModel::instrumentResults() const
{
    return m_search->results();
}

void ManualPositionModel::setInstrumentSearchText(const QString &text)
{
    // Dropping the instrument makes instrumentFieldText() fall back to the typed text, and
    // execute() refuse until a new choice is made.
    m_instrument.reset();
    m_search->setText(text);
    // Must follow setText, whose effect on the results can run the handler that sets this flag to
    // true. Surrounding spaces do not count: " a " has one character and keeps the list closed.
    m_instrumentListOpen = text.trimmed().size() >= SymbolSearch::minimumChars;
    touch();
}

void ManualPositionModel::setInstrumentListOpen(bool open)
{
    if (m_instrumentListOpen == open)
        return;
    m_instrumentListOpen = open;
    touch();
}

void ManualPositionModel::chooseInstrument(const Symbol &symbol)
{
    // An answer arriving after the choice would open the list again through the resultsChanged
    // handler, so the search is cancelled first.
    m_search->cancel();
    m_instrument = symbol;
    m_instrumentListOpen = false;
    // Streams its quotes so that the price can follow the market.
    if (symbol.instrumentToken != 0 && !m_store.tick(symbol.instrumentToken)) {
        m_store.subscribeToTicks();
        m_store.subscribeMarketTicks({symbol.instrumentToken});
    }
    followQuote();
    touch();
}

std::optional<double> ManualPositionModel::quotePrice(const Symbol &symbol) const
{
    if (symbol.instrumentToken == 0)
        return std::nullopt;
    const Tick *tick = m_store.tick(symbol.instrumentToken);
    // Written as a negated comparison so that NaN is refused along with zero and negative prices.
    if (!tick || !(tick->ltp > 0))
        return std::nullopt;
    return tick->ltp;
}

// Fills the price only while it is not above zero, so neither a typed price nor one already taken
// is overwritten. With price 0 a tick of 101.5 sets 101.5, and a following tick of 102 changes
// nothing.
void ManualPositionModel::followQuote()
{
    if (!m_instrument || m_price > 0)
        return;
    if (const std::optional<double> last = quotePrice(*m_instrument)) {
        m_price = *last;
        touch();
    }
}

void ManualPositionModel::setSide(const QString &side)
{
    // The match is exact: any text other than "SELL", including "sell", gives BUY.
    m_side = side == QLatin1String("SELL") ? QStringLiteral("SELL") : QStringLiteral("BUY");
    touch();
}

void ManualPositionModel::setAmount(double amount)
{
    m_amount = amount;
    touch();
}

void ManualPositionModel::setAmountInLots(bool lots)
{
    m_inLots = lots;
    touch();
}

void ManualPositionModel::setPrice(double price)
{
    m_price = price;
    // Clearing the price hands it back to the market: setting 0 while the last price is 250 leaves
    // 250 in the field at once.
    followQuote();
    touch();
}

void ManualPositionModel::setProduct(const QString &product)
{
    m_product = product == QLatin1String("MIS") ? QStringLiteral("MIS") : QStringLiteral("NRML");
    touch();
}

void ManualPositionModel::setComment(const QString &comment)
{
    m_comment = comment;
    touch();
}

void ManualPositionModel::setTransactionTime(const QDateTime &time)
{
    // Set for a cleared time too; otherwise the next open() would fill the field again.
    m_timeEdited = true;
    if (!time.isValid()) {
        m_time = QDateTime();
    } else {
        // The cap is the moment of the last open(), not the current time. Both sides are cut to
        // the minute before comparing: drawn at 10:30:45, an input of 10:31 becomes 10:30, while
        // 10:30:50 is accepted as 10:30.
        const QDateTime latest = toMinute(m_drawnAt);
        const QDateTime minute = toMinute(time);
        m_time = minute > latest ? latest : minute;
    }
    touch();
}

// Does no checking: without an instrument, symbol and exchange stay empty. execute() makes its
// checks before calling it.
ManualTradeEntry ManualPositionModel::entry() const
{
    ManualTradeEntry e;
    e.clientId = m_accountId;
    if (m_instrument) {
        e.symbol = m_instrument->tradingsymbol;
        e.exchange = m_instrument->exchange;
    }
    e.side = m_side;
    e.amount = m_amount;
    e.isLot = m_inLots;
    e.price = m_price;
    e.comment = m_comment;
    e.productType = m_product;
    e.transactionTime = m_time;
    return e;
}

// A true result means only that the request was sent; the outcome arrives later through changed().
// Each refusal except the busy one leaves an error text.
bool ManualPositionModel::execute()
{
    // Stops a second click from booking the same trade twice while the first request is open.
    if (m_busy)
        return false;
    // A missing permission callback counts as not permitted.
    if (!m_userHolds || !m_userHolds(Permission::ManualTradeExecute)) {
        m_error = notPermittedText();
        m_success.clear();
        touch();
        return false;
    }
    if (!hasAccount() || !m_instrument || !(m_amount > 0) || !(m_price > 0)) {
        m_error = QStringLiteral("Missing required fields");
        m_success.clear();
        touch();
        return false;
    }
    m_busy = true;
    m_error.clear();
    m_success.clear();
    // A timer still running from an earlier success would otherwise wipe the texts and close the
    // window during this request.
    m_closeTimer.stop();
    touch();
    // The body is built here, so edits made while the request is open do not change what was sent.
    m_rest.postJson("/manual-trade/execute", entry().toJsonBytes(), this, [this](const RestResult &result) {
        m_busy = false;
        if (result.accepted()) {
            m_success = createdText();
            m_closeTimer.start();
        } else {
            // The fields are left as they are, so the user can correct them and send again.
            m_error = ::errorText(result, QStringLiteral("Execution Failed"), {true, true});
            qCWarning(lcManualPosition) << "Execution failed:" << m_error;
        }
        touch();
    });
    return true;
}

void ManualPositionModel::touch()
{
    Q_EMIT changed();
}

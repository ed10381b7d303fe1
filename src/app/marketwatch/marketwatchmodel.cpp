/*
 * Runs the quote board: it merges the server's watchlist with the locally stored one, feeds quotes
 * to the table and keeps the user's column widths. The constructor connects the quote book, live
 * channel and storage, then starts loading the list and the first prices. Adding and removing both
 * end in loadWatchlist(), which replaces the rows and then lets holdTokens() match the quote book
 * to them. m_heldTokens records what this model has acquired, so each acquire and release must go
 * along with a change to that set; the destructor gives back the rest.
 */
#include "app/marketwatch/marketwatchmodel.h"

#include "app/marketwatch/marketwatchcolumns.h"
#include "app/marketwatch/marketwatchlog.h"
#include "app/marketwatch/marketwatchtablemodel.h"
#include "app/trading/feedstate.h"
#include "app/trading/symbolsearch.h"
#include "core/preferencesstorage.h"
#include "model/format.h"
#include "net/live/livechannel.h"
#include "net/rest/restclient.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

Q_LOGGING_CATEGORY(lcMarketWatch, "MarketWatch")

namespace {
// The footer's "Last Sync" is refreshed at most this often, however fast quotes arrive.
constexpr int kSyncTextMs = 250;
} // namespace

MarketWatchModel::MarketWatchModel(RestClient &rest, LiveChannel &live, QuoteBook &quotes, PreferencesStorage &storage,
                                   int debounceMs, int flashMs, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_liveChannel(live)
    , m_quotes(quotes)
    , m_storage(storage)
    , m_table(new MarketWatchTableModel(flashMs, this))
    , m_search(new SymbolSearch(rest, SymbolSearch::Style::Board, debounceMs, lcMarketWatch, this))
{
    m_userWidths = m_storage.columnWidths();
    m_syncTextTimer.setSingleShot(true);
    m_syncTextTimer.setInterval(kSyncTextMs);
    // The text has a resolution of one second while the timer is faster, so the signal is sent
    // only when the visible text differs.
    connect(&m_syncTextTimer, &QTimer::timeout, this, [this] {
        const QString text = lastSyncText();
        if (text != m_lastSyncText) {
            m_lastSyncText = text;
            Q_EMIT lastSyncChanged();
        }
    });

    FeedState &feed = m_quotes.feedState();
    feed.setStaleAfterMs(m_storage.staleAfterMs(FeedState::kStaleAfterMs));
    // Applies a changed staleness preference to the running feed, without waiting for the board to
    // be built again.
    connect(&storage, &PreferencesStorage::changed, this, [this](const QString &key) {
        if (key == QLatin1StringView(MarketWatchStorage::staleAfterKey))
            m_quotes.feedState().setStaleAfterMs(m_storage.staleAfterMs(FeedState::kStaleAfterMs));
    });
    // Rows can go stale simply because no quote arrives, so freshness is also recomputed on the
    // feed's own tick and not just on quotes.
    connect(&feed, &FeedState::ticked, this, [this] { m_table->updateFreshness(m_quotes.feedState()); });

    m_quoteListener = m_quotes.addListener([this](const QuoteBook::Quote &q) { onLiveQuote(q); }, this);
    connect(&m_liveChannel, &LiveChannel::wsConnected, this, [this] {
        setLive(true);
        // The quote book asks for every held instrument again.
        qCInfo(lcMarketWatch) << "WS Reconnected, re-subscribing...";
    });
    connect(&m_liveChannel, &LiveChannel::wsDisconnected, this, [this] {
        setLive(false);
        qCInfo(lcMarketWatch) << "WS Disconnected";
    });

    loadWatchlist();
    loadInitialQuotes();
}

// The quote book is held by reference and not owned here, so both the listener and the held tokens
// have to be handed back.
MarketWatchModel::~MarketWatchModel()
{
    m_quotes.removeListener(m_quoteListener);
    m_quotes.release(QList<qint64>(m_heldTokens.cbegin(), m_heldTokens.cend()));
}

const QList<WatchlistItem> &MarketWatchModel::watchlist() const
{
    return m_table->watchlist();
}

bool MarketWatchModel::contains(const QString &token) const
{
    for (const WatchlistItem &item : watchlist()) {
        if (item.instrumentToken == token)
            return true;
    }
    return false;
}

// Prefers the message in the server's answer and falls back to the request's own error string when
// there is none.
QString MarketWatchModel::failureText(const RestResult &r)
{
    const QString message = r.message();
    return message.isEmpty() ? r.errorString : message;
}

void MarketWatchModel::loadWatchlist()
{
    // Each load takes a new number, and an answer is used only if its number is still the latest.
    // With loads 1 and 2 both open, answer 1 is dropped even if it arrives last, so it cannot
    // bring back an older list.
    const quint64 generation = ++m_loadGeneration;
    m_rest.get(QStringLiteral("/trader/watchlist/db"),
               QueryParams{{QStringLiteral("watchlistName"), QString::fromLatin1(watchlistName)}}, this,
               [this, generation](const RestResult &r) {
                   if (generation != m_loadGeneration)
                       return; // a newer load is on its way
                   // Signed out (or someone else signed in) meanwhile: this answer leads to no further request.
                   if (r.sessionChanged)
                       return;
                   QList<WatchlistItem> items;
                   if (r.accepted()) {
                       for (const QJsonValue &v : r.list()) {
                           if (!v.isObject())
                               continue;
                           WatchlistItem item = WatchlistItem::fromJson(v.toObject());
                           // Rows are compared, added and removed by token, so an entry without
                           // one could not be handled later.
                           if (!item.instrumentToken.isEmpty())
                               items.append(item);
                       }
                   } else {
                       // Loading goes on with an empty server list, so the board still shows the
                       // local entries.
                       qCWarning(lcMarketWatch).noquote() << "Server watchlist fetch failed:" << failureText(r);
                   }

                   QString error;
                   const std::optional<QList<WatchlistItem>> local = m_storage.localWatchlist(&error);
                   if (!local)
                       qCWarning(lcMarketWatch).noquote() << "Local watchlist load failed:" << error;
                   // Server entries come first and win over local ones with the same token: server
                   // A, B and local B, C give A, B, C. Inserting while looping also drops repeats
                   // within the local list.
                   QSet<QString> listed;
                   for (const WatchlistItem &item : std::as_const(items))
                       listed.insert(item.instrumentToken);
                   for (const WatchlistItem &item : local.value_or(QList<WatchlistItem>())) {
                       if (!listed.contains(item.instrumentToken)) {
                           listed.insert(item.instrumentToken);
                           items.append(item);
                       }
                   }

                   setWatchlist(items);
                   // The first load that gets this far ends the loading state, even if the server
                   // refused it; later reloads do not signal it again.
                   if (m_loading) {
                       m_loading = false;
                       Q_EMIT loadingChanged(false);
                   }
                   QList<qint64> tokens;
                   for (const WatchlistItem &item : std::as_const(items))
                       tokens.append(item.tokenValue());
                   holdTokens(tokens);
                   Q_EMIT watchlistLoaded();
               });
}

// Fetches prices once over REST, so rows have values before their first live quote. It runs
// independently of the watchlist request, and either may answer first.
void MarketWatchModel::loadInitialQuotes()
{
    m_rest.get(QStringLiteral("/market/ticks"), this, [this](const RestResult &r) {
        if (!r.accepted()) {
            qCWarning(lcMarketWatch).noquote() << "Failed to load initial ticks:" << failureText(r);
            return;
        }
        m_table->setInitialQuotes(r.data());
        m_table->updateFreshness(m_quotes.feedState());
    });
}

const FeedState &MarketWatchModel::feedState() const
{
    return m_quotes.feedState();
}

// New rows need their freshness computed at once. Widths are announced as well because the
// automatic Script width depends on the longest symbol.
void MarketWatchModel::setWatchlist(const QList<WatchlistItem> &items)
{
    m_table->setWatchlist(items);
    m_table->updateFreshness(m_quotes.feedState());
    Q_EMIT watchlistChanged();
    Q_EMIT columnWidthsChanged();
}

void MarketWatchModel::onLiveQuote(const QuoteBook::Quote &quote)
{
    // A quote the table does not take must not move the "Last Sync" time.
    if (!m_table->applyLiveQuote(quote))
        return;
    m_lastLiveMs = QDateTime::currentMSecsSinceEpoch();
    // A running timer is not restarted: under constant quotes a restart would postpone the update
    // without end. Quotes at 0, 100 and 200 ms lead to one update at 250 ms, showing the latest
    // time.
    if (!m_syncTextTimer.isActive())
        m_syncTextTimer.start();
}

// Moves the quote book from the old set of tokens to the given one by acquiring and releasing only
// the difference. Zero and repeated tokens are skipped. Holding {1, 2} and given 2, 3, 3, 0, it
// acquires 3, releases 1 and leaves 2 untouched.
void MarketWatchModel::holdTokens(const QList<qint64> &tokens)
{
    QSet<qint64> wanted;
    QList<qint64> fresh;
    for (qint64 token : tokens) {
        if (token == 0 || wanted.contains(token))
            continue;
        wanted.insert(token);
        if (!m_heldTokens.contains(token))
            fresh.append(token);
    }
    QList<qint64> gone;
    for (qint64 token : std::as_const(m_heldTokens)) {
        if (!wanted.contains(token))
            gone.append(token);
    }
    m_heldTokens = wanted;
    if (!fresh.isEmpty())
        m_quotes.acquire(fresh);
    if (!gone.isEmpty())
        m_quotes.release(gone);
}

void MarketWatchModel::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    Q_EMIT liveChanged(live);
}

QString MarketWatchModel::symbolsText() const
{
    return QStringLiteral("Symbols: %1").arg(watchlist().size());
}

QString MarketWatchModel::lastSyncText() const
{
    // Zero means no live quote has been applied yet; prices fetched over REST do not count as a
    // sync.
    if (m_lastLiveMs == 0)
        return QString();
    return QStringLiteral("Last Sync: ") +
        QDateTime::fromMSecsSinceEpoch(m_lastLiveMs).toString(QStringLiteral("HH:mm:ss"));
}

void MarketWatchModel::addInstrument(const Symbol &chosen)
{
    // A copy: clearing the search below drops the result list the argument may live in.
    const Symbol symbol = chosen;
    if (symbol.instrumentToken == 0)
        return;
    const QString token = QString::number(symbol.instrumentToken);
    // m_adding covers the time between the request and its answer, when the instrument is not in
    // the list yet and a second click would post it again.
    if (contains(token) || m_adding.contains(token))
        return;
    m_adding.insert(token);
    m_search->clear();

    WatchlistItem item;
    item.instrumentToken = token;
    item.symbol = symbol.tradingsymbol;
    item.exchange = symbol.exchange;
    item.expiry = symbol.expiry;
    const QJsonObject body{{QStringLiteral("instrumentToken"), token},
                           {QStringLiteral("symbol"), symbol.tradingsymbol},
                           {QStringLiteral("exchange"), symbol.exchange},
                           {QStringLiteral("expiry"), symbol.expiry},
                           {QStringLiteral("watchlistName"), QString::fromLatin1(watchlistName)}};
    m_rest.post(QStringLiteral("/trader/watchlist/db"), body, this, [this, item](const RestResult &r) {
        // Comes before the session check, so that the token does not stay blocked whatever the
        // answer was.
        m_adding.remove(item.instrumentToken);
        if (r.sessionChanged)
            return;
        if (!r.accepted()) {
            qCWarning(lcMarketWatch).noquote() << "Server add failed, using the local watchlist:" << failureText(r);
            QList<WatchlistItem> local = m_storage.localWatchlistOrEmpty();
            const bool listed = std::any_of(local.cbegin(), local.cend(), [&](const WatchlistItem &i) {
                return i.instrumentToken == item.instrumentToken;
            });
            // Storing the instrument locally is enough to show it, since the reload below merges
            // the local list into the server's.
            if (!listed) {
                local.append(item);
                m_storage.setLocalWatchlist(local);
            }
        }
        loadWatchlist();
        const qint64 token = item.tokenValue();
        // The reload answers later, so the hold is taken here to start quotes sooner. Recording it
        // in m_heldTokens keeps holdTokens() from acquiring it a second time and lets a later
        // release find it.
        if (token != 0 && !m_heldTokens.contains(token)) {
            m_heldTokens.insert(token);
            m_quotes.acquire({token});
        }
    });
}

void MarketWatchModel::removeInstrument(const QString &instrumentToken)
{
    // A copy: the argument may be a member of the list about to be replaced.
    const QString token = instrumentToken;
    // The row goes at once; the reload after the answer shows what the lists now hold.
    QList<WatchlistItem> shown = watchlist();
    shown.removeIf([&](const WatchlistItem &i) { return i.instrumentToken == token; });
    // Changes the rows only; the quote hold ends when the reload reaches holdTokens().
    setWatchlist(shown);

    m_rest.del(QStringLiteral("/trader/watchlist/db"),
               QueryParams{{QStringLiteral("watchlistName"), QString::fromLatin1(watchlistName)},
                           {QStringLiteral("instrumentToken"), token}},
               this, [this, token](const RestResult &r) {
                   if (r.sessionChanged)
                       return;
                   if (!r.accepted())
                       qCWarning(lcMarketWatch) << "Server remove failed, removing from local only";
                   // Runs whether or not the server accepted. moveItem() saves the whole shown
                   // list locally, server rows included, so a copy left there would return with
                   // the next merge. A local list that cannot be read is not written over.
                   const std::optional<QList<WatchlistItem>> local = m_storage.localWatchlist();
                   if (local) {
                       QList<WatchlistItem> kept = *local;
                       if (kept.removeIf([&](const WatchlistItem &i) { return i.instrumentToken == token; }) > 0)
                           m_storage.setLocalWatchlist(kept);
                   }
                   loadWatchlist();
               });
}

bool MarketWatchModel::moveItem(int from, int to)
{
    if (!m_table->moveItem(from, to))
        return false;
    // Saves all shown rows in their new order, not just the ones that were added locally.
    m_storage.setLocalWatchlist(watchlist());
    Q_EMIT watchlistChanged();
    return true;
}

// A row out of range gives a default Symbol, so callers that need a real instrument check the row
// first, as openTicket() does.
Symbol MarketWatchModel::symbolAt(int row) const
{
    Symbol s;
    if (row < 0 || row >= watchlist().size())
        return s;
    const WatchlistItem &item = watchlist().at(row);
    s.tradingsymbol = item.symbol;
    s.exchange = item.exchange;
    s.instrumentToken = item.tokenValue();
    return s;
}

void MarketWatchModel::openTicket(int row)
{
    if (row < 0 || row >= watchlist().size())
        return;
    Q_EMIT ticketRequested(symbolAt(row));
}

int MarketWatchModel::columnWidth(int column) const
{
    // Resolved on each call from the saved widths and the current rows, so there is no cached
    // width to refresh when the list changes.
    return MarketWatchColumns::width(column, m_userWidths, watchlist());
}

bool MarketWatchModel::hasUserWidth(int column) const
{
    return column >= 0 && column < MarketWatchColumns::Count && m_userWidths.contains(MarketWatchColumns::key(column));
}

void MarketWatchModel::setUserColumnWidth(int column, int width)
{
    if (column < 0 || column >= MarketWatchColumns::Count)
        return;
    // Clamped before the comparison and the save, so dragging to 12 stores 30.
    width = std::max(width, MarketWatchColumns::minimumWidth);
    const QString key = MarketWatchColumns::key(column);
    // A column without a user width reads as 0 here, which a clamped width cannot equal, so a
    // first setting is always stored.
    if (m_userWidths.value(key) == width)
        return;
    m_userWidths.insert(key, width);
    m_storage.setColumnWidths(m_userWidths);
    Q_EMIT columnWidthsChanged();
}

void MarketWatchModel::resetColumnWidth(int column)
{
    if (column < 0 || column >= MarketWatchColumns::Count)
        return;
    // Nothing was set for this column, so the storage write and the signal are skipped.
    if (m_userWidths.remove(MarketWatchColumns::key(column)) == 0)
        return;
    m_storage.setColumnWidths(m_userWidths);
    Q_EMIT columnWidthsChanged();
}

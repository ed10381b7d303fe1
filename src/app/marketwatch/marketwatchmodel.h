#pragma once

#include "app/marketwatch/marketwatchstorage.h"
#include "app/trading/quotebook.h"
#include "model/symbol.h"
#include "model/watchlistitem.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class FeedState;
class MarketWatchTableModel;
class PreferencesStorage;
class RestClient;
class SymbolSearch;
class LiveChannel;
struct RestResult;

/// The quote board's state and operations: the watchlist (server items, then local ones), its own live quotes,
/// the feed state, the symbol search, adding, removing and reordering, and the column widths. GUI-free.
class MarketWatchModel : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *watchlistName = "Default";

    /// Loads the watchlist and the initial quotes and starts listening to quotes at once; the watchlist's
    /// instruments are held in `quotes` while listed.
    MarketWatchModel(RestClient &rest, LiveChannel &live, QuoteBook &quotes, PreferencesStorage &storage,
                     int debounceMs = 300, int flashMs = 600, QObject *parent = nullptr);
    ~MarketWatchModel() override;

    MarketWatchTableModel *table() const { return m_table; }
    SymbolSearch *search() const { return m_search; }

    const QList<WatchlistItem> &watchlist() const;
    bool contains(const QString &token) const;
    /// True until the first watchlist answer.
    bool isLoading() const { return m_loading; }

    /// "LIVE" from the start and after every (re)connection, "OFFLINE" after a disconnect.
    bool isLive() const { return m_live; }
    /// The run's feed state (the badge's text, each quote's age); its threshold is this view's preference.
    const FeedState &feedState() const;
    /// Milliseconds since the epoch of the last live quote; 0 before the first.
    qint64 lastLiveQuoteMs() const { return m_lastLiveMs; }
    QString symbolsText() const;
    /// "Last Sync: HH:MM:SS" (local time of the last live quote); empty before the first.
    QString lastSyncText() const;

    /// Reads the server list and the local list again ("Sync Watchlist"), then asks for their quotes.
    void loadWatchlist();
    /// Adds a search result (nothing when it is already listed); the local list takes it when the server refuses.
    void addInstrument(const Symbol &symbol);
    /// "Remove Script": from the server list and the local list.
    void removeInstrument(const QString &token);
    /// Drag-to-reorder: the new order is the watchlist at once and is written whole to the local list.
    bool moveItem(int from, int to);
    /// Asks for the New Position ticket on a row's instrument (ticketRequested).
    void openTicket(int row);
    /// The instrument of a row as the ticket takes it.
    Symbol symbolAt(int row) const;

    // Column widths: the user's width for the column, else the automatic one.
    int columnWidth(int column) const;
    bool hasUserWidth(int column) const;
    /// A drag on a heading's edge (at least 30 pixels); stored at once.
    void setUserColumnWidth(int column, int width);
    /// A double-click on a heading's edge: the stored width is removed.
    void resetColumnWidth(int column);

Q_SIGNALS:
    void watchlistChanged();
    void loadingChanged(bool loading);
    void liveChanged(bool live);
    void lastSyncChanged();
    void columnWidthsChanged();
    /// A watchlist load finished (the list is in place).
    void watchlistLoaded();
    /// The New Position ticket should open on this instrument.
    void ticketRequested(const Symbol &symbol);

private:
    void onLiveQuote(const QuoteBook::Quote &quote);
    void loadInitialQuotes();
    void setWatchlist(const QList<WatchlistItem> &items);
    /// Holds exactly these tokens in the quote book (new ones acquired, gone ones released).
    void holdTokens(const QList<qint64> &tokens);
    void setLive(bool live);
    static QString failureText(const RestResult &r);

    RestClient &m_rest;
    LiveChannel &m_liveChannel;
    QuoteBook &m_quotes;
    MarketWatchStorage m_storage;
    MarketWatchTableModel *m_table = nullptr;
    SymbolSearch *m_search = nullptr;
    quint64 m_quoteListener = 0;
    QSet<qint64> m_heldTokens;
    QHash<QString, int> m_userWidths;
    QSet<QString> m_adding;
    quint64 m_loadGeneration = 0;
    bool m_loading = true;
    bool m_live = true;
    qint64 m_lastLiveMs = 0;
    QString m_lastSyncText;
    QTimer m_syncTextTimer;
};

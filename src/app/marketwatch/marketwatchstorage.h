#pragma once

#include "model/watchlistitem.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class PreferencesStorage;

/// The quote board's local storage: the local watchlist and the user's column widths, as JSON texts.
class MarketWatchStorage
{
public:
    static constexpr const char *localWatchlistKey = "mw_local_watchlist";
    static constexpr const char *columnWidthsKey = "mw_admin_col_widths";
    /// Seconds after which a quote counts as stale (whole seconds above 0; anything else means the default).
    static constexpr const char *staleAfterKey = "mw_stale_after_seconds";

    explicit MarketWatchStorage(PreferencesStorage &storage)
        : m_storage(storage)
    {
    }

    /// The local watchlist; nullopt (with `error` set) when the stored text is not a JSON list. Absent is empty.
    std::optional<QList<WatchlistItem>> localWatchlist(QString *error = nullptr) const;
    /// Unreadable text counts as an empty list here: the caller is about to replace it.
    QList<WatchlistItem> localWatchlistOrEmpty() const;
    void setLocalWatchlist(const QList<WatchlistItem> &items);

    /// Column key -> width; unreadable text or entries that are not positive numbers are ignored.
    QHash<QString, int> columnWidths() const;
    void setColumnWidths(const QHash<QString, int> &widths);

    /// The staleness threshold in milliseconds: the stored seconds, else `fallbackMs`.
    int staleAfterMs(int fallbackMs) const;

private:
    PreferencesStorage &m_storage;
};

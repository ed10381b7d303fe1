#pragma once

#include "app/marketwatch/marketwatchcolumns.h"
#include "app/table/kittablemodel.h"
#include "app/table/kittabletypes.h"
#include "app/trading/quotebook.h"
#include "model/tick.h"
#include "model/watchlistitem.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QTimer>

#include <array>
#include <vector>

/// The quote board's rows: the watchlist with its own quote map, live quotes applied one by one, cells formatted
/// once per change (dataChanged only for the cells that changed) and price flashes kept as timestamps.
///
/// A flash lasts `flashMs` after the latest price move of its token; one timer ends the flashes that are due.
class FeedState;

class MarketWatchTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using Column = MarketWatchColumns::Column;
    // The kit's role numbers, so the kit's table reads ids and colours from this model too.
    enum Role {
        TokenRole = KitTableModel::IdRole,  ///< the instrument token as text
        ToneRole = KitTableModel::ToneRole, ///< int(KitTone)
        SubTextRole = KitTableModel::SubTextRole,
        BoldRole = KitTableModel::BoldRole,
        FlashRole = KitTableModel::FlashRole, ///< +1 flashing up, -1 flashing down, 0
        ValueRole = KitTableModel::ValueRole, ///< the price a price cell shows (double); invalid when it shows "—"
        StaleRole = Qt::UserRole + 64,        ///< bool: the row's prices come from a quote that stopped updating
        QuoteAgeRole,                         ///< milliseconds since the row's last quote (invalid: none)
    };

    explicit MarketWatchTableModel(int flashMs = 600, QObject *parent = nullptr);

    /// Replaces the rows. The same tokens in the same order keep the rows (and their flashes) as they are.
    void setWatchlist(const QList<WatchlistItem> &items);
    const QList<WatchlistItem> &watchlist() const { return m_items; }
    /// Moves one row; false when an index is out of range or nothing moves.
    bool moveItem(int from, int to);
    int rowOfToken(qint64 token) const;

    /// The initial quotes (a list of Tick records, or an object whose values are Tick records). A token that
    /// already had a live quote keeps it: live quotes are newer.
    void setInitialQuotes(const QJsonValue &data);
    /// One live quote: flashes when its last price moved against the last one seen live, merged into the map
    /// (a bid or ask of exactly 0 keeps a stored one above 0). Returns false when it has no token.
    bool applyLiveQuote(const QJsonObject &quote);
    /// The same for a quote the quote book has read.
    bool applyLiveQuote(const QuoteBook::Quote &quote);

    const Tick *quote(qint64 token) const;
    const QHash<qint64, Tick> &quotes() const { return m_quotes; }

    // Fast read access for the delegate (row and column must be valid).
    const QString &cellText(int row, int column) const { return m_rows[size_t(row)].text[size_t(column)]; }
    KitTone cellTone(int row, int column) const;
    const QString &subText(int row) const { return m_rows[size_t(row)].item.symbol; }
    /// +1 while the row's token flashes up, -1 while it flashes down, else 0.
    int flash(int row) const;

    int flashMs() const { return m_flashMs; }

    /// Marks the rows whose prices are stale by `feed` (a row without any quote shows nothing to mark) and keeps
    /// each row's quote age for its tooltip ("last quote 42 s ago").
    void updateFreshness(const FeedState &feed);
    bool isStale(int row) const { return m_rows[size_t(row)].stale; }
    /// Milliseconds since the row's last quote as of the last update; -1 when it has none.
    qint64 quoteAge(int row) const { return m_rows[size_t(row)].ageMs; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row
    {
        WatchlistItem item;
        qint64 token = 0;
        std::array<QString, MarketWatchColumns::Count> text;
        std::array<KitTone, MarketWatchColumns::Count> tone{};
        std::array<double, MarketWatchColumns::Count> shown{}; ///< the number behind each price cell
        double shownPercent = 0;                               ///< the percentage behind CHG (%)
        QString timeKey;                                       ///< the quote time the Time cell was made from
        qint64 flashUntil = 0;
        qint8 flashDir = 0;
        bool stale = false;
        qint64 ageMs = -1;
    };

    Row makeRow(const WatchlistItem &item) const;
    /// Re-formats the cells whose values changed; returns a bit per changed column.
    quint32 refresh(Row &row);
    void emitChanged(int row, quint32 columns);
    void rebuildIndex();
    void expireFlashes();
    QString timeText(const QJsonValue &timestamp, QString &key);
    qint64 now() const { return m_clock.elapsed(); }

    int m_flashMs;
    QList<WatchlistItem> m_items;
    std::vector<Row> m_rows;
    QHash<qint64, QList<int>> m_rowsOfToken;
    QHash<qint64, Tick> m_quotes;
    QHash<qint64, double> m_lastSeen; ///< last price per token as seen live
    QElapsedTimer m_clock;
    QTimer m_flashTimer;
    // The last quote time turned into a Time cell: quotes of one second share it.
    QString m_lastTimeKey;
    QString m_lastTimeText;
};

#pragma once

// The open summary view owns one, opens it when it is built and closes it when it goes:
//     auto *vm = new OpenSummaryModel(rest, quotes, clock, this); vm->open();
// A double-click on a row reports clientChosen; the workspace makes that client the active one.

#include "app/summaries/opensummaryrow.h"
#include "app/trading/quotebook.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class Clock;
class KitTableModel;
class RestClient;
struct KitRow;

/// The logic of "Exposure / Open Interest": every open position the backend lists for the user's reach (loaded on
/// opening, every 10 s and on demand), a quote per instrument from the live ticks, each row's live P&L at its exit
/// price, the text filter, and the footer figures over all rows.
///
/// While open it asks the quote book to stream the rows' instruments and lets go of them when the rows change or
/// the model closes. Loads may overlap; the last answer to arrive wins. After close() answers still under way are
/// dropped and ticks are no longer heard.
class OpenSummaryModel : public QObject
{
    Q_OBJECT
public:
    enum Column {
        ClientColumn,
        SymbolColumn,
        SideColumn,
        QuantityColumn,
        AveragePriceColumn,
        BidColumn,
        AskColumn,
        PnlColumn,
        ProductColumn,
        OpenedAtColumn,
    };

    /// The quote kept for one instrument.
    struct Quote
    {
        double ltp = 0.0;
        double bid = 0.0;
        double ask = 0.0;
    };

    /// What a row shows at the current quotes.
    struct Figures
    {
        double exitPrice = 0.0;
        double bid = 0.0;
        double ask = 0.0;
        double quantity = 0.0;
        double pnl = 0.0;
    };

    static constexpr int refreshIntervalMs = 10000;

    OpenSummaryModel(RestClient &rest, QuoteBook &quotes, const Clock &clock, int refreshMs = refreshIntervalMs,
                     QObject *parent = nullptr);
    ~OpenSummaryModel() override;

    static QString title() { return QStringLiteral("Exposure / Open Interest"); }
    static QString subtitle() { return QStringLiteral("Real-time Client Position Summary"); }
    static QString filterPlaceholder() { return QStringLiteral("Filter Symbol/Client..."); }
    static QString emptyText() { return QStringLiteral("Empty Exposure"); }
    static QString exitPriceNote() { return QStringLiteral("Exit Price = BID for LONG / ASK for SHORT"); }

    /// First load, the periodic timer and the tick listener.
    void open();
    /// Stops the timer and the listener, lets go of the streamed instruments, forgets the quotes and drops every
    /// answer still to come.
    void close();
    bool isOpen() const { return m_open; }
    bool isRefreshTimerActive() const { return m_refreshTimer.isActive(); }
    bool isFollowingTicks() const { return m_listener != 0; }

    /// GET /summary/open; an accepted answer replaces the rows and the load time, anything else keeps them.
    void load();
    bool loading() const { return m_inFlight > 0; }

    const QList<OpenSummaryRow> &rows() const { return m_rows; }
    /// The quote kept for a token, or nullptr.
    const Quote *quote(qint64 token) const;
    Figures figures(const OpenSummaryRow &row) const;
    /// The exit price, shown bid and ask, quantity and live P&L of a row at a quote (none: no tick heard yet).
    static Figures figuresAt(const OpenSummaryRow &row, const Quote *quote);

    /// Keeps the rows whose symbol or client login contains the text, ignoring case.
    void setFilter(const QString &text);
    QString filter() const { return m_filter; }
    /// Rows shown after the filter.
    int visibleCount() const { return int(m_visible.size()); }
    KitTableModel *table() const { return m_table; }

    // ---- footer figures, over all rows whatever the filter ----
    int longCount() const;
    int shortCount() const;
    double totalMtm() const;
    QString openCountText() const { return QStringLiteral("%1 Open").arg(m_rows.size()); }
    QString longCountText() const { return QStringLiteral("%1 LONG").arg(longCount()); }
    QString shortCountText() const { return QStringLiteral("%1 SHORT").arg(shortCount()); }
    QString totalMtmText() const;
    /// The local time of the last accepted load; invalid before the first.
    QDateTime lastUpdate() const { return m_lastUpdate; }
    /// "14:05:09"; empty before the first accepted load.
    QString lastUpdateText() const;

    /// A double-click on a row: reports its client.
    void activate(const QString &rowId);

Q_SIGNALS:
    /// The rows, the quotes, the filter, the loading state or the load time changed.
    void changed();
    /// A row's client was chosen (double-click).
    void clientChosen(qint64 clientId, const QString &username);

private:
    void setRows(QList<OpenSummaryRow> rows);
    void rebuildTable();
    KitRow tableRow(int index) const;
    void takeQuote(const QuoteBook::Quote &quote);
    void streamTokens(const QSet<qint64> &tokens);
    void setInFlight(int count);

    RestClient &m_rest;
    QuoteBook &m_quotes;
    const Clock &m_clock;
    KitTableModel *m_table;

    bool m_open = false;
    quint64 m_generation = 0;
    int m_inFlight = 0;
    QList<OpenSummaryRow> m_rows;
    /// Indexes into m_rows of the rows shown, in order.
    QList<int> m_visible;
    /// Token → indexes of the shown rows of that instrument.
    QHash<qint64, QList<int>> m_visibleByToken;
    QHash<qint64, Quote> m_quoteOf;
    QSet<qint64> m_streamed;
    QString m_filter;
    QDateTime m_lastUpdate;
    QTimer m_refreshTimer;
    quint64 m_listener = 0;
};

#pragma once

// The closed summary view owns one, opens it when it is built and closes it when it goes:
//     auto *vm = new ClosedSummaryModel(rest, clock, this); vm->open();
// A double-click on a row reports clientChosen; the workspace makes that client the active one.

#include "app/summaries/closedsummaryrow.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <utility>

class Clock;
class KitTableModel;
class RestClient;

/// The logic of "Account History / Closed Trades": the closed trades of a period (loaded on opening, on a period
/// change and on demand; the last request's answer wins), the text, client and P&L range filters applied together,
/// the totals of the filtered rows, and their CSV.
class ClosedSummaryModel : public QObject
{
    Q_OBJECT
public:
    enum class Period { Today, Yesterday, SevenDays, ThirtyDays };
    enum class Range { All, Profit, Loss };
    enum Column {
        ClientColumn,
        IdsColumn,
        SymbolColumn,
        SideColumn,
        QuantityColumn,
        EntryColumn,
        ExitColumn,
        PnlColumn,
        ProductColumn,
        CloseTimeColumn,
        DurationColumn,
    };

    ClosedSummaryModel(RestClient &rest, const Clock &clock, QObject *parent = nullptr);
    ~ClosedSummaryModel() override;

    static QString title() { return QStringLiteral("Account History / Closed Trades"); }
    static QString filterPlaceholder() { return QStringLiteral("Filter Symbol/ID..."); }
    static QString allClientsText() { return QStringLiteral("All Clients"); }
    static QString emptyTitle() { return QStringLiteral("No Results"); }
    static QString emptyText() { return QStringLiteral("Try adjusting your filters or date range"); }
    static QString csvHeader()
    {
        return QStringLiteral("Client,Client ID,Order ID,Symbol,Side,Qty,Entry,Exit,Realized PnL,Exchange,Open Time,"
                              "Close Time,Duration");
    }
    QString subtitle() const { return QStringLiteral("Trade Summary: ") + periodLabel(m_period); }

    // ---- periods ----
    static QList<Period> periods() { return {Period::Today, Period::Yesterday, Period::SevenDays, Period::ThirtyDays}; }
    /// "TODAY", "YDAY", "7DAY", "30DAY".
    static QString periodCode(Period period);
    /// "Today", "YDAY", "7D", "30D".
    static QString periodLabel(Period period);
    /// The local dates a period covers, both inclusive, seen from `today`.
    static std::pair<QDate, QDate> periodDates(Period period, QDate today);
    Period period() const { return m_period; }
    /// Loads again when the period changes.
    void setPeriod(Period period);

    /// The first load.
    void open();
    /// Drops every answer still to come; nothing more is sent.
    void close();
    bool isOpen() const { return m_open; }
    /// GET /summary/closed with the current period's `from` and `to` (local dates of the injected clock).
    void load();
    bool loading() const { return m_inFlight > 0; }
    const QList<ClosedSummaryRow> &rows() const { return m_rows; }

    // ---- filters ----
    void setText(const QString &text);
    /// A client login, or empty for "All Clients".
    void setClient(const QString &username);
    void setRange(Range range);
    QString text() const { return m_text; }
    QString client() const { return m_client; }
    Range range() const { return m_range; }
    static QString rangeLabel(Range range);
    /// Any filter differs from its default.
    bool filtersActive() const;
    void clearFilters();
    /// The distinct client logins of the loaded rows, sorted (the chosen one kept even when no row has it).
    QStringList clientNames() const;
    /// Whether a row passes the three filters.
    bool passes(const ClosedSummaryRow &row) const;
    QList<ClosedSummaryRow> filteredRows() const;
    KitTableModel *table() const { return m_table; }

    // ---- totals over the filtered rows ----
    struct Totals
    {
        double profit = 0.0;
        double loss = 0.0;
        double net() const { return profit + loss; }
        int wins = 0;
        int losses = 0;
        int count = 0;
    };
    const Totals &totals() const { return m_totals; }
    QString countText() const { return QStringLiteral("Closed Trades: %1").arg(m_totals.count); }
    QString winsText() const { return QStringLiteral("%1W").arg(m_totals.wins); }
    QString lossesText() const { return QStringLiteral("%1L").arg(m_totals.losses); }
    QString netText() const;
    QString profitText() const;
    QString lossText() const;

    // ---- export ----
    /// The header line and one line per row, values as they came (absent ones empty); a value holding a comma, a
    /// quote or a line break is quoted, and text that a spreadsheet would run as a formula is made inert.
    static QByteArray csv(const QList<ClosedSummaryRow> &rows);
    /// "closed_summary_{UTC date}.csv".
    static QString csvFileName(QDate utcToday);
    /// The file name for now, by the injected clock.
    QString csvFileName() const;

    /// A double-click on a row: reports its client.
    void activate(const QString &rowId);

Q_SIGNALS:
    /// Rows, filters, period or loading state changed.
    void changed();
    void clientChosen(qint64 clientId, const QString &username);

private:
    void setInFlight(int count);
    void rebuild();

    RestClient &m_rest;
    const Clock &m_clock;
    KitTableModel *m_table;
    bool m_open = false;
    /// Each load takes the next number; only the answer of the latest one is taken.
    quint64 m_request = 0;
    int m_inFlight = 0;
    Period m_period = Period::Today;
    QList<ClosedSummaryRow> m_rows;
    QString m_text;
    QString m_client;
    Range m_range = Range::All;
    Totals m_totals;
};

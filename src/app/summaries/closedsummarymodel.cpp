/*
 * Loads closed positions for a period, filters them in memory and feeds a table, totals and a CSV.
 * open() must come first, as load() does nothing while the model is closed. An accepted reply
 * replaces m_rows, and rebuild() then derives the table rows and totals from it; changing a filter
 * runs rebuild() again without a request. The request number and the open flag keep late replies
 * from altering the rows, and setInFlight() sends the changed signal that follows each handled
 * reply.
 */
#include "app/summaries/closedsummarymodel.h"

#include "app/export/csvwriter.h"
#include "app/table/kittablemodel.h"
#include "core/clock.h"
#include "model/format.h"
#include "model/symboldisplayname.h"
#include "net/rest/queryparams.h"
#include "net/rest/restclient.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcClosedSummary, "ClosedSummary")

namespace {

// The order here must match the order of `row.cells` in tableRow(), which fills the columns by
// position.
QList<KitColumn> columns()
{
    return {
        {QStringLiteral("client"), QStringLiteral("Client"), Qt::AlignLeft, 110, false, KitTone::Default, true},
        {QStringLiteral("ids"), QStringLiteral("Order / Pos ID"), Qt::AlignLeft, 100},
        {QStringLiteral("symbol"), QStringLiteral("Symbol"), Qt::AlignLeft, 150, true},
        {QStringLiteral("side"), QStringLiteral("Side"), Qt::AlignHCenter, 64},
        {QStringLiteral("qty"), QStringLiteral("Qty"), Qt::AlignRight, 64},
        {QStringLiteral("entry"), QStringLiteral("Entry"), Qt::AlignRight, 88},
        {QStringLiteral("exit"), QStringLiteral("Exit"), Qt::AlignRight, 88},
        {QStringLiteral("realizedPnl"), QStringLiteral("Realized P&L"), Qt::AlignRight, 104, false, KitTone::Default,
         true},
        {QStringLiteral("prd"), QStringLiteral("Prd"), Qt::AlignHCenter, 50},
        {QStringLiteral("closeTime"), QStringLiteral("Close Time"), Qt::AlignLeft, 130},
        {QStringLiteral("duration"), QStringLiteral("Dur"), Qt::AlignRight, 64},
    };
}

// A missing price and a price of exactly zero look the same, and a negative one is shown without
// its sign.
QString amountOrDash(std::optional<double> v)
{
    return !v || *v == 0.0 ? Format::missing() : Format::money(std::abs(*v));
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? Format::missing() : text;
}

KitRow tableRow(const ClosedSummaryRow &r, int index)
{
    KitRow row;
    // The index is the row's position in the unfiltered m_rows, so filtering leaves it unchanged;
    // activate() reads it back from the payload to find the source row.
    row.id = QStringLiteral("r%1").arg(index);
    row.payload = index;
    KitCell client(orDash(r.clientUsername.toUpper()));
    client.subText = QStringLiteral("#%1").arg(r.clientId);
    client.bold = true;
    KitCell ids(QStringLiteral("O: ") + orDash(r.orderId), KitTone::Muted);
    ids.subText = QStringLiteral("P: ") + orDash(r.positionId);
    KitCell symbol(orDash(symbolDisplayName(r.symbol)));
    symbol.subText = r.symbol;
    symbol.bold = true;
    KitCell pnl = KitCell::pnl(Format::signedMoney(r.pnl()), r.pnl());
    pnl.bold = true;
    KitCell closed(Format::dayMonTime12(r.closeTime));
    closed.subText = QStringLiteral("OPEN: ") + Format::dayMonTime12(r.openTime);
    // One cell per entry of columns(), in the same order; adding or moving a column means changing
    // both.
    row.cells = {client,
                 ids,
                 symbol,
                 KitCell(orDash(r.side), r.isBuySide() ? KitTone::Profit : KitTone::Loss),
                 KitCell::number(Format::inr(r.quantity.value_or(0.0), 2, 4), r.quantity.value_or(0.0)),
                 KitCell(amountOrDash(r.entryPrice)),
                 KitCell(amountOrDash(r.exitPrice)),
                 pnl,
                 KitCell(orDash(r.productType), KitTone::Muted),
                 closed,
                 KitCell(orDash(r.duration), KitTone::Muted)};
    return row;
}

} // namespace

// Sets up an empty table and sends nothing; the first request waits for open().
ClosedSummaryModel::ClosedSummaryModel(RestClient &rest, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_clock(clock)
    , m_table(new KitTableModel(this))
{
    m_table->setColumns(columns());
}

ClosedSummaryModel::~ClosedSummaryModel()
{
    close();
}

QString ClosedSummaryModel::periodCode(Period period)
{
    switch (period) {
    case Period::Yesterday:
        return QStringLiteral("YDAY");
    case Period::SevenDays:
        return QStringLiteral("7DAY");
    case Period::ThirtyDays:
        return QStringLiteral("30DAY");
    case Period::Today:
        break;
    }
    // Today leaves the switch by `break` and shares this return, which also gives every path a
    // value.
    return QStringLiteral("TODAY");
}

QString ClosedSummaryModel::periodLabel(Period period)
{
    switch (period) {
    case Period::Yesterday:
        return QStringLiteral("YDAY");
    case Period::SevenDays:
        return QStringLiteral("7D");
    case Period::ThirtyDays:
        return QStringLiteral("30D");
    case Period::Today:
        break;
    }
    return QStringLiteral("Today");
}

// Both ends belong to the period, hence one day less than its name in the subtraction: with today
// at 10 March, SevenDays runs from 4 to 10 March, which is seven days. Yesterday starts and ends
// on the same day.
std::pair<QDate, QDate> ClosedSummaryModel::periodDates(Period period, QDate today)
{
    switch (period) {
    case Period::Yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case Period::SevenDays:
        return {today.addDays(-6), today};
    case Period::ThirtyDays:
        return {today.addDays(-29), today};
    case Period::Today:
        break;
    }
    return {today, today};
}

void ClosedSummaryModel::setPeriod(Period period)
{
    if (period == m_period)
        return;
    // The choice is kept even while closed, where load() returns at once; the next open() then
    // loads this period.
    m_period = period;
    Q_EMIT changed();
    load();
}

void ClosedSummaryModel::open()
{
    if (m_open)
        return;
    m_open = true;
    load();
}

void ClosedSummaryModel::close()
{
    if (!m_open)
        return;
    m_open = false;
    // Makes the number held by any outstanding request out of date, so that its reply cannot fill
    // the rows, even if the model has been opened again by then.
    ++m_request;
    setInFlight(0);
}

void ClosedSummaryModel::load()
{
    if (!m_open)
        return;
    // The dates are worked out anew on each load, so a reload after midnight moves the period
    // along with the clock.
    const auto [from, to] = periodDates(m_period, m_clock.now().date());
    const quint64 request = ++m_request;
    setInFlight(m_inFlight + 1);
    m_rest.get(
        "/summary/closed",
        QueryParams{{QStringLiteral("from"), Format::isoDate(from)}, {QStringLiteral("to"), Format::isoDate(to)}}, this,
        [this, request](const RestResult &r) {
            // close() has already set the waiting count to zero, so a reply arriving while closed
            // has nothing to count down.
            if (!m_open)
                return;
            // An answer overtaken by a later request (another period, a refresh) only ends its wait.
            if (request == m_request && !r.sessionChanged) {
                // A failed request is only logged; the rows, table and totals of the last accepted
                // reply stay.
                if (r.accepted()) {
                    QList<ClosedSummaryRow> rows;
                    for (const QJsonValue &v : r.list()) {
                        // List items that are not objects are skipped rather than turned into
                        // blank rows.
                        if (v.isObject())
                            rows.append(ClosedSummaryRow::fromJson(v.toObject()));
                    }
                    m_rows = std::move(rows);
                    // rebuild() sends no changed signal of its own; the setInFlight() call below
                    // does so once the rows and totals are in place.
                    rebuild();
                } else {
                    qCWarning(lcClosedSummary).noquote()
                        << "Failed to load closed summary:" << (r.errorString.isEmpty() ? r.message() : r.errorString);
                }
            }
            setInFlight(m_inFlight - 1);
        });
}

void ClosedSummaryModel::setInFlight(int count)
{
    // Signals on every call, even when the number stays the same, because load() also relies on it
    // to announce new rows.
    m_inFlight = qMax(0, count);
    Q_EMIT changed();
}

void ClosedSummaryModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    rebuild();
    Q_EMIT changed();
}

void ClosedSummaryModel::setClient(const QString &username)
{
    if (username == m_client)
        return;
    m_client = username;
    rebuild();
    Q_EMIT changed();
}

void ClosedSummaryModel::setRange(Range range)
{
    if (range == m_range)
        return;
    m_range = range;
    rebuild();
    Q_EMIT changed();
}

QString ClosedSummaryModel::rangeLabel(Range range)
{
    switch (range) {
    case Range::Profit:
        return QStringLiteral("PROFIT");
    case Range::Loss:
        return QStringLiteral("LOSS");
    case Range::All:
        break;
    }
    return QStringLiteral("ALL");
}

bool ClosedSummaryModel::filtersActive() const
{
    // The text is trimmed as in passes(), so a search made only of spaces counts as no filter in
    // both places.
    return !m_text.trimmed().isEmpty() || !m_client.isEmpty() || m_range != Range::All;
}

void ClosedSummaryModel::clearFilters()
{
    // All three filters are reset before the single rebuild, so that the table is filled once and
    // one signal is sent.
    m_text.clear();
    m_client.clear();
    m_range = Range::All;
    rebuild();
    Q_EMIT changed();
}

QStringList ClosedSummaryModel::clientNames() const
{
    QStringList names;
    for (const ClosedSummaryRow &r : m_rows) {
        if (!r.clientUsername.isEmpty())
            names.append(r.clientUsername);
    }
    // The chosen client stays in the list even when the loaded rows hold none of its trades, so
    // that the current choice can still be shown.
    if (!m_client.isEmpty())
        names.append(m_client);
    std::sort(names.begin(), names.end());
    // std::unique drops only neighbouring duplicates, so the sort above has to come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// A row must satisfy all active filters. The search text may sit anywhere in the symbol, client
// name, order id or position id, whatever the case, while the client filter needs the exact name,
// case included.
bool ClosedSummaryModel::passes(const ClosedSummaryRow &row) const
{
    const QString needle = m_text.trimmed().toLower();
    if (!needle.isEmpty() && !row.symbol.toLower().contains(needle) && !row.clientUsername.toLower().contains(needle) &&
        !row.orderId.toLower().contains(needle) && !row.positionId.toLower().contains(needle))
        return false;
    if (!m_client.isEmpty() && row.clientUsername != m_client)
        return false;
    if (m_range == Range::Profit && !row.isWin())
        return false;
    if (m_range == Range::Loss && !row.isLoss())
        return false;
    return true;
}

// Uses the same test and order as rebuild(), so the result matches the rows shown in the table.
QList<ClosedSummaryRow> ClosedSummaryModel::filteredRows() const
{
    QList<ClosedSummaryRow> out;
    for (const ClosedSummaryRow &r : m_rows) {
        if (passes(r))
            out.append(r);
    }
    return out;
}

void ClosedSummaryModel::rebuild()
{
    // Totals start afresh and cover only rows that pass the filters. A row that is neither win nor
    // loss raises the count alone: a win of 50, a loss of -20 and one such row give count 3, wins
    // 1, losses 1, profit 50 and loss -20.
    m_totals = Totals();
    QList<KitRow> tableRows;
    for (int i = 0; i < m_rows.size(); ++i) {
        const ClosedSummaryRow &r = m_rows.at(i);
        if (!passes(r))
            continue;
        ++m_totals.count;
        if (r.isWin()) {
            m_totals.profit += r.pnl();
            ++m_totals.wins;
        } else if (r.isLoss()) {
            m_totals.loss += r.pnl();
            ++m_totals.losses;
        }
        tableRows.append(tableRow(r, i));
    }
    m_table->setRows(tableRows);
}

QString ClosedSummaryModel::netText() const
{
    return Format::signedMoney(m_totals.net());
}

QString ClosedSummaryModel::profitText() const
{
    return QStringLiteral("PROFIT: ") + Format::money(m_totals.profit);
}

QString ClosedSummaryModel::lossText() const
{
    // The loss total is a sum of the losing rows' signed amounts, so its sign is dropped here and
    // the label carries the meaning.
    return QStringLiteral("LOSS: ") + Format::money(std::abs(m_totals.loss));
}

QByteArray ClosedSummaryModel::csv(const QList<ClosedSummaryRow> &rows)
{
    CsvWriter out;
    out.setFinalLineFeed(false);
    QList<CsvWriter::Cell> header;
    // The header text is split at each comma, so a label cannot itself contain one.
    for (const QString &label : csvHeader().split(u','))
        header.append({label, false});
    out.addCells(header);
    // These keys pick the values by their received names, and their order must follow the labels
    // of csvHeader(), as cells and headings are matched only by position.
    static const char *const keys[] = {"clientUsername", "clientId",   "orderId",   "symbol",      "side",
                                       "quantity",       "entryPrice", "exitPrice", "realizedPnL", "exchange",
                                       "openTime",       "closeTime",  "duration"};
    for (const ClosedSummaryRow &r : rows) {
        QList<CsvWriter::Cell> cells;
        for (const char *key : keys)
            cells.append({r.rawText(QLatin1StringView(key)), false});
        out.addCells(cells);
    }
    return out.bytes();
}

QString ClosedSummaryModel::csvFileName(QDate utcToday)
{
    return QStringLiteral("closed_summary_%1.csv").arg(Format::isoDate(utcToday));
}

QString ClosedSummaryModel::csvFileName() const
{
    // The file name uses the UTC date, which can differ from the clock's own: 01:30 on 10 March at
    // UTC+05:30 is still 9 March in UTC.
    return csvFileName(m_clock.now().toUTC().date());
}

void ClosedSummaryModel::activate(const QString &rowId)
{
    const KitRow *row = m_table->rowById(rowId);
    if (!row)
        return;
    const int index = row->payload.toInt();
    // The index is checked against the current rows before use, and a row whose client id is 0
    // chooses no client, so no signal is sent for it.
    if (index < 0 || index >= m_rows.size() || m_rows.at(index).clientId == 0)
        return;
    Q_EMIT clientChosen(m_rows.at(index).clientId, m_rows.at(index).clientUsername);
}

/*
 * Keeps a table of open positions priced with live quotes. Each accepted load replaces the rows,
 * adjusts which instruments are streamed from the quote book and rebuilds the filtered table;
 * after that a quote rewrites just the shown rows of its token. Table keys, payloads and the token
 * map all refer to a row by its index in m_rows, so they have to be rebuilt whenever the rows
 * change. open() must come first, since loads and ticks are ignored while the model is closed.
 */
#include "app/summaries/opensummarymodel.h"

#include "app/table/kittablemodel.h"
#include "core/clock.h"
#include "model/format.h"
#include "model/symboldisplayname.h"
#include "net/rest/restclient.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcOpenSummary, "OpenSummary")

namespace {

// Cells are matched to columns by position, so this order, the Column enum and the cell list in
// tableRow have to change together.
QList<KitColumn> columns()
{
    return {
        {QStringLiteral("client"), QStringLiteral("Client"), Qt::AlignLeft, 120, false, KitTone::Default, true},
        {QStringLiteral("symbol"), QStringLiteral("Symbol"), Qt::AlignLeft, 180, true},
        {QStringLiteral("side"), QStringLiteral("Side"), Qt::AlignHCenter, 64},
        {QStringLiteral("qty"), QStringLiteral("Qty"), Qt::AlignRight, 76},
        {QStringLiteral("avgPrice"), QStringLiteral("Avg Price"), Qt::AlignRight, 96},
        {QStringLiteral("bid"), QStringLiteral("Bid"), Qt::AlignRight, 92},
        {QStringLiteral("ask"), QStringLiteral("Ask"), Qt::AlignRight, 92},
        {QStringLiteral("livePnl"), QStringLiteral("Live P&L"), Qt::AlignRight, 104, false, KitTone::Default, true},
        {QStringLiteral("prd"), QStringLiteral("Prd"), Qt::AlignHCenter, 52},
        {QStringLiteral("openedAt"), QStringLiteral("Opened At"), Qt::AlignLeft, 126},
    };
}

/// An amount, "—" for 0.
QString priceOrDash(double v)
{
    // The sign is dropped: -12.5 is formatted as 12.5.
    return v == 0.0 ? Format::missing() : Format::money(std::abs(v));
}

// The index counts in m_rows, not among the shown rows, so a row keeps its key while the filter
// changes: index 3 stays "r3" even when rows 0 to 2 are hidden. After another load the same key
// may name a different position.
QString rowKey(int index)
{
    return QStringLiteral("r%1").arg(index);
}

} // namespace

OpenSummaryModel::OpenSummaryModel(RestClient &rest, QuoteBook &quotes, const Clock &clock, int refreshMs,
                                   QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_quotes(quotes)
    , m_clock(clock)
    , m_table(new KitTableModel(this))
{
    m_table->setColumns(columns());
    // Only the interval is set here; the timer runs between open() and close().
    m_refreshTimer.setInterval(refreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &OpenSummaryModel::load);
}

OpenSummaryModel::~OpenSummaryModel()
{
    // Hands the listener and the streamed tokens back, so the quote book has to outlive this
    // model.
    close();
}

void OpenSummaryModel::open()
{
    // A second pass would add another listener and lose the id needed to remove the first.
    if (m_open)
        return;
    m_open = true;
    // Registered before the first load acquires any token, so the first ticks of those instruments
    // are heard.
    m_listener = m_quotes.addListener([this](const QuoteBook::Quote &q) { takeQuote(q); }, this);
    m_refreshTimer.start();
    load();
}

void OpenSummaryModel::close()
{
    if (!m_open)
        return;
    m_open = false;
    // Answers under way carry the old number and drop themselves, even if the model has been
    // opened again by the time they arrive.
    ++m_generation;
    m_refreshTimer.stop();
    m_quotes.removeListener(std::exchange(m_listener, 0));
    // Against an empty set every streamed token counts as gone, so all of them are released.
    streamTokens({});
    // The rows stay, so figures asked for after closing rest on the server's prices.
    m_quoteOf.clear();
    // Dropped answers return before they count themselves down, so the counter is cleared here.
    setInFlight(0);
}

void OpenSummaryModel::load()
{
    if (!m_open)
        return;
    const quint64 generation = m_generation;
    // A count and not a flag, because loads may overlap: with two under way, loading() stays true
    // until both are answered.
    setInFlight(m_inFlight + 1);
    m_rest.get("/summary/open", this, [this, generation](const RestResult &r) {
        // Must come before anything else: close() has already reset the counter, and a new opening
        // may have started its own count.
        if (generation != m_generation)
            return;
        if (r.accepted()) {
            QList<OpenSummaryRow> rows;
            for (const QJsonValue &v : r.list()) {
                if (v.isObject())
                    rows.append(OpenSummaryRow::fromJson(v.toObject()));
            }
            m_lastUpdate = m_clock.now();
            setRows(std::move(rows));
        } else if (!r.sessionChanged) {
            // An answer with sessionChanged set passes without a log line; either way the old rows
            // and load time stay.
            qCWarning(lcOpenSummary).noquote()
                << "Failed to load open summary:" << (r.errorString.isEmpty() ? r.message() : r.errorString);
        }
        // Comes last, so its changed() reports the new rows and load time as well as the loading
        // state.
        setInFlight(m_inFlight - 1);
    });
}

void OpenSummaryModel::setInFlight(int count)
{
    m_inFlight = qMax(0, count);
    Q_EMIT changed();
}

void OpenSummaryModel::setRows(QList<OpenSummaryRow> rows)
{
    m_rows = std::move(rows);
    QSet<qint64> tokens;
    for (const OpenSummaryRow &r : m_rows) {
        // Token 0 means that the row has no instrument to stream.
        if (r.instrumentToken != 0)
            tokens.insert(r.instrumentToken);
    }
    streamTokens(tokens);
    rebuildTable();
}

void OpenSummaryModel::streamTokens(const QSet<qint64> &tokens)
{
    // Only the differences reach the quote book. Going from {1, 2} to {2, 3} acquires 3 and
    // releases 1, while 2 streams on undisturbed. As these are sets, a token is acquired once
    // however many rows share it.
    const QSet<qint64> added = tokens - m_streamed;
    const QSet<qint64> gone = m_streamed - tokens;
    if (!added.isEmpty())
        m_quotes.acquire(added.values());
    if (!gone.isEmpty())
        m_quotes.release(gone.values());
    m_streamed = tokens;
}

void OpenSummaryModel::setFilter(const QString &text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    rebuildTable();
    Q_EMIT changed();
}

void OpenSummaryModel::rebuildTable()
{
    m_visible.clear();
    m_visibleByToken.clear();
    QList<KitRow> tableRows;
    for (int i = 0; i < m_rows.size(); ++i) {
        const OpenSummaryRow &r = m_rows.at(i);
        // A row is skipped when neither its symbol nor its client login matches; an empty filter
        // lets every row through.
        if (!m_filter.isEmpty() && !r.symbol.contains(m_filter, Qt::CaseInsensitive) &&
            !r.clientUsername.contains(m_filter, Qt::CaseInsensitive))
            continue;
        m_visible.append(i);
        m_visibleByToken[r.instrumentToken].append(i);
        tableRows.append(tableRow(i));
    }
    // When the keys are the same as before, the table updates changed cells in place instead of
    // resetting, so a periodic load with the same number of shown rows does not disturb the view's
    // selection.
    m_table->setRows(tableRows);
}

KitRow OpenSummaryModel::tableRow(int index) const
{
    const OpenSummaryRow &r = m_rows.at(index);
    const Figures f = figures(r);
    KitRow row;
    row.id = rowKey(index);
    // activate() reads this back to find the position behind a table row.
    row.payload = index;
    KitCell client(r.clientUsername.isEmpty() ? Format::missing() : r.clientUsername.toUpper());
    client.subText = QStringLiteral("#%1").arg(r.clientId);
    client.bold = true;
    const QString shown = symbolDisplayName(r.symbol);
    KitCell symbol(shown.isEmpty() ? Format::missing() : shown);
    symbol.subText = r.symbol;
    symbol.bold = true;
    KitCell side(r.side.isEmpty() ? Format::missing() : r.side, r.isLong() ? KitTone::Profit : KitTone::Loss);
    // The price that decides the exit is the tinted one: bid for LONG, ask for SHORT.
    KitCell bid(priceOrDash(f.bid), r.isLong() ? KitTone::Profit : KitTone::Default);
    KitCell ask(priceOrDash(f.ask), r.side == QLatin1String("SHORT") ? KitTone::Loss : KitTone::Default);
    KitCell pnl = KitCell::pnl(Format::signedMoney(f.pnl), f.pnl);
    pnl.bold = true;
    row.cells = {client,
                 symbol,
                 side,
                 KitCell::number(Format::inr(f.quantity, 2, 4), f.quantity),
                 KitCell::number(Format::money(r.averagePrice), r.averagePrice),
                 bid,
                 ask,
                 pnl,
                 KitCell(r.productType.isEmpty() ? Format::missing() : r.productType, KitTone::Muted),
                 KitCell(Format::dayMonTime12(r.openedAt), KitTone::Muted)};
    return row;
}

void OpenSummaryModel::takeQuote(const QuoteBook::Quote &q)
{
    // Rows without an instrument sit under token 0 in m_visibleByToken, so a tick with that token
    // must not reach them.
    if (!m_open || q.tick.token == 0)
        return;
    Quote kept;
    // A missing bid or ask falls back to the last price: with only ltp 101.5 known, both become
    // 101.5. With only a bid known, ask becomes 0, which figuresAt treats as no price.
    kept.ltp = q.has(QuoteBook::LtpField) ? q.tick.ltp : 0.0;
    kept.bid = q.has(QuoteBook::BidField) ? q.tick.bid : kept.ltp;
    kept.ask = q.has(QuoteBook::AskField) ? q.tick.ask : kept.ltp;
    // Kept whether or not a row has the token, so a row loaded later can use it at once.
    m_quoteOf.insert(q.tick.token, kept);
    const auto it = m_visibleByToken.constFind(q.tick.token);
    if (it != m_visibleByToken.constEnd()) {
        for (int index : *it)
            m_table->updateRow(rowKey(index), tableRow(index).cells);
    }
    if (m_streamed.contains(q.tick.token))
        Q_EMIT changed(); // the footer's total follows hidden rows too
}

const OpenSummaryModel::Quote *OpenSummaryModel::quote(qint64 token) const
{
    const auto it = m_quoteOf.constFind(token);
    // The pointer leads into the hash, so use it before m_quoteOf changes again.
    return it == m_quoteOf.constEnd() ? nullptr : &it.value();
}

OpenSummaryModel::Figures OpenSummaryModel::figures(const OpenSummaryRow &row) const
{
    return figuresAt(row, quote(row.instrumentToken));
}

// A LONG of 50 bought at 100 with a bid of 103 gives (103 - 100) * 50 = 150. A SHORT of 50 at 100
// with an ask of 104 gives (100 - 104) * 50 = -200. Any side other than LONG is reckoned as a
// short.
OpenSummaryModel::Figures OpenSummaryModel::figuresAt(const OpenSummaryRow &row, const Quote *quote)
{
    Figures f;
    const double reference = row.referencePrice();
    const double quoted = quote ? (row.isLong() ? quote->bid : quote->ask) : 0.0;
    // A quoted 0 counts as no price, so the P&L falls back to the reference instead of treating
    // the position as worthless.
    f.exitPrice = quoted != 0.0 ? quoted : reference;
    f.bid = quote ? quote->bid : reference;
    f.ask = quote ? quote->ask : reference;
    f.quantity = row.quantity();
    f.pnl =
        row.isLong() ? (f.exitPrice - row.averagePrice) * f.quantity : (row.averagePrice - f.exitPrice) * f.quantity;
    return f;
}

int OpenSummaryModel::longCount() const
{
    // A row whose side is neither LONG nor SHORT is in neither count, though openCountText
    // includes it.
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [](const OpenSummaryRow &r) { return r.side == QLatin1String("LONG"); }));
}

int OpenSummaryModel::shortCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [](const OpenSummaryRow &r) { return r.side == QLatin1String("SHORT"); }));
}

double OpenSummaryModel::totalMtm() const
{
    double total = 0.0;
    // Summed afresh on each call, hidden rows included, so no running total has to be kept in step
    // with ticks.
    for (const OpenSummaryRow &r : m_rows)
        total += figures(r).pnl;
    return total;
}

QString OpenSummaryModel::totalMtmText() const
{
    return Format::signedMoney(totalMtm());
}

QString OpenSummaryModel::lastUpdateText() const
{
    return m_lastUpdate.isValid() ? Format::time24(m_lastUpdate) : QString();
}

void OpenSummaryModel::activate(const QString &rowId)
{
    const KitRow *row = m_table->rowById(rowId);
    if (!row)
        return;
    const int index = row->payload.toInt();
    // The index is checked against the current rows, and a row without a client id reports
    // nothing.
    if (index < 0 || index >= m_rows.size() || m_rows.at(index).clientId == 0)
        return;
    Q_EMIT clientChosen(m_rows.at(index).clientId, m_rows.at(index).clientUsername);
}

/*
 * Keeps a table of high-risk positions current while the monitor is open, and sends force-close
 * requests. open() subscribes to a live topic, starts the refresh timer and loads at once; timer
 * ticks, live messages (after a delay) and accepted force closes load again. Each accepted load
 * replaces m_rows and the table together, and the totals are computed from m_rows on demand.
 * close() raises m_generation, which makes replies and delayed loads from before it count for
 * nothing. m_inFlight counts the list requests still waiting for a reply.
 */
#include "app/risk/riskmonitormodel.h"

#include "app/table/kittablemodel.h"
#include "core/clock.h"
#include "model/format.h"
#include "model/symboldisplayname.h"
#include "net/live/livechannel.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcRiskMonitor, "RiskMonitor")

namespace {

/// A figure with the decimals it carries and Indian grouping; "—" when missing.
QString exact(std::optional<double> v)
{
    return Format::inrExact(v.value_or(Format::kMissing));
}

KitCell pnlCell(std::optional<double> pnl)
{
    if (!pnl)
        return KitCell(Format::missing(), KitTone::Muted);
    // Zero gets a plus sign too. A missing value has been handled above, so it is never shown as a
    // gain.
    return KitCell::pnl((*pnl >= 0.0 ? QStringLiteral("+") : QString()) + exact(pnl), *pnl);
}

// The columns must stay in the order in which rowFor() lists its cells. Both take the same flag,
// so a row has eight cells, or nine with the action.
QList<KitColumn> columnsFor(bool withAction)
{
    QList<KitColumn> columns{
        {QStringLiteral("clientId"), QStringLiteral("Client ID"), Qt::AlignLeft, 80},
        {QStringLiteral("clientName"), QStringLiteral("Client Name"), Qt::AlignLeft, 150, false, KitTone::Default,
         true},
        {QStringLiteral("symbol"), QStringLiteral("Symbol"), Qt::AlignLeft, 200, true},
        {QStringLiteral("quantity"), QStringLiteral("Quantity"), Qt::AlignRight, 80},
        {QStringLiteral("buyPrice"), QStringLiteral("Buy Price"), Qt::AlignRight, 100},
        {QStringLiteral("currentPrice"), QStringLiteral("Current Price"), Qt::AlignRight, 110, false, KitTone::Default,
         true},
        {QStringLiteral("exposure"), QStringLiteral("Exposure"), Qt::AlignRight, 120},
        {QStringLiteral("pnl"), QStringLiteral("PnL"), Qt::AlignRight, 110},
    };
    if (withAction)
        columns.append({QStringLiteral("action"), QStringLiteral("Action"), Qt::AlignHCenter, 110});
    return columns;
}

KitRow rowFor(const HighRiskRow &r, const QString &key, bool withAction)
{
    KitRow row;
    row.id = key;
    KitCell client(r.clientId ? QStringLiteral("#%1").arg(*r.clientId) : Format::missing());
    KitCell name(r.clientName.isEmpty() ? Format::missing() : r.clientName);
    name.bold = true;
    const QString shown = symbolDisplayName(r.symbol).toUpper();
    KitCell symbol(shown.isEmpty() ? Format::missing() : shown);
    symbol.subText = r.symbol.trimmed().toUpper();
    KitCell current(exact(r.currentPrice));
    current.bold = true;
    row.cells = {client,
                 name,
                 symbol,
                 KitCell(r.quantityText.isEmpty() ? Format::missing() : r.quantityText),
                 KitCell(exact(r.buyPrice)),
                 current,
                 KitCell(exact(r.exposure)),
                 pnlCell(r.pnl)};
    if (withAction)
        row.cells.append(KitCell(RiskMonitorModel::forceCloseLabel()));
    return row;
}

} // namespace

RiskMonitorModel::RiskMonitorModel(RestClient &rest, LiveChannel &live, const Clock &clock, bool canForceClose,
                                   int refreshMs, int afterMessageMs, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_live(live)
    , m_clock(clock)
    , m_canForceClose(canForceClose)
    , m_afterMessageMs(afterMessageMs)
    , m_table(new KitTableModel(this))
{
    m_table->setColumns(columnsFor(m_canForceClose));
    // The timer only gets its interval here; it does not run until open() starts it.
    m_refreshTimer.setInterval(refreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &RiskMonitorModel::load);
}

RiskMonitorModel::~RiskMonitorModel()
{
    close();
}

void RiskMonitorModel::open()
{
    // A second open() without a close() would subscribe again and start an extra load.
    if (m_open)
        return;
    m_open = true;
    // Subscribing before the first load means that a message arriving during that load still
    // brings another one.
    m_riskSub = m_live.subscribe(
        topic(), [this](const QJsonValue &message) { handleRiskMessage(message); }, this);
    m_refreshTimer.start();
    load();
}

void RiskMonitorModel::close()
{
    if (!m_open)
        return;
    m_open = false;
    // m_open alone could not tell an old reply from a new one after a quick reopening. A request
    // sent at generation 0 finds 1 after the close and is ignored, even if the monitor is open
    // again.
    ++m_generation;
    m_refreshTimer.stop();
    m_riskSub.cancel();
    // Replies still on their way will be ignored and no longer count down, so the counter is
    // cleared here.
    setInFlight(0);
}

void RiskMonitorModel::handleRiskMessage(const QJsonValue &)
{
    if (!m_open)
        return;
    // Each message has its own delayed load; a closed monitor lets the ones still waiting pass.
    const quint64 generation = m_generation;
    QTimer::singleShot(m_afterMessageMs, this, [this, generation] {
        if (m_open && generation == m_generation)
            load();
    });
}

void RiskMonitorModel::load()
{
    if (!m_open)
        return;
    const quint64 generation = m_generation;
    // Loads may overlap: a timer tick and a live message can bring the count to 2, and their
    // replies take it to 1 and then 0.
    setInFlight(m_inFlight + 1);
    m_rest.get("/risk/high-risk", this, [this, generation](const RestResult &r) {
        // An old reply must leave the counter alone: close() has already cleared it, and lowering
        // it again would take away a request of the new opening.
        if (generation != m_generation)
            return;
        // The request is finished, so it counts down, but the rows and the time of the last update
        // stay as they are.
        if (r.sessionChanged) {
            setInFlight(m_inFlight - 1);
            return;
        }
        if (r.accepted()) {
            QList<HighRiskRow> rows;
            for (const QJsonValue &v : r.list()) {
                if (v.isObject())
                    rows.append(HighRiskRow::fromJson(v.toObject()));
            }
            // Neither this line nor setRows() emits changed(). The setInFlight() call at the end
            // does, so listeners see the new time, rows and count together.
            m_lastUpdate = m_clock.now();
            setRows(std::move(rows));
        } else if (!r.ok) {
            qCWarning(lcRiskMonitor).noquote() << "Failed to fetch risk data:" << r.errorString;
        }
        setInFlight(m_inFlight - 1);
    });
}

void RiskMonitorModel::setInFlight(int count)
{
    m_inFlight = qMax(0, count);
    Q_EMIT changed();
}

void RiskMonitorModel::setRows(QList<HighRiskRow> rows)
{
    m_rows = std::move(rows);
    // A row is known by its position id; a row without one (or repeating one) by its place in the list.
    QSet<QString> used;
    QList<KitRow> tableRows;
    tableRows.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const HighRiskRow &r = m_rows.at(i);
        QString key = r.id ? QString::number(*r.id) : QString();
        // Keys must be unique for rowById() to find the right row. Ids 7, none and 7 give the keys
        // "7", "row-1" and "row-2".
        if (key.isEmpty() || used.contains(key))
            key = QStringLiteral("row-%1").arg(i);
        used.insert(key);
        KitRow row = rowFor(r, key, m_canForceClose);
        // The index leads from a table row back to its full record in m_rows. It holds because
        // both lists are replaced in this same method.
        row.payload = QVariant::fromValue(int(i));
        tableRows.append(std::move(row));
    }
    m_table->setRows(tableRows);
}

// Returns a copy, so the caller's record survives the next load. An unknown key, or an index
// outside m_rows, gives nullopt.
std::optional<HighRiskRow> RiskMonitorModel::rowById(const QString &rowKey) const
{
    const KitRow *row = m_table->rowById(rowKey);
    if (!row)
        return std::nullopt;
    const int index = row->payload.toInt();
    if (index < 0 || index >= m_rows.size())
        return std::nullopt;
    return m_rows.at(index);
}

// Empty until a load has been accepted; a failed load leaves the earlier time standing.
QString RiskMonitorModel::lastUpdateText() const
{
    return m_lastUpdate.isValid() ? Format::time24(m_lastUpdate) : QString();
}

double RiskMonitorModel::totalExposure() const
{
    double total = 0.0;
    // A position without an exposure adds 0, so the total covers just the figures that were
    // received.
    for (const HighRiskRow &r : m_rows)
        total += r.exposure.value_or(0.0);
    return total;
}

int RiskMonitorModel::violations() const
{
    int count = 0;
    for (const HighRiskRow &r : m_rows)
        count += r.isViolation() ? 1 : 0;
    return count;
}

QString RiskMonitorModel::safeMarginText() const
{
    // An empty list has its own answer, which also keeps the division below from dividing by zero.
    if (m_rows.isEmpty())
        return QStringLiteral("100.0");
    // With 8 rows and safeRows() at 7 this is 100.0 * 7 / 8, shown as "87.5". Starting from 100.0
    // keeps the arithmetic in floating point.
    return Format::fixed(100.0 * safeRows() / double(m_rows.size()), 1);
}

QString RiskMonitorModel::totalExposureText() const
{
    return Format::compactMoney(totalExposure());
}

QString RiskMonitorModel::forceCloseMessage(const HighRiskRow &row)
{
    // Both texts go in with a single arg() call, so a "%2" inside the symbol's name would not be
    // taken for the client's place.
    return QStringLiteral("Are you sure you want to force close %1 for %2? This will execute an immediate market exit.")
        .arg(symbolDisplayName(row.symbol), row.clientName);
}

void RiskMonitorModel::forceClose(qint64 positionId)
{
    if (!m_open || !m_canForceClose)
        return;
    const quint64 generation = m_generation;
    m_rest.post(RestClient::path(u"/risk/force-close/%1", positionId), QJsonValue(QJsonValue::Undefined), this,
                [this, generation](const RestResult &r) {
                    // After a close() or a session change the outcome is dropped: no load and no
                    // failure signal.
                    if (generation != m_generation || r.sessionChanged)
                        return;
                    if (r.accepted()) {
                        // The row is not removed here; the new list from the backend decides what
                        // the table shows.
                        load();
                        return;
                    }
                    Q_EMIT forceCloseFailed(errorText(r, QStringLiteral("Force close failed")));
                });
}

/*
 * Joins the store's positions with their latest quotes into table rows and a totals footer, and
 * closes positions at market price. Changes of the store, the user, the filter, the selection or
 * the closing state lead to rebuild(), which writes the whole table again and then emits
 * changed(). A close marks its ids in m_closingIds, counts one operation, rebuilds and only then
 * sends its request. The answer comes back through the callback given to sendClose(), which
 * reports it and lets endClosing() take the marks away. An id of 0 means that a position has no
 * id, so such a row can be neither selected nor closed.
 */
#include "app/positions/positionsmodel.h"

#include "app/table/kittablemodel.h"
#include "app/trading/feedstate.h"
#include "app/trading/tradingstore.h"
#include "model/format.h"
#include "model/symboldisplayname.h"
#include "model/tick.h"
#include "net/auth/authstore.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcPositions, "Positions")

namespace {

bool isOpen(const Position &p)
{
    // A position that came without a net quantity counts as open, so a missing field does not hide
    // it.
    return !p.hasNetQuantity || p.netQuantity != 0.0;
}

QString productText(const Position &p)
{
    // "productType" wins over "product" in the raw object, and blank strings are passed over. The
    // parsed productType field is used only when there is no raw object; a raw object with neither
    // key shows the missing mark.
    for (QLatin1StringView key : {QLatin1String("productType"), QLatin1String("product")}) {
        const QJsonValue v = p.raw.value(key);
        if (v.isString() && !v.toString().trimmed().isEmpty())
            return v.toString().trimmed();
    }
    return p.raw.isEmpty() ? p.productType : Format::missing();
}

KitTone signTone(double v)
{
    // Only a negative shown sign gives Loss, so zero is toned as Profit.
    return Format::shownSign(v) < 0 ? KitTone::Loss : KitTone::Profit;
}

QString plural(int n)
{
    // Callers pass at least 1, so 0 needs no plural form here.
    return n > 1 ? QStringLiteral("s") : QString();
}

} // namespace

PositionsModel::PositionsModel(RestClient &rest, TradingStore &store, AuthStore &auth, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_store(store)
    , m_auth(auth)
    , m_table(new KitTableModel(this))
{
    // The order must match the Column enum, because rebuild() fills the cells by those indexes.
    m_table->setColumns({
        {QStringLiteral("select"), QString(), Qt::AlignHCenter, 34},
        {QStringLiteral("script"), QStringLiteral("SCRIPT"), Qt::AlignLeft, 210, false, KitTone::Default, true},
        {QStringLiteral("side"), QStringLiteral("SIDE"), Qt::AlignLeft, 64, false, KitTone::Default, true},
        {QStringLiteral("product"), QStringLiteral("PRD"), Qt::AlignLeft, 64},
        {QStringLiteral("netQuantity"), QStringLiteral("NET QTY"), Qt::AlignRight, 110},
        {QStringLiteral("averagePrice"), QStringLiteral("AVG PRICE"), Qt::AlignRight, 120},
        {QStringLiteral("currentPrice"), QStringLiteral("CUR PRICE"), Qt::AlignRight, 120},
        {QStringLiteral("pnl"), QStringLiteral("P&L"), Qt::AlignRight, 130, false, KitTone::Default, true},
        {QStringLiteral("netValue"), QStringLiteral("NET VALUE"), Qt::AlignRight, 140, true},
    });
    // Pruning comes first, so that neither the new rows nor the listeners of changed() see ids of
    // positions that are gone.
    connect(&m_store, &TradingStore::changed, this, [this] {
        pruneSelection();
        rebuild();
    });
    connect(&m_auth, &AuthStore::userChanged, this, &PositionsModel::rebuild);
    // Ages move on without any change of the store: the rows are rebuilt only when a stale mark changes.
    connect(&m_store.feedState(), &FeedState::ticked, this, [this] {
        if (staleTokens() != m_staleTokens)
            rebuild();
    });
    rebuild();
}

PositionsModel::~PositionsModel() = default;

bool PositionsModel::isClient() const
{
    return m_auth.isClient();
}

QString PositionsModel::account() const
{
    return m_store.viewedAccountId();
}

QString PositionsModel::subtitle() const
{
    // The client check must come first: a client has an account too and would otherwise get the
    // staff wording.
    if (isClient())
        return QStringLiteral("Your Active Market Positions");
    if (hasAccount())
        return QStringLiteral("Positions for client #%1").arg(account());
    return QStringLiteral("Position Monitoring");
}

QList<Position> PositionsModel::openPositions() const
{
    QList<Position> out;
    for (const Position &p : m_store.positions()) {
        if (isOpen(p))
            out.append(p);
    }
    return out;
}

QList<Position> PositionsModel::shownPositions() const
{
    QList<Position> out;
    for (const Position &p : m_store.positions()) {
        // The filter looks at the raw symbol, not at the display name that is the main text of the
        // Script cell.
        if (isOpen(p) && (m_filter.isEmpty() || p.symbol.contains(m_filter, Qt::CaseInsensitive)))
            out.append(p);
    }
    return out;
}

QString PositionsModel::rowKey(const Position &position, int index)
{
    // The index is the place in the shown list, so a key such as "#2" holds only until the list or
    // the filter changes.
    return position.id != 0 ? QString::number(position.id) : QStringLiteral("#%1").arg(index);
}

std::optional<Position> PositionsModel::positionForRow(const QString &key) const
{
    // Walks the same list with the same indexes as rebuild(), which is what makes the "#index"
    // keys match their rows.
    const QList<Position> shown = shownPositions();
    for (int i = 0; i < shown.size(); ++i) {
        if (rowKey(shown[i], i) == key)
            return shown[i];
    }
    return std::nullopt;
}

std::optional<Position> PositionsModel::positionById(qint64 id) const
{
    // Several positions may carry id 0, so it cannot single one out.
    if (id == 0)
        return std::nullopt;
    for (const Position &p : m_store.positions()) {
        if (p.id == id && isOpen(p))
            return p;
    }
    return std::nullopt;
}

void PositionsModel::setFilter(const QString &text)
{
    // Unchanged text skips the rebuild. A new filter leaves the selection as it is, so selected
    // rows may become hidden.
    if (text == m_filter)
        return;
    m_filter = text;
    rebuild();
}

void PositionsModel::toggleSelected(qint64 id)
{
    if (id == 0 || !positionById(id))
        return;
    // remove() tells whether the id was there, so one call both tests and deselects; only an id
    // that was not selected is inserted.
    if (!m_selection.remove(id))
        m_selection.insert(id);
    rebuild();
}

PositionsModel::HeaderBox PositionsModel::headerBox() const
{
    int selectable = 0;
    int selected = 0;
    for (const Position &p : shownPositions()) {
        if (p.id == 0)
            continue;
        ++selectable;
        selected += m_selection.contains(p.id) ? 1 : 0;
    }
    // With three shown rows, one of them without an id, selecting the other two gives 2 of 2 and
    // thus Checked. The test for more than 0 keeps an empty list from counting as fully selected.
    if (selectable > 0 && selected == selectable)
        return HeaderBox::Checked;
    return selected > 0 ? HeaderBox::Partial : HeaderBox::Unchecked;
}

void PositionsModel::toggleAll()
{
    if (headerBox() == HeaderBox::Checked) {
        // This also drops selected positions that the filter hides, while the other branch adds
        // the shown ones and keeps the hidden ones.
        m_selection.clear();
    } else {
        for (const Position &p : shownPositions()) {
            if (p.id != 0)
                m_selection.insert(p.id);
        }
    }
    rebuild();
}

QString PositionsModel::closeSelectedText() const
{
    return QStringLiteral("Close Selected (%1)").arg(m_selection.size());
}

void PositionsModel::pruneSelection()
{
    // Positions that closed or left the list (another account selected) cannot stay selected.
    QSet<qint64> open;
    // Uses the open positions rather than the shown ones, so filtering does not deselect anything.
    for (const Position &p : openPositions())
        open.insert(p.id);
    m_selection.intersect(open);
}

int PositionsModel::openCount() const
{
    return int(openPositions().size());
}

double PositionsModel::totalPnl() const
{
    double total = 0.0;
    for (const Position &p : openPositions()) {
        // The quote may be null; lastPrice() and pnlAt() are both handed the same pointer.
        // Positions without a positive last price are left out of the sum.
        const Tick *quote = m_store.tick(p.instrumentToken);
        if (p.lastPrice(quote) > 0.0)
            total += p.pnlAt(quote);
    }
    return total;
}

QString PositionsModel::openCountText() const
{
    return QStringLiteral("Open Positions: %1").arg(openCount());
}

QString PositionsModel::totalPnlText() const
{
    return Format::signedMoney(totalPnl());
}

bool PositionsModel::isPriceStale(const Position &position) const
{
    const Tick *quote = m_store.tick(position.instrumentToken);
    // Without a positive quote there is no feed price to dim, so the position does not count as
    // stale.
    return quote && quote->ltp > 0.0 && m_store.feedState().isStale(position.instrumentToken);
}

QSet<qint64> PositionsModel::staleTokens() const
{
    // Holds instrument tokens, not position ids: two positions in one instrument make a single
    // entry. The filter plays no part.
    QSet<qint64> out;
    for (const Position &p : m_store.positions()) {
        if (isOpen(p) && isPriceStale(p))
            out.insert(p.instrumentToken);
    }
    return out;
}

QString PositionsModel::bulkCloseMessage() const
{
    return QStringLiteral("Are you sure you want to close %1 selected positions at market price?")
        .arg(m_selection.size());
}

void PositionsModel::refresh()
{
    if (hasAccount())
        m_store.fetchInitialData(account());
}

void PositionsModel::rebuild()
{
    // The comparison must come before the old set is replaced, and the replacement before the rows
    // are built, because the row payloads and totalPnlStale() read m_staleTokens.
    QSet<qint64> stale = staleTokens();
    const bool staleChanged = stale != m_staleTokens;
    m_staleTokens = std::move(stale);
    const QList<Position> shown = shownPositions();
    QList<KitRow> rows;
    rows.reserve(shown.size());
    double quantityTotal = 0.0;
    double valueTotal = 0.0;
    for (int i = 0; i < shown.size(); ++i) {
        const Position &p = shown[i];
        const Tick *quote = m_store.tick(p.instrumentToken);
        // Quantities are shown without a sign, since the Side cell tells the direction. An
        // effective quantity of -50 at an average of 200 shows 50 and a net value of 10,000. In
        // the footer, long and short quantities therefore add up: +50 and -50 make 100.
        const double quantity = std::fabs(p.effectiveQuantity());
        const double value = quantity * p.averagePrice;
        // 0 stands for "no quote" and leads to the missing marks below.
        const double current = quote ? quote->ltp : 0.0;
        quantityTotal += quantity;
        valueTotal += value;

        KitRow row;
        row.id = rowKey(p, i);
        // A row is muted while its close is under way, until endClosing() removes the id and
        // rebuilds.
        row.style = m_closingIds.contains(p.id) && p.id != 0 ? KitRowStyle::Muted : KitRowStyle::Normal;
        row.cells.resize(ColumnCount);
        // A row without an id gets a muted blank cell, because it cannot be ticked.
        row.cells[SelectColumn] = p.id == 0 ? KitCell(QString(), KitTone::Muted)
                                            : KitCell(m_selection.contains(p.id) ? selectedMark.toString() : QString());
        KitCell script(symbolDisplayName(p.symbol));
        script.subText = p.symbol;
        row.cells[ScriptColumn] = script;
        row.cells[SideColumn] = p.isLong() ? KitCell(QStringLiteral("Buy"), KitTone::Profit)
                                           : KitCell(QStringLiteral("Sell"), KitTone::Loss);
        row.cells[ProductColumn] = KitCell(productText(p));
        row.cells[NetQuantityColumn] = KitCell::number(Format::inr(quantity, 2, 3), quantity);
        row.cells[AveragePriceColumn] = KitCell::number(Format::inr(p.averagePrice, 2), p.averagePrice);
        if (current > 0.0) {
            const double pnl = p.pnlAt(quote);
            row.cells[CurrentPriceColumn] = KitCell::number(Format::inr(current, 2), current);
            row.cells[PnlColumn] = KitCell::number(Format::signedInr(pnl), pnl, signTone(pnl));
            row.payload = m_staleTokens.contains(p.instrumentToken);
        } else {
            row.cells[CurrentPriceColumn] = KitCell(Format::missing(), KitTone::Muted);
            row.cells[PnlColumn] = KitCell(Format::missing(), KitTone::Muted);
        }
        row.cells[NetValueColumn] =
            value == 0.0 ? KitCell(Format::missing(), KitTone::Muted) : KitCell::number(Format::inr(value, 2), value);
        rows.append(std::move(row));
    }
    m_table->setRows(rows);

    // The P&L total covers all open positions whatever the filter, while the quantity and value
    // totals were summed over the shown rows only.
    const double pnl = totalPnl();
    KitRow footer;
    footer.id = QStringLiteral("total");
    footer.cells.resize(ColumnCount);
    footer.cells[ScriptColumn] = KitCell(QStringLiteral("Total Positions"));
    footer.cells[NetQuantityColumn] = KitCell(Format::inr(quantityTotal, 2, 3));
    footer.cells[PnlColumn] = KitCell(Format::signedInr(pnl), signTone(pnl));
    footer.payload = totalPnlStale();
    footer.cells[NetValueColumn] = KitCell(Format::inr(valueTotal, 2));
    m_table->setFooterRow(footer);
    // Emitted after the rows and the footer are set, so that a repaint finds the new payloads.
    if (staleChanged)
        Q_EMIT staleMarksChanged();
    Q_EMIT changed();
}

void PositionsModel::sendClose(const Position &position, const QString &account, Done done)
{
    // The whole position is closed; the request carries the amount without its sign.
    const double quantity = std::fabs(position.effectiveQuantity());
    const QString fallback = QStringLiteral("Failed to close %1").arg(position.symbol);
    // Turns the REST result into the plain pair that the callers expect. The fallback text is
    // built beforehand, so the callback needs nothing more from the position.
    auto finish = [done = std::move(done), fallback](const RestResult &result) {
        if (result.accepted())
            done(true, QString());
        else
            done(false, errorText(result, fallback, ErrorTextOptions{true, true}));
    };
    // A client closes through the position's own endpoint, which needs just the type and the
    // quantity. Staff instead place an opposite market order for the client: a long position is
    // closed with SELL, a short one with BUY.
    if (isClient()) {
        const QJsonObject body{{"type", "MARKET"}, {"quantity", quantity}};
        m_rest.post(RestClient::path(u"/trader/positions/%1/close", position.id), body, this, finish);
        return;
    }
    // Ids go in as double because a JSON number has no separate 64-bit type in this constructor
    // call. An empty exchange or product type is replaced by a default, and every order gets a
    // fresh request id.
    const QJsonObject body{
        {"clientId", double(account.toLongLong())},
        {"symbol", position.symbol},
        {"side", position.isLong() ? "SELL" : "BUY"},
        {"quantity", quantity},
        {"orderType", "MARKET"},
        {"price", 0},
        {"exchange", position.exchange.isEmpty() ? QStringLiteral("NSE") : position.exchange},
        {"productType", position.productType.isEmpty() ? QStringLiteral("NRML") : position.productType},
        {"positionId", double(position.id)},
        {"clientRequestId", QUuid::createUuid().toString(QUuid::WithoutBraces)},
    };
    m_rest.post(QStringLiteral("/orders/place"), body, this, finish);
}

void PositionsModel::endClosing(const QList<qint64> &ids)
{
    for (qint64 id : ids)
        m_closingIds.remove(id);
    // Counts operations, not positions: a bulk close of five ids raised the counter once and
    // lowers it once. Each operation must therefore end here exactly once, or isClosing() stays
    // wrong.
    --m_closingOperations;
    rebuild();
}

void PositionsModel::closePosition(qint64 id)
{
    const std::optional<Position> position = positionById(id);
    // Remembered now because the viewed account may change before the answer arrives.
    const QString account = this->account();
    // An id that is already closing is refused, so a second click does not send a second order.
    if (!position || account.isEmpty() || m_closingIds.contains(id))
        return;
    // The marks are set before sending, so the callback finds them in place however soon it runs.
    m_closingIds.insert(id);
    ++m_closingOperations;
    rebuild();

    const QString name = symbolDisplayName(position->symbol);
    sendClose(*position, account, [this, id, name, account](bool ok, const QString &error) {
        if (ok) {
            Q_EMIT toastRequested(QStringLiteral("Closed %1 successfully").arg(name), true);
            Q_EMIT positionsClosed();
            m_selection.remove(id);
            // Reloads only if the same account is still viewed; otherwise the store would be
            // filled with the data of the account just left.
            if (account == this->account())
                m_store.fetchInitialData(account);
        } else {
            qCWarning(lcPositions).noquote() << "Close failed:" << error;
            Q_EMIT toastRequested(error, false);
        }
        // Runs after success and failure alike, so a position whose close failed can be tried
        // again. It also stays selected, as only success removes it from the selection.
        endClosing({id});
    });
}

void PositionsModel::bulkClose()
{
    const QString account = this->account();
    QList<Position> targets;
    // Goes through all open positions, so selected ones that the filter hides are closed too.
    // Those already closing are left to their own request.
    for (const Position &p : openPositions()) {
        if (p.id != 0 && m_selection.contains(p.id) && !m_closingIds.contains(p.id))
            targets.append(p);
    }
    if (targets.isEmpty() || account.isEmpty())
        return;

    struct Tally
    {
        int pending = 0;
        int ok = 0;
        int failed = 0;
        QList<qint64> ids;
    };
    // Shared by the callbacks of all requests and freed with the last of them. The pending count
    // is complete before the first request goes out, so an early answer cannot end the operation
    // too soon.
    auto tally = std::make_shared<Tally>();
    tally->pending = int(targets.size());
    for (const Position &p : targets) {
        tally->ids.append(p.id);
        m_closingIds.insert(p.id);
    }
    ++m_closingOperations;
    rebuild();

    for (const Position &p : targets) {
        sendClose(p, account, [this, tally, account](bool ok, const QString &error) {
            if (ok) {
                ++tally->ok;
            } else {
                ++tally->failed;
                qCWarning(lcPositions).noquote() << "Close failed:" << error;
            }
            // Only the last answer passes this point; the earlier ones just add to the counts.
            if (--tally->pending > 0)
                return;
            // The whole selection is emptied, also when some of the closes failed.
            m_selection.clear();
            if (tally->ok > 0) {
                // With three targets, two closed and one failed, the text is "Closed 2 positions,
                // 1 failed" and the toast is not marked as a success.
                QString text = QStringLiteral("Closed %1 position%2").arg(tally->ok).arg(plural(tally->ok));
                if (tally->failed > 0)
                    text += QStringLiteral(", %1 failed").arg(tally->failed);
                Q_EMIT toastRequested(text, tally->failed == 0);
                Q_EMIT positionsClosed();
                if (account == this->account())
                    m_store.fetchInitialData(account);
            } else {
                // The toast gives only the number; the separate error texts went to the log as
                // they came in.
                Q_EMIT toastRequested(
                    QStringLiteral("Failed to close %1 position%2").arg(tally->failed).arg(plural(tally->failed)),
                    false);
            }
            endClosing(tally->ids);
        });
    }
}

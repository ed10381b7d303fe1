/*
 * Keeps the watchlist rows and a quote map of their own, and turns quote updates into as few cell
 * repaints as possible. Initial and live quotes go into the map first; refresh() then compares a
 * row's numbers with those last shown, re-formats what differs and returns a column bit mask,
 * which emitChanged() turns into dataChanged signals. Rows are found through a token index that
 * must be rebuilt whenever the row order changes. Flash end times are measured on the model's own
 * clock, and one single-shot timer serves them all.
 */
#include "app/marketwatch/marketwatchtablemodel.h"

#include "app/marketwatch/marketwatchrowvalues.h"
#include "app/trading/feedstate.h"
#include "model/format.h"
#include "model/jsonreader.h"
#include "model/symboldisplayname.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Col = MarketWatchColumns;

namespace {
// One bit per column, so Col::Count has to stay below 32 for the shift to be valid.
constexpr quint32 kAllColumns = (1u << Col::Count) - 1;
// The cells a stale quote dims: every figure of the row, not the instrument's name and expiry.
constexpr quint32 kPriceColumns = kAllColumns & ~(1u << Col::Script) & ~(1u << Col::Expiry);
// Flashes that end within this many milliseconds of each other end together (one repaint, not several).
constexpr int kFlashSlackMs = 15;

} // namespace

MarketWatchTableModel::MarketWatchTableModel(int flashMs, QObject *parent)
    : QAbstractTableModel(parent)
    , m_flashMs(flashMs)
{
    // Flash end times are readings of this clock, so it must run before the first quote arrives.
    m_clock.start();
    // Single shot because expireFlashes() decides each time whether, and for how long, to start it
    // again.
    m_flashTimer.setSingleShot(true);
    m_flashTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_flashTimer, &QTimer::timeout, this, &MarketWatchTableModel::expireFlashes);
}

// The Expiry and Time texts stay null here, which refresh() takes as "never filled". A row must go
// through refresh() before it is shown.
MarketWatchTableModel::Row MarketWatchTableModel::makeRow(const WatchlistItem &item) const
{
    Row row;
    row.item = item;
    row.token = item.tokenValue();
    // NaN is unequal to every number, so the first refresh() formats each price cell even when its
    // value is 0; starting from 0 would leave those cells blank.
    row.shown.fill(std::numeric_limits<double>::quiet_NaN());
    row.shownPercent = std::numeric_limits<double>::quiet_NaN();
    row.text[Col::Script] = symbolDisplayName(item.symbol);
    row.tone[Col::Bid] = KitTone::Profit;
    row.tone[Col::Ask] = KitTone::Loss;
    row.tone[Col::Chg] = KitTone::Profit;
    row.tone[Col::Time] = KitTone::Muted;
    row.tone[Col::Spread] = KitTone::Muted;
    return row;
}

// Works by comparing with what the row last showed, so calling it again without a new quote
// returns 0 and causes no repaint. The caller has to pass the returned bits to emitChanged(),
// unless the model is being reset.
quint32 MarketWatchTableModel::refresh(Row &row)
{
    const auto q = m_quotes.constFind(row.token);
    // The pointer leads into the quote map, so the map must not be changed while this method runs.
    const Tick *quote = q == m_quotes.constEnd() ? nullptr : &*q;
    const MarketWatchRowValues v = MarketWatchRowValues::of(quote);
    quint32 changed = 0;
    auto price = [&](int column, double value) {
        if (row.shown[size_t(column)] == value)
            return;
        row.shown[size_t(column)] = value;
        row.text[size_t(column)] = Format::quote(value);
        changed |= 1u << column;
    };
    price(Col::Bid, v.bid);
    price(Col::Ask, v.ask);
    price(Col::Ltp, v.ltp);
    price(Col::Open, v.open);
    price(Col::PrevClose, v.close);
    price(Col::High, v.high);
    price(Col::Low, v.low);
    price(Col::Spread, v.spread());

    // CHG (%) depends on two numbers: the change is kept in shown[], the percentage beside it.
    if (!(row.shown[Col::Chg] == v.change) || !(row.shownPercent == v.percent)) {
        row.shown[Col::Chg] = v.change;
        row.shownPercent = v.percent;
        QString text = MarketWatchRowValues::changeText(v.change, v.percent);
        // A change of exactly 0 takes the Profit tone, the same one makeRow() starts with.
        const KitTone tone = v.change < 0 ? KitTone::Loss : KitTone::Profit;
        // New numbers can still give the old text: with a change of 0 the cell reads "0.00
        // (0.00%)" whatever the percentage, so no repaint is needed.
        if (text != row.text[Col::Chg] || tone != row.tone[Col::Chg]) {
            row.text[Col::Chg] = std::move(text);
            row.tone[Col::Chg] = tone;
            changed |= 1u << Col::Chg;
        }
    }

    // An item's own expiry is fixed, so that cell is filled once; only an item without one is
    // looked at again, as a later quote may bring it.
    if (row.text[Col::Expiry].isNull() || (row.item.expiry.isEmpty() && quote)) {
        QString text = MarketWatchRowValues::expiryText(row.item, quote);
        if (text != row.text[Col::Expiry]) {
            row.text[Col::Expiry] = std::move(text);
            changed |= 1u << Col::Expiry;
        }
    }

    QString key;
    QString time = quote ? timeText(quote->timestamp, key) : Format::missing();
    // Without a quote the key is empty, just like a new row's timeKey, so only the null check gets
    // the "—" into the cell the first time.
    if (row.text[Col::Time].isNull() || key != row.timeKey) {
        row.timeKey = key;
        if (time != row.text[Col::Time]) {
            row.text[Col::Time] = std::move(time);
            changed |= 1u << Col::Time;
        }
    }
    return changed;
}

QString MarketWatchTableModel::timeText(const QJsonValue &timestamp, QString &key)
{
    // Quotes of one second show the same text: the key is the time without its fraction.
    if (timestamp.isString()) {
        const QString s = timestamp.toString();
        key = s;
        // The search starts behind a ten-character date. "YYYY-MM-DDT10:15:30.25Z" has its dot at
        // 19 and gets the key "YYYY-MM-DDT10:15:30Z"; what follows the digits is kept, so times
        // with different zone suffixes keep different keys.
        const qsizetype dot = s.indexOf(QLatin1Char('.'), 10);
        if (dot > 0) {
            qsizetype end = dot + 1;
            while (end < s.size() && s.at(end).isDigit())
                ++end;
            key = s.left(dot) + s.mid(end);
        }
    } else if (timestamp.isDouble()) {
        const double v = timestamp.toDouble();
        // Numbers from 1e11 up are taken as milliseconds, smaller ones as seconds: 1700000000123
        // and 1700000000.5 both give the key 1700000000.
        key = QString::number(std::floor(v >= 1e11 ? v / 1000.0 : v), 'f', 0);
    } else if (timestamp.isUndefined() || timestamp.isNull()) {
        key.clear();
        return Format::missing();
    } else {
        key = QStringLiteral("?");
        return Format::time24(JsonReader::toDateTime(timestamp));
    }
    // An empty time string matches the key of the unused cache, so the cached text must also be
    // non-null before it is returned.
    if (key == m_lastTimeKey && !m_lastTimeText.isNull())
        return m_lastTimeText;
    m_lastTimeKey = key;
    m_lastTimeText = Format::time24(JsonReader::toDateTime(timestamp));
    return m_lastTimeText;
}

// Sends one signal per run of adjacent columns: bits 1, 2 and 4 give one signal for columns 1 to 2
// and another for column 4. An empty mask sends nothing, so callers need not check for it.
void MarketWatchTableModel::emitChanged(int row, quint32 columns)
{
    int c = 0;
    while (columns) {
        while (!(columns & 1u)) {
            columns >>= 1;
            ++c;
        }
        const int first = c;
        while (columns & 1u) {
            columns >>= 1;
            ++c;
        }
        Q_EMIT dataChanged(index(row, first), index(row, c - 1));
    }
}

// A token listed twice has several rows here, and a live quote updates each of them. Run this
// after every change to the order or number of rows, or quotes land on the wrong row.
void MarketWatchTableModel::rebuildIndex()
{
    m_rowsOfToken.clear();
    for (int i = 0; i < int(m_rows.size()); ++i)
        m_rowsOfToken[m_rows[size_t(i)].token].append(i);
}

void MarketWatchTableModel::setWatchlist(const QList<WatchlistItem> &items)
{
    // Only these four fields count as a difference. An unchanged list avoids a model reset, which
    // would make views drop their scroll position and other state.
    const bool same = items.size() == m_items.size() &&
        std::equal(items.begin(), items.end(), m_items.begin(), [](const WatchlistItem &a, const WatchlistItem &b) {
                          return a.instrumentToken == b.instrumentToken && a.symbol == b.symbol &&
                              a.exchange == b.exchange && a.expiry == b.expiry;
                      });
    if (same) {
        m_items = items;
        return;
    }
    beginResetModel();
    std::vector<Row> old;
    // The old rows move to `old`, which is not touched again, so the pointers collected below stay
    // valid while the new rows are built.
    old.swap(m_rows);
    QHash<qint64, const Row *> previous;
    for (const Row &r : old)
        previous.insert(r.token, &r);
    m_items = items;
    m_rows.reserve(size_t(items.size()));
    for (const WatchlistItem &item : items) {
        Row row = makeRow(item);
        // Flash and staleness follow the token into its new row, so a reload does not cut a flash
        // short. The timer is left running and ends the carried flashes as usual.
        if (const Row *before = previous.value(row.token)) {
            row.flashDir = before->flashDir;
            row.flashUntil = before->flashUntil;
            row.stale = before->stale;
            row.ageMs = before->ageMs;
        }
        // The returned bits are not needed, because the reset makes views read every cell again.
        refresh(row);
        m_rows.push_back(std::move(row));
    }
    // The index must be right before endResetModel(), since views and other listeners may call
    // back into the model from that signal.
    rebuildIndex();
    endResetModel();
}

bool MarketWatchTableModel::moveItem(int from, int to)
{
    const int n = int(m_rows.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return false;
    // Qt wants the target as the row to insert before, counted before the move: moving row 1 to
    // row 3 passes 4, moving row 3 to row 1 passes 1.
    if (!beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to))
        return false;
    m_items.move(from, to);
    // The rotation shifts the rows in between by one. With A B C D, moving 0 to 2 gives B C A D,
    // and moving 2 to 0 gives C A B D.
    if (from < to)
        std::rotate(m_rows.begin() + from, m_rows.begin() + from + 1, m_rows.begin() + to + 1);
    else
        std::rotate(m_rows.begin() + to, m_rows.begin() + from, m_rows.begin() + from + 1);
    rebuildIndex();
    endMoveRows();
    return true;
}

int MarketWatchTableModel::rowOfToken(qint64 token) const
{
    const auto it = m_rowsOfToken.constFind(token);
    return it == m_rowsOfToken.constEnd() || it->isEmpty() ? -1 : it->first();
}

void MarketWatchTableModel::setInitialQuotes(const QJsonValue &data)
{
    const QJsonArray list = JsonReader::listOrValues(data);
    for (const QJsonValue &v : list) {
        if (!v.isObject())
            continue;
        Tick tick = Tick::fromJson(v.toObject());
        // Any stored quote wins, so within one answer the first record of a token counts, and a
        // later answer does not overwrite it either.
        if (!tick.hasToken() || m_quotes.contains(tick.token))
            continue;
        m_quotes.insert(tick.token, std::move(tick));
    }
    // Every row is refreshed, but rows whose values stayed the same return an empty mask and send
    // no signal.
    for (int r = 0; r < int(m_rows.size()); ++r)
        emitChanged(r, refresh(m_rows[size_t(r)]));
}

bool MarketWatchTableModel::applyLiveQuote(const QJsonObject &o)
{
    const std::optional<QuoteBook::Quote> quote = QuoteBook::read(o);
    return quote && applyLiveQuote(*quote);
}

bool MarketWatchTableModel::applyLiveQuote(const QuoteBook::Quote &quote)
{
    const qint64 token = quote.tick.token;
    if (token == 0)
        return false;

    // The direction compares with the last live price, not with the stored quote, so a token's
    // first live price never flashes: initial 100, live 101 gives no flash, then live 102 flashes
    // up.
    int direction = 0;
    if (quote.has(QuoteBook::LtpReadField)) {
        const double ltp = quote.tick.ltp;
        auto seen = m_lastSeen.find(token);
        if (seen == m_lastSeen.end()) {
            m_lastSeen.insert(token, ltp);
        } else {
            if (ltp != *seen)
                direction = ltp > *seen ? 1 : -1;
            *seen = ltp;
        }
    }

    auto q = m_quotes.find(token);
    if (q == m_quotes.end()) {
        q = m_quotes.insert(token, Tick());
        q->token = token;
    }
    quote.mergeInto(*q, true);

    // The quote is already stored at this point, so an instrument that gets its row later shows it
    // at once.
    const auto rows = m_rowsOfToken.constFind(token);
    if (rows == m_rowsOfToken.constEnd())
        return true;
    const qint64 t = direction ? now() : 0;
    for (int r : *rows) {
        Row &row = m_rows[size_t(r)];
        quint32 changed = refresh(row);
        row.ageMs = 0;
        if (row.stale) { // a new quote is fresh at once, not at the next freshness update
            row.stale = false;
            changed |= kPriceColumns;
        }
        if (direction) {
            // A move in the same direction only prolongs the flash; the colour stays, so just the
            // changed cells are repainted.
            if (row.flashDir != direction)
                changed = kAllColumns; // the whole row changes colour
            row.flashDir = qint8(direction);
            row.flashUntil = t + m_flashMs;
            // A running timer is left alone: when it fires, expireFlashes() ends what is due and
            // starts it again for the rest. Restarting it on each quote would let a busy token
            // hold up the end of other rows' flashes.
            if (!m_flashTimer.isActive())
                m_flashTimer.start(m_flashMs);
        }
        emitChanged(r, changed);
    }
    return true;
}

void MarketWatchTableModel::expireFlashes()
{
    const qint64 t = now();
    qint64 next = std::numeric_limits<qint64>::max();
    for (int r = 0; r < int(m_rows.size()); ++r) {
        Row &row = m_rows[size_t(r)];
        if (!row.flashDir)
            continue;
        // The slack divided by 3 is 5 ms, so at time 1000 a flash due at 1004 ends now, while one
        // due at 1006 waits for the next round.
        if (row.flashUntil <= t + kFlashSlackMs / 3) {
            row.flashDir = 0;
            emitChanged(r, kAllColumns);
        } else {
            next = std::min(next, row.flashUntil);
        }
    }
    // The wait is at least 15 ms, which gathers flashes ending close together. With no flash left
    // the timer stays off until applyLiveQuote() starts it.
    if (next != std::numeric_limits<qint64>::max())
        m_flashTimer.start(int(std::max<qint64>(next - t, kFlashSlackMs)));
}

void MarketWatchTableModel::updateFreshness(const FeedState &feed)
{
    for (int r = 0; r < int(m_rows.size()); ++r) {
        Row &row = m_rows[size_t(r)];
        // A row with no quote in this model's map gets no age, even if the feed knows one for its
        // token, and so is never marked stale.
        const std::optional<qint64> age = m_quotes.contains(row.token) ? feed.quoteAgeMs(row.token) : std::nullopt;
        row.ageMs = age.value_or(-1);
        const bool stale = age && feed.isStale(row.token);
        // Only a switch between fresh and stale sends a signal; a growing age alone repaints
        // nothing and is read on demand.
        if (stale != row.stale) {
            row.stale = stale;
            emitChanged(r, kPriceColumns);
        }
    }
}

const Tick *MarketWatchTableModel::quote(qint64 token) const
{
    const auto it = m_quotes.constFind(token);
    return it == m_quotes.constEnd() ? nullptr : &*it;
}

KitTone MarketWatchTableModel::cellTone(int row, int column) const
{
    const Row &r = m_rows[size_t(row)];
    // The LTP colour comes straight from the flash, which is why starting, turning or ending one
    // has to signal the whole row.
    if (column == Col::Ltp)
        return r.flashDir > 0 ? KitTone::Profit : r.flashDir < 0 ? KitTone::Loss : KitTone::Default;
    return r.tone[size_t(column)];
}

int MarketWatchTableModel::flash(int row) const
{
    return m_rows[size_t(row)].flashDir;
}

int MarketWatchTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MarketWatchTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Col::Count;
}

QVariant MarketWatchTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= Col::Count)
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case Qt::TextAlignmentRole:
        return int((Col::definition(column).leftAligned ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case ToneRole:
        return int(cellTone(row, column));
    case SubTextRole:
        return column == Col::Script ? QVariant(subText(row)) : QVariant();
    case BoldRole:
        return column == Col::Script || column == Col::Ltp;
    case FlashRole:
        return flash(row);
    case TokenRole:
        return m_rows[size_t(row)].item.instrumentToken;
    case StaleRole:
        return m_rows[size_t(row)].stale;
    case QuoteAgeRole: {
        const qint64 age = m_rows[size_t(row)].ageMs;
        return age < 0 ? QVariant() : QVariant(age);
    }
    case Qt::ToolTipRole:
        return m_rows[size_t(row)].stale ? QVariant(FeedState::quoteAgeText(m_rows[size_t(row)].ageMs)) : QVariant();
    case ValueRole: {
        // CHG (%) holds two figures and stays text; a price of 0 shows "—" and has no number.
        if (column == Col::Chg)
            return QVariant();
        // Columns without a single number behind them, such as Script and Time, still hold the NaN
        // from makeRow() and give an invalid value here.
        const double v = m_rows[size_t(row)].shown[size_t(column)];
        return std::isfinite(v) && v != 0.0 ? QVariant(v) : QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant MarketWatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= Col::Count)
        return QVariant();
    if (role == Qt::DisplayRole)
        return Col::heading(section);
    if (role == Qt::TextAlignmentRole)
        return int((Col::definition(section).leftAligned ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags MarketWatchTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without the selectable flag Qt's views do not select these cells.
    return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> MarketWatchTableModel::roleNames() const
{
    // The base names are kept so that standard roles such as "display" stay reachable by name.
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(TokenRole, "id");
    names.insert(ToneRole, "tone");
    names.insert(SubTextRole, "subText");
    names.insert(FlashRole, "flash");
    names.insert(ValueRole, "value");
    return names;
}

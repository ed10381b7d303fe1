/*
 * Holds the instrument table as a list and finds rows by token or symbol through maps of row
 * numbers. loadFile() parses JSON and passes the records to load(); rollTo() gives rule-based
 * contracts their expiry and symbol for a day and remembers the old symbols for bySeedSymbol().
 * Each method that changes the list ends in reindex(), because the maps are only right for the
 * current rows. Lookups return pointers into the list, so they must not be kept across a change.
 */
#include "market/instrumentcatalog.h"

#include "common/brokertime.h"
#include "market/contractcalendar.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

QJsonObject InstrumentPage::toJson() const
{
    QJsonArray items;
    for (const Instrument &in : content)
        items.append(in.toJson());
    return QJsonObject{
        {QStringLiteral("content"), items},
        {QStringLiteral("totalElements"), totalElements},
        {QStringLiteral("totalPages"), totalPages},
        {QStringLiteral("number"), page},
        {QStringLiteral("size"), size},
    };
}

bool InstrumentCatalog::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    QJsonArray records;
    // Both a bare array and an object with an "instruments" array are accepted.
    if (doc.isArray())
        records = doc.array();
    else if (doc.isObject())
        records = doc.object().value(QStringLiteral("instruments")).toArray();
    // A parse error also leaves records empty, so the message tests the error first. Either
    // failure returns before load(), and the previous table stays as it was.
    if (parseError.error != QJsonParseError::NoError || records.isEmpty()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError
                ? QStringLiteral("%1: %2").arg(path, parseError.errorString())
                : QStringLiteral("%1 holds no instruments").arg(path);
        return false;
    }
    load(records);
    return true;
}

void InstrumentCatalog::load(const QJsonArray &records)
{
    m_items.clear();
    m_byToken.clear();
    m_seedSymbols.clear();
    for (const QJsonValue &value : records) {
        Instrument in = Instrument::fromJson(value.toObject());
        // Unusable records have token 0 and are dropped. Of several records with one token, the
        // first is kept.
        if (in.instrumentToken != 0 && !m_byToken.contains(in.instrumentToken)) {
            m_byToken.insert(in.instrumentToken, int(m_items.size())); // keeps duplicates out while loading
            m_items.append(in);
        }
    }
    reindex();
}

QDate InstrumentCatalog::today() const
{
    // A date set on the catalog takes precedence over the clock.
    return m_today.isValid() ? m_today : BrokerTime::today();
}

void InstrumentCatalog::rollTo(QDate today)
{
    for (Instrument &in : m_items) {
        if (in.expiryRule.isEmpty() || in.symbolPattern.isEmpty())
            continue;
        const QDate expiry = ContractCalendar::expiry(in.expiryRule, in.series, today);
        // With an unknown rule the contract keeps the expiry and symbol it was loaded with.
        if (!expiry.isValid())
            continue;
        // The old symbol must be stored before it is overwritten two lines below. A second roll
        // adds the symbol of the first one and keeps the earlier entries.
        m_seedSymbols.insert(in.tradingSymbol.toUpper(), in.instrumentToken);
        in.expiry = expiry.toString(Qt::ISODate);
        in.tradingSymbol = ContractCalendar::symbol(in.symbolPattern, expiry);
    }
    reindex();
}

const Instrument *InstrumentCatalog::bySeedSymbol(const QString &tradingSymbol, const QString &exchange) const
{
    if (const Instrument *found = bySymbol(tradingSymbol, exchange))
        return found;
    // An unknown symbol yields token 0, which load() and upsert() keep out of the table, so
    // byToken() returns null for it.
    const Instrument *rolled = byToken(m_seedSymbols.value(tradingSymbol.trimmed().toUpper()));
    const QString wanted = exchange.trimmed().toUpper();
    return rolled && (wanted.isEmpty() || rolled->exchange == wanted) ? rolled : nullptr;
}

void InstrumentCatalog::upsert(const Instrument &instrument)
{
    if (instrument.instrumentToken == 0)
        return;
    const auto it = m_byToken.constFind(instrument.instrumentToken);
    // Overwriting in place keeps the row, and with it the table order; the reindex below is still
    // needed because the symbol may have changed.
    if (it != m_byToken.constEnd())
        m_items[*it] = instrument;
    else
        m_items.append(instrument);
    reindex();
}

bool InstrumentCatalog::remove(qint64 instrumentToken)
{
    const auto it = m_byToken.constFind(instrumentToken);
    if (it == m_byToken.constEnd())
        return false;
    // Later rows move up by one, so the row numbers in both maps are stale until reindex() has
    // run.
    m_items.removeAt(*it);
    reindex();
    return true;
}

const Instrument *InstrumentCatalog::byToken(qint64 instrumentToken) const
{
    const auto it = m_byToken.constFind(instrumentToken);
    return it == m_byToken.constEnd() ? nullptr : &m_items[*it];
}

const Instrument *InstrumentCatalog::bySymbol(const QString &tradingSymbol, const QString &exchange) const
{
    const auto it = m_bySymbol.constFind(tradingSymbol.trimmed().toUpper());
    if (it == m_bySymbol.constEnd() || it->isEmpty())
        return nullptr;
    const QString wanted = exchange.trimmed().toUpper();
    // A named exchange must match exactly. Without one, the NSE listing is preferred, then the row
    // that comes first in the table.
    if (!wanted.isEmpty()) {
        for (int row : *it) {
            if (m_items[row].exchange == wanted)
                return &m_items[row];
        }
        return nullptr;
    }
    for (int row : *it) {
        if (m_items[row].exchange == QLatin1String("NSE"))
            return &m_items[row];
    }
    return &m_items[it->first()];
}

InstrumentPage InstrumentCatalog::search(const QString &query, const QString &exchange, int page, int size) const
{
    InstrumentPage result;
    // The lower bound also keeps the page count below from dividing by zero.
    result.size = std::clamp(size, 1, 500);
    result.page = qMax(0, page);
    const QStringList words = query.trimmed().toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString wantedExchange = exchange.trimmed().toUpper();
    if (wantedExchange == QLatin1String("ALL"))
        wantedExchange.clear();

    // Lets a symbol typed with spaces count as exact: "nifty 26dec fut" becomes "NIFTY26DECFUT".
    const QString whole = words.join(QString());
    const QString today = this->today().toString(Qt::ISODate);
    struct Hit
    {
        int rank;
        int row;
    };
    QList<Hit> hits;
    for (int row = 0; row < m_items.size(); ++row) {
        const Instrument &in = m_items[row];
        if (!wantedExchange.isEmpty() && in.exchange != wantedExchange)
            continue;
        // ISO dates sort as text in calendar order, so comparing strings is enough. A contract
        // that expires today is still listed.
        if (!in.expiry.isEmpty() && in.expiry < today)
            continue; // an expired contract can no longer be traded
        const QString name = in.name.toUpper();
        // Each word must occur in the symbol or the name. An empty query has no words, so it
        // matches all rows that passed the filters above.
        bool all = true;
        for (const QString &word : words) {
            if (!in.tradingSymbol.contains(word) && !name.contains(word)) {
                all = false;
                break;
            }
        }
        if (!all)
            continue;
        // Lower ranks come first: 0 for the exact symbol, 1 for a symbol that starts with the
        // first word, 2 for a name that does, 3 for a match elsewhere.
        int rank = 3;
        if (!whole.isEmpty() && in.tradingSymbol == whole)
            rank = 0;
        else if (!words.isEmpty() && in.tradingSymbol.startsWith(words.first()))
            rank = 1;
        else if (!words.isEmpty() && name.startsWith(words.first()))
            rank = 2;
        hits.append({rank, row});
    }
    std::stable_sort(hits.begin(), hits.end(), [this](const Hit &a, const Hit &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        const Instrument &x = m_items[a.row];
        const Instrument &y = m_items[b.row];
        // the cash equity, then futures, then options; the nearest contract first
        const auto kind = [](const Instrument &in) { return in.isOption() ? 2 : in.isFuture() ? 1 : 0; };
        if (kind(x) != kind(y))
            return kind(x) < kind(y);
        // An empty expiry sorts before any date.
        if (x.expiry != y.expiry)
            return x.expiry < y.expiry;
        if (x.tradingSymbol.size() != y.tradingSymbol.size())
            return x.tradingSymbol.size() < y.tradingSymbol.size();
        return x.tradingSymbol < y.tradingSymbol;
    });

    result.totalElements = int(hits.size());
    // Rounds up: 101 hits at 50 per page give (101 + 49) / 50 = 3 pages.
    result.totalPages = (result.totalElements + result.size - 1) / result.size;
    const int first = result.page * result.size;
    // A page beyond the end has no content but still carries the totals.
    for (int i = first; i < hits.size() && i < first + result.size; ++i)
        result.content.append(m_items[hits[i].row]);
    return result;
}

QStringList InstrumentCatalog::exchanges() const
{
    static const QStringList order = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("NFO"),
                                      QStringLiteral("MCX"), QStringLiteral("CDS")};
    QStringList present;
    for (const Instrument &in : m_items) {
        if (!present.contains(in.exchange))
            present.append(in.exchange);
    }
    QStringList result;
    // Known exchanges come in this fixed order; others follow in the order they first appear in
    // the table.
    for (const QString &code : order) {
        if (present.contains(code))
            result.append(code);
    }
    for (const QString &code : present) {
        if (!result.contains(code))
            result.append(code);
    }
    return result;
}

void InstrumentCatalog::reindex()
{
    m_byToken.clear();
    m_bySymbol.clear();
    for (int row = 0; row < m_items.size(); ++row) {
        m_byToken.insert(m_items[row].instrumentToken, row);
        // One symbol can be listed on several exchanges, so each key holds a list of rows, in
        // table order. bySymbol() relies on that order when it falls back to the first.
        m_bySymbol[m_items[row].tradingSymbol.toUpper()].append(row);
    }
}

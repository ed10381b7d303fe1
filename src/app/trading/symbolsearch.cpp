/*
 * Turns typed text into a delayed instrument query and keeps the latest answer's records, an
 * exchange filter and an open flag. setText() restarts a single-shot timer whose timeout calls
 * run(), which sends the request and fills m_results from the reply. m_generation ties the steps
 * together: a reply is applied only while the number captured at its start is still current. The
 * filter works on reading, in visibleResults(), so changing it needs no new request.
 */
#include "app/trading/symbolsearch.h"

#include "model/jsonreader.h"
#include "net/rest/restclient.h"

#include <QJsonArray>
#include <QJsonObject>

SymbolSearch::SymbolSearch(RestClient &rest, Style style, int debounceMs, LogCategory log, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_style(style)
    , m_log(log)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &SymbolSearch::run);
}

QStringList SymbolSearch::exchanges()
{
    return {QStringLiteral("ALL"), QStringLiteral("NSE"), QStringLiteral("NFO"),
            QStringLiteral("MCX"), QStringLiteral("BSE"), QStringLiteral("CDS")};
}

void SymbolSearch::setText(const QString &text)
{
    if (m_style == Style::Board) {
        // The same text again does not prolong a pause that is already running; once the pause is
        // over it starts a new search.
        if (text == m_text && m_debounce.isActive())
            return;
        // The generation is not raised here, so in Board style an answer to the previous text can
        // still arrive during the pause; run() ends that.
        m_text = text;
        m_debounce.start();
        return;
    }
    m_text = text;
    ++m_generation; // an answer to an older text no longer applies
    if (text.trimmed().size() < minimumChars) {
        m_debounce.stop();
        clearResults();
        setOpen(false);
        return;
    }
    m_debounce.start();
}

void SymbolSearch::clear()
{
    cancel();
    m_text.clear();
    clearResults();
    setOpen(false);
    Q_EMIT cleared();
}

void SymbolSearch::cancel()
{
    m_debounce.stop();
    ++m_generation; // an answer still on its way is dropped
}

void SymbolSearch::clearResults()
{
    if (m_results.isEmpty())
        return;
    m_results.clear();
    Q_EMIT resultsChanged();
}

void SymbolSearch::run()
{
    // Raised before the length check, so a text that turns out too short also drops an answer on
    // its way.
    const quint64 generation = ++m_generation;
    // With " nifty " Field sends "NIFTY", while Board sends all seven characters as typed.
    const QString query = m_style == Style::Board ? m_text : m_text.trimmed().toUpper();
    if (query.size() < minimumChars) {
        clearResults();
        setOpen(false);
        return;
    }
    Q_EMIT searchStarted(query);
    m_rest.get(QStringLiteral("/market/search"), QueryParams{{QStringLiteral("query"), query}}, this,
               [this, generation](const RestResult &r) {
                   if (generation != m_generation)
                       return; // a newer search was started, or the search was cleared
                   // A failed search leaves the earlier results and the open state as they were.
                   if (!r.ok) {
                       qCWarning(m_log).noquote()
                           << "Search failed:" << (r.message().isEmpty() ? r.errorString : r.message());
                       return;
                   }
                   const QJsonValue data = r.data();
                   const QJsonValue content =
                       data.isObject() ? data.toObject().value(QLatin1String("content")) : QJsonValue();
                   const QJsonArray list = content.isArray() ? content.toArray() : JsonReader::toArray(data);
                   m_results.clear();
                   for (const QJsonValue &v : list) {
                       if (v.isObject())
                           m_results.append(Symbol::fromJson(v.toObject()));
                   }
                   // Sent for an empty answer too, and the list still opens.
                   Q_EMIT resultsChanged();
                   setOpen(true);
               });
}

QList<Symbol> SymbolSearch::visibleResults() const
{
    if (m_exchange == QLatin1String("ALL"))
        return m_results;
    QList<Symbol> list;
    for (const Symbol &s : m_results) {
        if (s.exchange.compare(m_exchange, Qt::CaseInsensitive) == 0)
            list.append(s);
    }
    return list;
}

void SymbolSearch::setExchange(const QString &exchange)
{
    if (exchange == m_exchange)
        return;
    m_exchange = exchange;
    Q_EMIT exchangeChanged(exchange);
}

void SymbolSearch::reopen()
{
    if (m_text.size() >= minimumChars)
        setOpen(true);
}

void SymbolSearch::close()
{
    setOpen(false);
}

void SymbolSearch::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    Q_EMIT openChanged(open);
}

QString SymbolSearch::emptyTitle() const
{
    return m_exchange == QLatin1String("ALL") ? QStringLiteral("No symbols found")
                                              : QStringLiteral("No %1 symbols found").arg(m_exchange);
}

QString SymbolSearch::emptyDetail() const
{
    return QStringLiteral("for \"%1\"").arg(m_text);
}

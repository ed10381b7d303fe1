#pragma once

#include "model/symbol.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class RestClient;

/// The instrument search of the quote board and the order forms: GET /market/search a pause after the last
/// keystroke, the latest answer's results with an exchange filter, and whether the board's list is open.
class SymbolSearch : public QObject
{
    Q_OBJECT
public:
    static constexpr int minimumChars = 2;

    /// Board: the text goes out as typed and its length is judged when the pause ends. Field (the order forms): the
    /// text goes out trimmed in upper case, and a text under minimumChars clears the results at once.
    enum class Style { Board, Field };
    /// A logging category, as Q_LOGGING_CATEGORY declares it.
    using LogCategory = const QLoggingCategory &(*)();

    /// `log` is the owner's category, which a failed search is written to.
    SymbolSearch(RestClient &rest, Style style, int debounceMs, LogCategory log, QObject *parent = nullptr);

    /// The filter buttons: "ALL", "NSE", "NFO", "MCX", "BSE", "CDS".
    static QStringList exchanges();

    QString text() const { return m_text; }
    /// Every keystroke: the search runs `debounceMs` after the last one (fewer than 2 characters clear the results
    /// and close the list instead).
    void setText(const QString &text);
    /// Clears the text and the results, closes the list, cancels a pending search.
    void clear();
    /// Cancels a pending search and drops an answer on its way; the text and the results stay.
    void cancel();
    /// A search is waiting for its debounce time.
    bool isPending() const { return m_debounce.isActive(); }

    const QList<Symbol> &results() const { return m_results; }
    /// The results of the chosen exchange ("ALL": every result).
    QList<Symbol> visibleResults() const;
    QString exchange() const { return m_exchange; }
    void setExchange(const QString &exchange);

    bool isOpen() const { return m_open; }
    /// Reopens the list (when the field gets focus again) while the text has 2 or more characters.
    void reopen();
    void close();

    /// "No {exchange} symbols found" (no exchange named for "ALL") and "for "{text}"".
    QString emptyTitle() const;
    QString emptyDetail() const;

Q_SIGNALS:
    void searchStarted(const QString &query);
    /// An answer replaced the results, or a short text or clear() emptied them.
    void resultsChanged();
    void openChanged(bool open);
    void exchangeChanged(const QString &exchange);
    /// clear() emptied the text (the field follows).
    void cleared();

private:
    void run();
    void setOpen(bool open);
    void clearResults();

    RestClient &m_rest;
    Style m_style;
    LogCategory m_log;
    QTimer m_debounce;
    QString m_text;
    QString m_exchange = QStringLiteral("ALL");
    QList<Symbol> m_results;
    bool m_open = false;
    quint64 m_generation = 0;
};

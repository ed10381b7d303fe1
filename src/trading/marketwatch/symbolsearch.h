#pragma once

#include "model/symbol.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class RestClient;

/// The quote board's symbol search: debounced requests, the result list with its exchange filter, open or closed.
class SymbolSearch : public QObject
{
    Q_OBJECT
public:
    static constexpr int minimumChars = 2;

    explicit SymbolSearch(RestClient &rest, int debounceMs = 300, QObject *parent = nullptr);

    /// The filter buttons: "ALL", "NSE", "NFO", "MCX", "BSE", "CDS".
    static QStringList exchanges();

    QString text() const { return m_text; }
    /// Every keystroke: the search runs `debounceMs` after the last one (fewer than 2 characters then clear the
    /// results and close the list instead).
    void setText(const QString &text);
    /// Clears the text and the results, closes the list, cancels a pending search.
    void clear();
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
    void resultsChanged();
    void openChanged(bool open);
    void exchangeChanged(const QString &exchange);
    /// clear() emptied the text (the field follows).
    void cleared();

private:
    void run();
    void setOpen(bool open);

    RestClient &m_rest;
    QTimer m_debounce;
    QString m_text;
    QString m_exchange = QStringLiteral("ALL");
    QList<Symbol> m_results;
    bool m_open = false;
    quint64 m_generation = 0;
};

#pragma once

#include "market/instrument.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

/// One page of a symbol search.
struct InstrumentPage
{
    QList<Instrument> content;
    int totalElements = 0;
    int totalPages = 0;
    int page = 0;
    int size = 0;
    /// `{content: [Symbol...], totalElements, totalPages, number, size}`
    QJsonObject toJson() const;
};

/// The broker's script table: lookup by token or symbol, and the symbol search.
class InstrumentCatalog
{
public:
    InstrumentCatalog() = default;

    /// Loads a JSON array of Symbol records (instruments.json). Replaces the current table.
    bool loadFile(const QString &path, QString *error = nullptr);
    void load(const QJsonArray &records);
    /// Gives the contracts with an expiry rule the expiry and symbol they have on `today` (the nearest contract
    /// still trading is series 0).
    void rollTo(QDate today);
    /// The day searches count contracts as expired from; invalid (the default): the broker's today.
    void setToday(QDate today) { m_today = today; }
    /// The day contracts count as expired from.
    QDate today() const;

    /// Adds or replaces (by instrumentToken) one instrument.
    void upsert(const Instrument &instrument);
    bool remove(qint64 instrumentToken);

    int size() const { return int(m_items.size()); }
    const QList<Instrument> &all() const { return m_items; }
    const Instrument *byToken(qint64 instrumentToken) const;
    /// By trading symbol (case-insensitive); an empty exchange prefers NSE, then the first listed.
    const Instrument *bySymbol(const QString &tradingSymbol, const QString &exchange = {}) const;
    /// Like bySymbol, then by the symbol a rolled contract had as written in the table: seed data names contracts
    /// that way ("NIFTY26DECFUT" stays the nearest NIFTY future whatever the day).
    const Instrument *bySeedSymbol(const QString &tradingSymbol, const QString &exchange = {}) const;

    /// Case-insensitive search by trading symbol or name; several words must all match. `exchange` empty or
    /// "ALL" means every exchange. Contracts expired before today are left out. Exact symbol matches come first,
    /// then symbol prefixes, then the rest; within each, cash before futures before options, nearest expiry
    /// first. `page` is 0-based; `size` is clamped to 1..500.
    InstrumentPage search(const QString &query, const QString &exchange = {}, int page = 0, int size = 20) const;

    /// Exchange codes in the broker's order: NSE, BSE, NFO, MCX, CDS (those present in the table).
    QStringList exchanges() const;

private:
    void reindex();

    QList<Instrument> m_items;
    QHash<qint64, int> m_byToken;
    QHash<QString, QList<int>> m_bySymbol; // upper-case symbol -> rows
    QHash<QString, qint64> m_seedSymbols;  // symbol as written in the table -> token, for rolled contracts
    QDate m_today;                         // invalid: the broker's today
};

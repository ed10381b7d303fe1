#pragma once

#include "market/instrumentcatalog.h"
#include "trading/accountbook.h"
#include "trading/orderbook.h"
#include "trading/positionbook.h"

#include <QJsonObject>
#include <QStringList>

/// Fills the books with seed history (given or invented); records only, balances stay as opened.
class HistorySeeder
{
public:
    HistorySeeder(AccountBook &accounts, PositionBook &positions, OrderBook &orders, const InstrumentCatalog &catalog);

    /// See TradingEngine::importHistory for the shape. Returns the problems found.
    QStringList import(const QJsonObject &seed, const QDateTime &now);
    /// `days` days of history for one client, deterministic for a seed (see HistoryGenerator); the client's
    /// ledger then sums to its balances. `devanagari` writes the descriptions in Hindi.
    void generate(qint64 clientId, int days, quint64 seed, const QDateTime &now, bool devanagari = false);

private:
    const Instrument *instrument(const QJsonObject &item) const;

    AccountBook &m_accounts;
    PositionBook &m_positions;
    OrderBook &m_orders;
    const InstrumentCatalog &m_catalog;
};

#pragma once

#include "app/settlements/tradearchiveentry.h"

#include <QList>
#include <QObject>

class RestClient;

/// The trades one settlement locked (GET /admin/trades/archives), for its details window. A failure is only
/// logged ("Failed to fetch details:") and leaves the list as it was.
class SettlementTrades : public QObject
{
    Q_OBJECT
public:
    SettlementTrades(RestClient &rest, qint64 settlementId, QObject *parent = nullptr);

    void load();
    bool loading() const { return m_loading; }
    const QList<TradeArchiveEntry> &trades() const { return m_trades; }

Q_SIGNALS:
    void changed();

private:
    RestClient &m_rest;
    qint64 m_id;
    bool m_loading = false;
    QList<TradeArchiveEntry> m_trades;
};

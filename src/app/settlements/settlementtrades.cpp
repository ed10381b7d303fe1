/*
 * Loads the archived trades of the one settlement whose id is fixed at construction. load()
 * signals changed once when the request starts and once when the reply has been handled, so a view
 * can read loading() and trades() on each signal.
 */
#include "app/settlements/settlementtrades.h"

#include "model/jsonreader.h"
#include "net/rest/errortext.h"
#include "net/rest/restclient.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSettlementTrades, "Settlements")

SettlementTrades::SettlementTrades(RestClient &rest, qint64 settlementId, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_id(settlementId)
{
}

void SettlementTrades::load()
{
    m_loading = true;
    Q_EMIT changed();
    m_rest.get("/admin/trades/archives", QueryParams{{QStringLiteral("settlementId"), m_id}}, this,
               [this](const RestResult &r) {
                   // Cleared for success and failure alike, before the final signal, so that a
                   // failed request also ends the loading state.
                   m_loading = false;
                   if (r.accepted()) {
                       QList<TradeArchiveEntry> list;
                       for (const QJsonValue &v : JsonReader::listOrValues(r.data()))
                           list.append(TradeArchiveEntry::fromJson(v.toObject()));
                       m_trades = list;
                   } else {
                       qCWarning(lcSettlementTrades) << "Failed to fetch details:" << errorText(r, r.errorString);
                   }
                   Q_EMIT changed();
               });
}

#pragma once

#include "broker/brokercontext.h"
#include "http/httprequest.h"
#include "http/httpresult.h"
#include "http/restrouter.h"
#include "live/livegateway.h"
#include "market/instrumentcatalog.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <memory>

class QHttpServer;
class QTimer;
class AccountEndpoints;
class AuthEndpoints;
class Crowd;
class HistoryEndpoints;
class LiveAccess;
class LiveBridge;
class TraderEndpoints;
class TradingEndpoints;

/// One simulated broker: its own accounts, sessions, market, trading engine, live channel and REST interface.
class BrokerInstance : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString key;      // "demo1": paths /demo1/api and /demo1/ws
        QJsonObject seed; // the seed document
        InstrumentCatalog instruments;
        LiveOptions live;
        int tickIntervalMs = 250;
        bool firehose = false;
        int sessionSweepMs = 30000; // how often expired sessions are ended
        bool crowd = false;         // seeded clients trade now and then
        bool crowdAllHours = false;
        int crowdGapMs = 4000;
    };

    /// Creates the live gateway on `server` first, then everything else from the seed.
    BrokerInstance(QHttpServer *server, Options options, QObject *parent = nullptr);
    ~BrokerInstance() override;

    const QString &key() const { return m_context.key; }
    BrokerContext &context() { return m_context; }
    LiveGateway *gateway() const { return m_context.gateway; }
    /// Problems found while loading the seed (entries skipped).
    const QStringList &loadProblems() const { return m_problems; }

    /// Answers one REST request; `apiPath` is the path below "/<key>/api" (e.g. "/clients/12").
    HttpResult handle(const HttpRequest &request, const QString &apiPath);

    static bool isPublicPath(const QString &apiPath);

private:
    void loadSeed(const QJsonObject &seed);
    void seedDefaultWatchlist(const QJsonArray &entries);
    /// The seed's `auditLog`: earlier entries of the journal, oldest first whatever their order in the seed.
    void seedAuditJournal(const QJsonArray &entries);

    BrokerContext m_context;
    RestRouter m_router;
    QStringList m_problems;
    std::unique_ptr<AuthEndpoints> m_authEndpoints;
    std::unique_ptr<AccountEndpoints> m_accountEndpoints;
    std::unique_ptr<TraderEndpoints> m_traderEndpoints;
    std::unique_ptr<TradingEndpoints> m_tradingEndpoints;
    std::unique_ptr<HistoryEndpoints> m_historyEndpoints;
    std::unique_ptr<LiveAccess> m_liveAccess;
    LiveBridge *m_bridge = nullptr;
    QTimer *m_sweepTimer = nullptr;
    Crowd *m_crowd = nullptr;
};

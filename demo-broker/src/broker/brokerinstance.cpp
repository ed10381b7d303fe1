/*
 * Builds one simulated broker from its options and seed document, then answers its REST requests.
 * The constructor wires up a shared context (sessions, gateway, market, engine, auth), fills it
 * from the seed, and only then installs the endpoints, live access rules, timers and the optional
 * crowd. Most steps read what an earlier one put into the context, so their order matters.
 * Afterwards each request passes through handle(), which authenticates the caller, finds the
 * route, checks its access rule and runs its handler. Seed entries that cannot be used are noted
 * as problems and skipped, and loading goes on.
 */
#include "broker/brokerinstance.h"

#include "auth/authservice.h"
#include "auth/sessionregistry.h"
#include "broker/crowd.h"
#include "broker/endpoints/accountendpoints.h"
#include "broker/endpoints/appupdateendpoints.h"
#include "broker/endpoints/authendpoints.h"
#include "broker/endpoints/bankendpoints.h"
#include "broker/endpoints/historyendpoints.h"
#include "broker/endpoints/kiteendpoints.h"
#include "broker/endpoints/policyendpoints.h"
#include "broker/endpoints/reportendpoints.h"
#include "broker/endpoints/riskendpoints.h"
#include "broker/endpoints/roleendpoints.h"
#include "broker/endpoints/scriptendpoints.h"
#include "broker/endpoints/settingsendpoints.h"
#include "broker/endpoints/settlementendpoints.h"
#include "broker/endpoints/summaryendpoints.h"
#include "broker/endpoints/traderendpoints.h"
#include "broker/endpoints/tradingendpoints.h"
#include "broker/endpoints/walletendpoints.h"
#include "broker/liveaccess.h"
#include "broker/livebridge.h"
#include "broker/sessionjournal.h"
#include "broker/tradingjournal.h"
#include "common/brokertime.h"
#include "market/marketsimulator.h"
#include "trading/tradingengine.h"
#include "trading/tradingpolicy.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcBroker, "Broker")

namespace {
// Used when the seed gives no usable integer: 12 * 60 = 720 minutes, which reaches the auth
// service as 43200 seconds.
constexpr int kDefaultTokenLifetimeMinutes = 12 * 60;

/// Seed times may be written relative to the day the broker starts: "today-3T10:15:00" is three days ago at
/// 10:15 broker time (IST), so the demo history always looks recent. History cannot lie ahead: a time of today
/// that has not come yet (a broker started before the session opened) is taken from the day before.
QJsonValue resolveSeedTimes(const QJsonValue &value, const QDateTime &now)
{
    // Anchored at both ends, so a text that merely contains such a phrase stays as it is. The
    // seconds are optional, and the day offset has one to four digits.
    static const QRegularExpression relative(QStringLiteral("^today-(\\d{1,4})T(\\d\\d:\\d\\d(?::\\d\\d)?)$"));
    if (value.isString()) {
        const QRegularExpressionMatch match = relative.match(value.toString());
        // Absolute times, names and other plain texts leave here unchanged, which is why the whole
        // seed can be passed through this function.
        if (!match.hasMatch())
            return value;
        // Days are counted from the broker's date, not the UTC one. At 20:00 UTC on 4 March it is
        // already 01:30 IST on 5 March, so "today-3" means 2 March.
        const QDate day = BrokerTime::dateOf(now).addDays(-match.captured(1).toInt());
        QTime time = QTime::fromString(match.captured(2), QStringLiteral("HH:mm:ss"));
        // "10:15" does not fit the first format and gives an invalid time, so the shorter format
        // is tried next.
        if (!time.isValid())
            time = QTime::fromString(match.captured(2), QStringLiteral("HH:mm"));
        QDateTime moment = BrokerTime::at(day, time);
        // Started at 08:00 IST, "today-0T09:15" would lie ahead and becomes 09:15 of yesterday.
        // With an offset of one or more the day is already past, so this step changes nothing.
        if (moment > now)
            moment = moment.addDays(-1);
        return BrokerTime::text(moment);
    }
    // Arrays and objects are walked recursively, so relative times are found at any depth. The
    // result is a new value; the caller's seed is not altered.
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(resolveSeedTimes(item, now));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = resolveSeedTimes(it.value(), now);
        return object;
    }
    // Numbers, booleans and null need no resolving.
    return value;
}
} // namespace

// The options are taken by value because the instrument catalogue is moved out of them below. The
// sequence of the body is a chain of dependencies: check who reads a context member before moving
// the line that sets it.
BrokerInstance::BrokerInstance(QHttpServer *server, Options options, QObject *parent)
    : QObject(parent)
{
    m_context.key = options.key;

    // The gateway's routes must exist before anything else answers on this server.
    m_context.sessions = new SessionRegistry(this);
    // The callback looks up m_context.auth when a token arrives, not when the gateway is built, so
    // the gateway can be created ahead of the auth service it relies on. A refused token yields
    // nullopt.
    m_context.gateway = new LiveGateway(
        server, QStringLiteral("/%1/ws").arg(options.key), options.live,
        [this](const QString &token) -> std::optional<LivePrincipal> {
            const std::optional<Principal> principal = m_context.auth->authenticate(token);
            if (!principal)
                return std::nullopt;
            LivePrincipal live;
            live.userId = principal->userId;
            live.username = principal->username;
            live.isClient = principal->isClient;
            live.sessionId = principal->sessionId;
            return live;
        },
        this);

    MarketSimulator::Options marketOptions;
    marketOptions.tickIntervalMs = options.tickIntervalMs;
    // options.instruments is moved from here on; later code reads the catalogue through
    // m_context.market->catalog().
    m_context.market = new MarketSimulator(std::move(options.instruments), marketOptions, this);
    m_context.engine = new TradingEngine(m_context.market, this);

    // Resolved once, against a single moment, before anything reads the seed. The parts handed to
    // endpoints further down therefore carry absolute times as well.
    const QJsonObject seed = resolveSeedTimes(options.seed, QDateTime::currentDateTimeUtc()).toObject();
    const QByteArray secret = seed.value(QStringLiteral("jwtSecret")).toString().toUtf8();
    const int lifetimeMinutes = seed.value(QStringLiteral("tokenLifetimeMinutes")).toInt(kDefaultTokenLifetimeMinutes);
    // A lifetime of zero or less is raised to one minute: 0 in the seed gives max(1, 0) * 60 = 60
    // seconds.
    m_context.auth =
        new AuthService(m_context.accounts, *m_context.sessions, secret, std::max(1, lifetimeMinutes) * 60);

    // Needs the market, engine and auth service created above. It also runs before the journal
    // handlers below are connected, so signals raised while history is being loaded are not
    // journaled as fresh activity.
    loadSeed(seed);

    m_authEndpoints = std::make_unique<AuthEndpoints>(m_context);
    m_accountEndpoints = std::make_unique<AccountEndpoints>(m_context);
    m_traderEndpoints = std::make_unique<TraderEndpoints>(m_context);
    m_tradingEndpoints = std::make_unique<TradingEndpoints>(m_context);
    m_authEndpoints->install(m_router);
    m_accountEndpoints->install(m_router);
    m_traderEndpoints->install(m_router);
    m_tradingEndpoints->install(m_router);
    m_historyEndpoints = std::make_unique<HistoryEndpoints>(m_context);
    m_historyEndpoints->install(m_router);
    RoleEndpoints::install(m_router, m_context);
    PolicyEndpoints::install(m_router, m_context);
    SettlementEndpoints::install(m_router, m_context);
    RiskEndpoints::install(m_router, m_context);
    BankEndpoints::install(m_router, m_context);
    SummaryEndpoints::install(m_router, m_context);
    WalletEndpoints::install(m_router, m_context);
    ReportEndpoints::install(m_router, m_context);
    SettingsEndpoints::install(m_router, m_context);
    ScriptEndpoints::install(m_router, m_context);
    KiteEndpoints::install(m_router, m_context, seed.value(QStringLiteral("kite")).toObject());
    AppUpdateEndpoints::install(m_router, m_context, seed.value(QStringLiteral("appUpdates")).toArray());

    // m_liveAccess owns the rules, while the context and the gateway's callback hold plain
    // pointers to them. The destructor has to clear both for that reason.
    m_liveAccess = std::make_unique<LiveAccess>(m_context);
    m_context.liveAccess = m_liveAccess.get();
    m_context.gateway->setSubscribeRule(
        [access = m_liveAccess.get()](const LivePrincipal &who, const QString &destination) {
            return access->maySubscribe(who, destination);
        });
    m_bridge = new LiveBridge(m_context, 1000, this);
    // What the broker does by itself goes to the audit journal too; the endpoints journal what users do.
    connect(m_context.sessions, &SessionRegistry::sessionEnded, this,
            [this](const LoginSession &session, const QString &reason) {
                SessionJournal::endedBySystem(m_context, session, reason);
            });
    connect(m_context.engine, &TradingEngine::activity, this,
            [this](const QJsonObject &event) { TradingJournal::activity(m_context, event); });

    // Ends expired sessions even if their users send no further request. An expired session can
    // stay listed for up to one interval, 30 seconds by default. Expiry is measured with the auth
    // service's own clock.
    m_sweepTimer = new QTimer(this);
    m_sweepTimer->setInterval(options.sessionSweepMs);
    connect(m_sweepTimer, &QTimer::timeout, this,
            [this] { m_context.sessions->sweepExpired(m_context.auth->nowSecs()); });
    m_sweepTimer->start();

    // The two modes exclude each other: with the firehose the gateway is given bodies prepared in
    // advance and the simulator is not started here. The loop holds at least 1000 bodies: 100
    // instruments give 1000, 500 give 2000.
    if (options.firehose)
        // Several distinct quotes per instrument, so every instrument's price keeps moving in the loop.
        m_context.gateway->setFirehose(
            QStringLiteral("/topic/ticks"),
            m_context.market->firehoseBodies(qMax(1000, 4 * m_context.market->catalog().size())));
    else
        m_context.market->start();

    // Comes last because the Crowd constructor picks its traders and instruments from the loaded
    // accounts, the engine and the catalogue. Created before loadSeed() it would find no clients
    // and never act.
    if (options.crowd) {
        Crowd::Options crowd;
        crowd.meanGapMs = options.crowdGapMs;
        crowd.allHours = options.crowdAllHours;
        m_crowd = new Crowd(m_context, crowd, this);
        m_crowd->start();
    }
}

// Members are destroyed after this body and QObject deletes the children after that, so for a
// while the gateway exists without m_liveAccess.
BrokerInstance::~BrokerInstance()
{
    // The gateway is a child and outlives the members: it must not ask the access rules any more.
    m_context.gateway->setSubscribeRule({});
    // The object behind this pointer is freed with the members, so the pointer is cleared while
    // the context is still usable.
    m_context.liveAccess = nullptr;
}

// Loads in order of dependency: accounts first, then policies and trading accounts in the engine,
// then history, then the settlements drawn from that history. Sessions and audit entries come late
// because they look up users by name.
void BrokerInstance::loadSeed(const QJsonObject &seed)
{
    m_context.accounts.load(seed, &m_problems);
    m_context.payments.load(seed, &m_problems);
    m_context.notices.load(seed, &m_problems);

    // The engine gets the policies before any account is opened, so they are in place when the
    // client profiles arrive.
    for (const QJsonObject &policy : m_context.accounts.policies())
        m_context.engine->setPolicy(TradingPolicy::fromJson(policy));

    for (const QJsonValue &value : seed.value(QStringLiteral("clients")).toArray()) {
        const QJsonObject json = value.toObject();
        const ClientAccount *client = m_context.accounts.clientById(json.value(QStringLiteral("id")).toInteger());
        // A client that the account store did not take over gets no trading account. The
        // hasAccount() checks below keep clients without one out of the history and settlement
        // steps.
        if (!client)
            continue;
        // A balance absent from the seed counts as 0.
        m_context.engine->openAccount(client->id, m_context.profileOf(*client),
                                      json.value(QStringLiteral("walletBalance")).toDouble(),
                                      json.value(QStringLiteral("creditBalance")).toDouble());
    }

    const QJsonObject history = seed.value(QStringLiteral("history")).toObject();
    m_problems += m_context.engine->importHistory(history);
    // Every client gets the same span of invented history; the seed's own history above comes first.
    const QJsonObject generated = seed.value(QStringLiteral("generatedHistory")).toObject();
    // Without a "generatedHistory" object days is 0 and no history is invented; the number for the
    // generator falls back to 1.
    const int days = generated.value(QStringLiteral("days")).toInt(0);
    const quint64 historySeed = quint64(generated.value(QStringLiteral("seed")).toInteger(1));
    QSet<qint64> devanagari;
    for (const QJsonValue &id : generated.value(QStringLiteral("devanagariClients")).toArray())
        devanagari.insert(id.toInteger());
    for (const ClientAccount &client : m_context.accounts.clients()) {
        if (days > 0 && m_context.engine->hasAccount(client.id))
            m_context.engine->generateHistory(client.id, days, historySeed, devanagari.contains(client.id));
    }
    // The Saturday settlements of the invented weeks, with the trades each one locked.
    const QString settledBy = generated.value(QStringLiteral("settledBy")).toString(QStringLiteral("admin"));
    // Has to follow both the import and the generation, since it reads the ledger they fill. It
    // also runs when days is 0, so imported history alone is enough.
    for (const ClientAccount &client : m_context.accounts.clients()) {
        if (m_context.engine->hasAccount(client.id))
            m_context.settlements.seedFromLedger(*m_context.engine, client.id, client.username, settledBy);
    }

    seedDefaultWatchlist(seed.value(QStringLiteral("defaultWatchlist")).toArray());
    for (const QJsonValue &value : seed.value(QStringLiteral("activeSessions")).toArray()) {
        const QJsonObject json = value.toObject();
        const QString username = json.value(QStringLiteral("username")).toString();
        // Restoring fails for a name without an account; that is recorded and the remaining
        // sessions are still restored.
        if (!m_context.auth->restoreSession(username, json.value(QStringLiteral("ipAddress")).toString(),
                                            json.value(QStringLiteral("userAgent")).toString(),
                                            json.value(QStringLiteral("minutesAgo")).toInt()))
            m_problems.append(QStringLiteral("active session of unknown user %1").arg(username));
    }
    seedAuditJournal(seed.value(QStringLiteral("auditLog")).toArray());
    // The problems are logged together at the end and stay in m_problems, where loadProblems()
    // offers them to the caller.
    for (const QString &problem : std::as_const(m_problems))
        qCWarning(lcBroker) << m_context.key << "seed:" << problem;
}

void BrokerInstance::seedDefaultWatchlist(const QJsonArray &entries)
{
    // Entries name a symbol ("RELIANCE") or the nearest live contract of an underlying
    // ({"underlying":"NIFTY","instrumentType":"FUT"}), so the seed survives contract roll-overs.
    const InstrumentCatalog &catalog = m_context.market->catalog();
    // Expiry dates are compared as text. With year, month and day in this order, text order is
    // date order: "2025-01-30" sorts before "2025-02-27".
    const QString today = catalog.today().toString(Qt::ISODate);
    QList<Watchlists::Item> items;
    for (const QJsonValue &entry : entries) {
        const Instrument *found = nullptr;
        if (entry.isString()) {
            found = catalog.bySeedSymbol(entry.toString());
        } else {
            const QJsonObject wanted = entry.toObject();
            const QString underlying = wanted.value(QStringLiteral("underlying")).toString().toUpper();
            const QString type = wanted.value(QStringLiteral("instrumentType")).toString();
            for (const Instrument &instrument : catalog.all()) {
                const QString &symbol = instrument.tradingSymbol;
                // The character after the underlying must be a digit: NIFTY accepts NIFTY25JANFUT
                // but not NIFTYNXT50, where an N follows. The size test comes first so that at()
                // stays within the symbol. A contract expiring today still counts as live, and an
                // empty expiry sorts before today and is passed over.
                if (instrument.instrumentType != type || !symbol.startsWith(underlying) ||
                    symbol.size() <= underlying.size() || !symbol.at(underlying.size()).isDigit() ||
                    instrument.expiry < today)
                    continue;
                // Keeps the earliest expiry seen so far. On 10 January, contracts of 30 January
                // and 27 February give the January one; between equal expiries the first in the
                // catalogue stays.
                if (!found || instrument.expiry < found->expiry)
                    found = &instrument;
            }
        }
        if (!found) {
            // The entry is wrapped in an array because a JSON document cannot hold a bare string,
            // so an unknown symbol is reported as ["ABC"].
            m_problems.append(
                QStringLiteral("default watchlist entry not found: %1")
                    .arg(QString::fromUtf8(QJsonDocument(QJsonArray{entry}).toJson(QJsonDocument::Compact))));
            continue;
        }
        items.append(Watchlists::Item{QString::number(found->instrumentToken), found->tradingSymbol, found->exchange,
                                      found->expiry});
    }
    m_context.watchlists.setDefaultItems(items);
}

void BrokerInstance::seedAuditJournal(const QJsonArray &entries)
{
    QList<AuditLog::Entry> journal;
    for (const QJsonValue &value : entries) {
        std::optional<AuditLog::Entry> entry = AuditLog::Entry::fromSeed(value.toObject());
        if (!entry) {
            m_problems.append(QStringLiteral("audit entry skipped: it needs a timestamp, a userId and an action"));
            continue;
        }
        // The actor by name, so that staff limited to a hierarchy read what their own tree did.
        if (const ClientAccount *client = m_context.accounts.clientByUsername(entry->userId)) {
            // Clients are looked up before staff. An entry whose userId matches neither is still
            // journaled, with the actor fields it got from fromSeed().
            entry->actorId = client->id;
            entry->actorIsClient = true;
        } else if (const StaffUser *staff = m_context.accounts.staffByUsername(entry->userId)) {
            entry->actorId = staff->id;
        }
        journal.append(*entry);
    }
    // The sort is stable, so entries with the same timestamp keep their order from the seed.
    std::stable_sort(journal.begin(), journal.end(),
                     [](const AuditLog::Entry &a, const AuditLog::Entry &b) { return a.timestamp < b.timestamp; });
    for (const AuditLog::Entry &entry : std::as_const(journal))
        m_context.audit.add(entry);
}

// Decides from the path alone whether handle() may go on without a token. The exclusion must be
// tested first, as those paths also start with /public/. "/public/notifications/admin/5" needs a
// token, "/public/notifications/administer" does not.
bool BrokerInstance::isPublicPath(const QString &apiPath)
{
    // the notifications' administration sits below /public/ but is staff-only
    if (apiPath == QLatin1String("/public/notifications/admin") ||
        apiPath.startsWith(QLatin1String("/public/notifications/admin/")))
        return false;
    return apiPath == QLatin1String("/auth/login") || apiPath.startsWith(QLatin1String("/public/"));
}

// Turns every outcome into an HttpResult. The token is checked before the route is looked up, so
// an unknown path without a valid token is answered with 401, not 404.
HttpResult BrokerInstance::handle(const HttpRequest &request, const QString &apiPath)
{
    try {
        RequestContext context{request, apiPath, {}, std::nullopt};
        // On public paths an Authorization header is not even read: the handler sees no principal,
        // although the caller may have sent a token.
        if (!isPublicPath(apiPath)) {
            const QString token = AuthService::bearerToken(request.header("authorization"));
            if (token.isEmpty())
                return HttpResult::failure(401,
                                           QStringLiteral("Full authentication is required: missing bearer token"));
            context.principal = m_context.auth->authenticate(token);
            if (!context.principal)
                return HttpResult::failure(401, QStringLiteral("Invalid, expired or ended session token"));
        }

        const RestRouter::Match match = m_router.match(request.method, apiPath);
        // A path that exists under another method gives 405, an unknown path 404.
        if (!match.route) {
            if (match.pathKnown)
                return HttpResult::failure(
                    405, QStringLiteral("Method %1 is not supported on %2").arg(request.method, apiPath));
            return HttpResult::failure(404, QStringLiteral("No endpoint %1 %2").arg(request.method, apiPath));
        }
        context.params = match.params;

        // The route's own rule is checked apart from the path. A route that is not public but sits
        // below a public path is refused here, since no principal was set. This check also makes
        // the dereferences of context.principal below valid.
        const RouteAccess &access = match.route->access;
        if (access.kind != RouteAccess::Kind::Public && !context.principal)
            return HttpResult::failure(401, QStringLiteral("Full authentication is required"));
        if (access.kind == RouteAccess::Kind::ClientOnly && !context.principal->isClient)
            return HttpResult::failure(403, QStringLiteral("Access denied: this endpoint serves client accounts only"));
        if (access.kind == RouteAccess::Kind::StaffWithCode) {
            const Principal &user = *context.principal;
            if (user.isClient && !access.clientsToo)
                return HttpResult::failure(403,
                                           QStringLiteral("Access denied: client accounts cannot use this endpoint"));
            // Clients let in by clientsToo need no permission code. Staff need at least one of the
            // listed codes, so an empty list refuses all staff.
            const bool allowed = user.isClient ||
                std::any_of(access.anyOfCodes.cbegin(), access.anyOfCodes.cend(),
                            [&user](const QString &code) { return user.has(code); });
            if (!allowed)
                return HttpResult::failure(403,
                                           QStringLiteral("Access denied: requires permission %1")
                                               .arg(access.anyOfCodes.join(QStringLiteral(" or "))));
        }
        return match.route->handler(context);
    } catch (const ApiError &error) {
        // Code called from the try block can throw ApiError to choose the status and message the
        // caller receives.
        return HttpResult::failure(error.status, error.message);
    } catch (const std::exception &error) {
        // The cause goes to the log only; the caller gets a general message.
        qCCritical(lcBroker) << "Request failed:" << request.method << apiPath << error.what();
        return HttpResult::failure(500, QStringLiteral("Internal error while handling the request"));
    }
}

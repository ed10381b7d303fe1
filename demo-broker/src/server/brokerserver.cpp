/*
 * Runs several demo brokers behind one HTTP server. setUp() reads the seed, prepares the
 * instrument table and creates one BrokerInstance per directory key; it must succeed before
 * listen() opens the port. Requests the live gateways leave over reach receive(), which applies
 * the size limit and any simulated failure or delay, and then answer(), which routes to the
 * directory, the test controls, a broker's API or a placeholder web page. The test controls change
 * state the other paths read: the version record, the failure and delay rules, and the brokers'
 * gateways and markets.
 */
#include "server/brokerserver.h"

#include "broker/brokerinstance.h"
#include "common/brokertime.h"
#include "http/jsonbody.h"
#include "live/livegateway.h"
#include "market/instrumentcatalog.h"
#include "market/marketsimulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>
#include <memory>

Q_LOGGING_CATEGORY(lcServer, "Server")

namespace {
const QString kDirectoryPath = QStringLiteral("/companies/companies.json");
const QString kTestControlPrefix = QStringLiteral("/test-control/");

// valueToKey() returns null for a number the enum does not name, which makes the enum itself the
// list of accepted codes.
bool knownStatus(int status)
{
    return QMetaEnum::fromType<QHttpServerResponder::StatusCode>().valueToKey(status) != nullptr;
}

// The responder is driven piece by piece, so the order is fixed: status line, headers, body.
// Content-Length is the body's size in bytes and must be written before the body.
void writeResult(QHttpServerResponder &responder, const HttpResult &result)
{
    // A code outside the enum is sent as 500 rather than cast to a value the enum does not have.
    const int status = knownStatus(result.status) ? result.status : 500;
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    responder.writeHeader("Content-Type", result.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(result.body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto &[name, value] : result.extraHeaders)
        responder.writeHeader(name, value);
    responder.writeBody(result.body);
}

// Returns the rest of the path below /key/leaf, or nothing when the path belongs elsewhere. For
// key "demo" and leaf "api", "/demo/api" gives "/", "/demo/api/orders" gives "/orders" and
// "/demo/apix" gives nothing.
std::optional<QString> brokerPath(const QString &path, const QString &key, const QString &leaf)
{
    const QString prefix = QLatin1Char('/') + key + QLatin1Char('/') + leaf;
    if (path == prefix)
        return QStringLiteral("/");
    // The added slash stops a longer name that merely begins with the leaf from matching.
    if (path.startsWith(prefix + QLatin1Char('/')))
        return path.mid(prefix.size());
    return std::nullopt;
}
} // namespace

BrokerServer::BrokerServer(ServerOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_server(new QHttpServer(this))
{
}

BrokerServer::~BrokerServer() = default;

// On failure returns false with the reason in *error, which must not be null. Nothing listens yet,
// so a bad seed is reported before any client can connect.
bool BrokerServer::setUp(QString *error)
{
    QFile file(m_options.seedPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read seed %1: %2").arg(m_options.seedPath, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // Covers broken JSON as well as valid JSON whose top level is an array.
    if (!document.isObject()) {
        *error = QStringLiteral("seed %1 is not a JSON object: %2").arg(m_options.seedPath, parseError.errorString());
        return false;
    }
    m_seed = document.object();
    // Checked before any broker is built from the seed; a missing secret reads as length 0 and is
    // refused too.
    if (m_seed.value(QStringLiteral("jwtSecret")).toString().size() < 32) {
        *error = QStringLiteral("seed %1: jwtSecret must have at least 32 characters").arg(m_options.seedPath);
        return false;
    }

    InstrumentCatalog catalog;
    const QString instrumentsFile =
        m_seed.value(QStringLiteral("instrumentsFile")).toString(QStringLiteral("instruments.json"));
    // A relative name is looked up beside the seed file, not in the working directory; an absolute
    // path is used as it stands.
    const QString instrumentsPath = QFileInfo(m_options.seedPath).dir().filePath(instrumentsFile);
    QString catalogError;
    if (!catalog.loadFile(instrumentsPath, &catalogError)) {
        *error = QStringLiteral("cannot load instruments %1: %2").arg(instrumentsPath, catalogError);
        return false;
    }
    // Derivative contracts are written for a reference day; the broker trades the ones current today.
    const QDate marketDay = m_options.marketDay.isValid() ? m_options.marketDay : BrokerTime::today();
    // Rolled once, before the brokers take their copies, so they all start with the same
    // contracts.
    catalog.rollTo(marketDay);
    // Pinned only when a market day was configured. Otherwise the catalog keeps following the
    // broker's date, and a server left running overnight expires contracts on the new day.
    if (m_options.marketDay.isValid())
        catalog.setToday(marketDay);

    const QJsonObject directorySeed = m_seed.value(QStringLiteral("directory")).toObject();
    m_version =
        QJsonObject{{QStringLiteral("latestVersion"),
                     directorySeed.value(QStringLiteral("latestVersion")).toString(QStringLiteral("1.1.3"))},
                    {QStringLiteral("downloadUrl"), directorySeed.value(QStringLiteral("downloadUrl")).toString()},
                    {QStringLiteral("forceUpdate"), directorySeed.value(QStringLiteral("forceUpdate")).toBool(false)},
                    {QStringLiteral("releaseNotes"), directorySeed.value(QStringLiteral("releaseNotes")).toString()}};

    LiveOptions live;
    live.stompHeartbeatSendMs = m_options.stompHeartbeatSendMs;
    live.stompHeartbeatReceiveMs = m_options.stompHeartbeatReceiveMs;
    live.firehoseRate = m_options.firehoseRate;
    // A firehose server feeds every transport, so that each can be measured.
    live.firehoseOverHttp = m_options.firehose;

    for (const QJsonValue &value : directorySeed.value(QStringLiteral("brokers")).toArray()) {
        const QString key = value.toObject().value(QStringLiteral("key")).toString();
        // The key is both the URL prefix and the lookup key, so it must be present and unique; the
        // first entry with a given key wins.
        if (key.isEmpty() || m_brokers.contains(key))
            continue;
        BrokerInstance::Options options;
        options.key = key;
        options.seed = m_seed;
        // Each broker gets its own copy of the table, since `catalog` ends with this method.
        options.instruments = catalog;
        options.live = live;
        options.tickIntervalMs = m_options.tickIntervalMs;
        options.firehose = m_options.firehose;
        options.crowd = m_options.crowd; // with the firehose too: a benchmark's busiest screen has its activity
        options.crowdAllHours = m_options.crowdAllHours;
        options.crowdGapMs = m_options.crowdGapMs;
        m_brokers.insert(key, new BrokerInstance(m_server, std::move(options), this));
        // Keeps the order of the seed for routing and for test controls that address all brokers.
        m_brokerOrder.append(key);
    }
    if (m_brokers.isEmpty()) {
        *error = QStringLiteral("seed %1 names no broker under directory.brokers").arg(m_options.seedPath);
        return false;
    }

    // Everything the live gateways did not claim lands here.
    m_server->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        // Converted to the server's own request type here, as a delayed answer needs the data
        // after this handler has returned.
        receive(HttpRequest::fromServerRequest(request), std::move(responder));
    });
    return true;
}

// Returns the port in use, or 0 with the reason in *error. A configured port of 0 lets the system
// choose one, which is why m_port keeps the result: directory() builds its URLs from it.
quint16 BrokerServer::listen(QString *error)
{
    QHostAddress address;
    // Accepts literal IP addresses only; a host name such as "localhost" is not resolved and fails
    // here.
    if (!address.setAddress(m_options.host)) {
        *error = QStringLiteral("invalid host %1").arg(m_options.host);
        return 0;
    }
    m_port = m_server->listen(address, quint16(m_options.port));
    if (m_port == 0)
        *error = QStringLiteral("cannot listen on %1:%2").arg(m_options.host).arg(m_options.port);
    return m_port;
}

QStringList BrokerServer::demoLogins() const
{
    QStringList lines;
    for (const QJsonValue &value : m_seed.value(QStringLiteral("demoLogins")).toArray()) {
        const QJsonObject login = value.toObject();
        // One arg() call with three values fills the markers in a single pass, so a "%1" inside a
        // password or note is not replaced in turn.
        lines.append(QStringLiteral("%1 / %2  (%3)")
                         .arg(login.value(QStringLiteral("username")).toString(),
                              login.value(QStringLiteral("password")).toString(),
                              login.value(QStringLiteral("note")).toString()));
    }
    return lines;
}

// Null for an unknown key.
BrokerInstance *BrokerServer::broker(const QString &key) const
{
    return m_brokers.value(key);
}

// Decides on failure and delay when the request arrives, then answers at once or from a timer.
void BrokerServer::receive(const HttpRequest &request, QHttpServerResponder &&responder)
{
    // Comes first, so an oversized request does not use up a failure rule.
    if (request.body.size() > m_options.maxBodyBytes) {
        writeResult(responder,
                    HttpResult::failure(
                        413, QStringLiteral("Request body too large: at most %1 bytes").arg(m_options.maxBodyBytes)));
        return;
    }

    // Test controls are exempt from their own rules; otherwise a rule matching their paths could
    // block the reset that removes it.
    const bool controlRequest = request.path.startsWith(kTestControlPrefix);
    std::optional<TestControl::Failure> failure;
    int delayMs = 0;
    if (m_options.testControl && !controlRequest) {
        failure = m_control.takeFailure(request.path);
        delayMs = m_control.delayFor(request.path);
    }

    // Captures the request and the failure by value because it may run long after receive() has
    // returned. answer() is called inside it, so a delay holds back the work itself and not just
    // the reply.
    auto respond = [this, request, failure](QHttpServerResponder &target) {
        if (failure) {
            HttpResult result =
                HttpResult::failure(failure->status, QStringLiteral("Simulated failure (test control)"));
            // An undefined body means the rule gave none, and the standard failure message stays.
            if (!failure->body.isUndefined())
                result = HttpResult::json(failure->body, failure->status);
            writeResult(target, result);
            return;
        }
        writeResult(target, answer(request));
    };

    if (delayMs <= 0) {
        respond(responder);
        return;
    }
    // The responder writes to the socket directly; it must not be used once the client has gone.
    QPointer<QTcpSocket> socket = responder.socket();
    // The responder can only be moved, so a shared pointer holds it for the timer's lambda. The
    // socket had to be read before this move.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    // With `this` as context the call is dropped if the server is destroyed first. If the client
    // has left in the meantime, the request is not carried out at all.
    QTimer::singleShot(delayMs, this, [socket, held, respond] {
        if (socket && socket->isOpen())
            respond(*held);
    });
}

// Tries the fixed paths before the broker prefixes and ends in a 404 when nothing matches.
HttpResult BrokerServer::answer(const HttpRequest &request)
{
    if (request.path == kDirectoryPath) {
        if (request.method != QLatin1String("GET"))
            return HttpResult::failure(
                405, QStringLiteral("Method %1 is not supported on %2").arg(request.method, request.path));
        return directory();
    }
    if (request.path.startsWith(kTestControlPrefix)) {
        // With test controls off the reply is the same as for an unknown endpoint.
        if (!m_options.testControl)
            return HttpResult::failure(404, QStringLiteral("No endpoint %1 %2").arg(request.method, request.path));
        if (request.method != QLatin1String("POST"))
            return HttpResult::failure(405, QStringLiteral("Test controls take POST"));
        // The control actions report bad input by throwing ApiError, which becomes an ordinary
        // failure reply here.
        try {
            return testControl(request, request.path.mid(kTestControlPrefix.size()));
        } catch (const ApiError &error) {
            return HttpResult::failure(error.status, error.message);
        }
    }
    for (const QString &key : std::as_const(m_brokerOrder)) {
        if (const auto apiPath = brokerPath(request.path, key, QStringLiteral("api")))
            return m_brokers.value(key)->handle(request, *apiPath);
        // mid(1) drops the leading slash: "/deposit" becomes "deposit", while a bare web path
        // becomes an empty name, which webPage() answers with 404.
        if (const auto webPath = brokerPath(request.path, key, QStringLiteral("web")))
            return webPage(key, webPath->mid(1));
    }
    return HttpResult::failure(404, QStringLiteral("No endpoint %1 %2").arg(request.method, request.path));
}

// A configured public host wins. Otherwise a wildcard listen address, which a client cannot
// connect to, is replaced by the loopback address of the same family, and any other address is
// used as it is.
QString ServerOptions::advertisedHost() const
{
    QString chosen = publicHost.trimmed();
    if (chosen.isEmpty()) {
        const QHostAddress address(host);
        if (address == QHostAddress::AnyIPv6)
            chosen = QStringLiteral("::1");
        else if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4)
            chosen = QStringLiteral("127.0.0.1");
        else
            chosen = host;
    }
    // An IPv6 literal needs brackets in a URL so that its colons are not read as the port
    // separator: "::1" becomes "[::1]". Host names do not parse as an address and pass unchanged.
    const QHostAddress literal(chosen);
    if (!literal.isNull() && literal.protocol() == QAbstractSocket::IPv6Protocol &&
        !chosen.startsWith(QLatin1Char('[')))
        return QLatin1Char('[') + chosen + QLatin1Char(']');
    return chosen;
}

// Built anew for each request, since the version record can change while the server runs. listen()
// must have set m_port first.
HttpResult BrokerServer::directory() const
{
    const QString base = QStringLiteral("http://%1:%2").arg(m_options.advertisedHost()).arg(m_port);
    QJsonArray companies;
    const QJsonObject directorySeed = m_seed.value(QStringLiteral("directory")).toObject();
    for (const QJsonValue &value : directorySeed.value(QStringLiteral("brokers")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString key = entry.value(QStringLiteral("key")).toString();
        // Leaves out entries setUp() created no broker for, such as those without a key.
        if (!m_brokers.contains(key))
            continue;
        QJsonObject company{{QStringLiteral("id"), entry.value(QStringLiteral("id"))},
                            {QStringLiteral("name"), entry.value(QStringLiteral("name"))},
                            {QStringLiteral("tagline"), entry.value(QStringLiteral("tagline"))},
                            {QStringLiteral("apiUrl"), QStringLiteral("%1/%2/api").arg(base, key)}};
        // Optional outside pages are served by this process under /<key>/web/.
        const QJsonObject pages = entry.value(QStringLiteral("pages")).toObject();
        // The name in the seed becomes the field name and its value the last part of the URL:
        // {"depositUrl": "deposit"} yields a depositUrl ending in /web/deposit.
        for (auto it = pages.constBegin(); it != pages.constEnd(); ++it)
            company.insert(it.key(), QStringLiteral("%1/%2/web/%3").arg(base, key, it.value().toString()));
        companies.append(company);
    }
    // Works on a copy, so the company list does not end up in m_version.
    QJsonObject document = m_version;
    document.insert(QStringLiteral("companies"), companies);
    return HttpResult::json(document);
}

HttpResult BrokerServer::webPage(const QString &brokerKey, const QString &page) const
{
    static const QStringList kPages{QStringLiteral("forgot-password"), QStringLiteral("register"),
                                    QStringLiteral("deposit"), QStringLiteral("withdraw")};
    // The page name goes into the HTML below without escaping, which depends on this check: a name
    // added to kPages must be plain text.
    if (!kPages.contains(page))
        return HttpResult::failure(404, QStringLiteral("No page %1").arg(page.left(60)));
    HttpResult result;
    result.contentType = "text/html; charset=utf-8";
    // %1 appears twice, so the title and the heading get the same text: "forgot-password" shows as
    // "FORGOT PASSWORD".
    result.body =
        QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                       "<body style=\"font-family:sans-serif;margin:3em\"><h1>%1</h1>"
                       "<p>This is the %2 page of the demo broker %3. A real broker serves its own page here.</p>"
                       "</body></html>")
            .arg(page.toUpper().replace(QLatin1Char('-'), QLatin1Char(' ')), page, brokerKey)
            .toUtf8();
    return result;
}

// Picks the brokers a control applies to: all of them when "broker" is absent or null, otherwise
// the one named.
QList<BrokerInstance *> BrokerServer::brokersNamed(const QJsonObject &body) const
{
    const QJsonValue named = body.value(QStringLiteral("broker"));
    if (named.isUndefined() || named.isNull()) {
        QList<BrokerInstance *> all;
        for (const QString &key : m_brokerOrder)
            all.append(m_brokers.value(key));
        return all;
    }
    // A value that is not text reads as an empty name. setUp() never registers an empty key, so
    // that ends in the 404 below.
    BrokerInstance *instance = m_brokers.value(named.toString());
    if (!instance)
        throw ApiError{404, QStringLiteral("Unknown broker '%1'").arg(named.toString().left(40))};
    return {instance};
}

// Runs the action named by the path after the prefix. The code following each JsonBody::fail()
// counts on that call not returning, for instance where an optional is dereferenced.
HttpResult BrokerServer::testControl(const HttpRequest &request, const QString &action)
{
    const JsonBody body = JsonBody::parseOptional(request.body);
    // Replaces just the fields the request carries; the next directory request shows the new
    // values.
    if (action == QLatin1String("version")) {
        if (const auto text = body.optionalString(QStringLiteral("latestVersion"), 64))
            m_version.insert(QStringLiteral("latestVersion"), *text);
        if (const auto text = body.optionalString(QStringLiteral("downloadUrl"), 2048))
            m_version.insert(QStringLiteral("downloadUrl"), *text);
        if (const auto flag = body.optionalBool(QStringLiteral("forceUpdate")))
            m_version.insert(QStringLiteral("forceUpdate"), *flag);
        if (const auto text = body.optionalString(QStringLiteral("releaseNotes"), 20000))
            m_version.insert(QStringLiteral("releaseNotes"), *text);
        return HttpResult::ok(m_version, QStringLiteral("Version record set"));
    }
    if (action == QLatin1String("delay")) {
        const QString path = body.requiredString(QStringLiteral("path"), 1000);
        const double ms = body.requiredNumber(QStringLiteral("ms"));
        // The upper limit is ten minutes, which also keeps the value well within an int.
        if (ms < 0 || ms > 600000)
            JsonBody::fail(QStringLiteral("ms"), QStringLiteral("must be from 0 to 600000"));
        m_control.setDelay(path, int(ms));
        return HttpResult::ok(QJsonValue(QJsonValue::Undefined),
                              ms > 0 ? QStringLiteral("Delay set") : QStringLiteral("Delay removed"));
    }
    if (action == QLatin1String("fail")) {
        TestControl::Failure failure;
        failure.pathSuffix = body.requiredString(QStringLiteral("path"), 1000);
        const double status = body.requiredNumber(QStringLiteral("status"));
        // JSON numbers arrive as doubles, so 404.5 must be refused before the conversion. Codes
        // below 200 are interim replies and could not end a request.
        if (status != std::floor(status) || !knownStatus(int(status)) || status < 200)
            JsonBody::fail(QStringLiteral("status"), QStringLiteral("must be a known HTTP status code"));
        failure.status = int(status);
        // Without a count the rule is good for one request.
        const double count = body.optionalNumber(QStringLiteral("count")).value_or(1);
        if (count < 1 || count > 1000000 || count != std::floor(count))
            JsonBody::fail(QStringLiteral("count"), QStringLiteral("must be a whole number from 1"));
        failure.remaining = int(count);
        // Tests for the key rather than the value, so an explicit null is sent as the body while
        // an absent one leaves the standard message.
        if (body.object().contains(QStringLiteral("body")))
            failure.body = body.object().value(QStringLiteral("body"));
        m_control.addFailure(failure);
        return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Failure rule added"));
    }
    if (action == QLatin1String("reset")) {
        m_control.clear();
        // The empty object selects all brokers, whatever the request body names. The version
        // record is not part of the reset and keeps its current values.
        for (BrokerInstance *instance : brokersNamed({})) {
            instance->gateway()->setHeartbeatsStopped(false);
            instance->context().market->thawAll();
        }
        return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Test controls reset"));
    }
    if (action == QLatin1String("drop-connections")) {
        for (BrokerInstance *instance : brokersNamed(body.object()))
            instance->gateway()->dropAllConnections();
        return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Connections dropped"));
    }
    if (action == QLatin1String("heartbeats")) {
        const std::optional<bool> stopped = body.optionalBool(QStringLiteral("stopped"));
        // An absent flag is refused instead of being read as false, which would set the
        // heart-beats running again.
        if (!stopped)
            JsonBody::fail(QStringLiteral("stopped"), QStringLiteral("is required"));
        for (BrokerInstance *instance : brokersNamed(body.object()))
            instance->gateway()->setHeartbeatsStopped(*stopped);
        return HttpResult::ok(QJsonValue(QJsonValue::Undefined),
                              *stopped ? QStringLiteral("Heart-beats stopped") : QStringLiteral("Heart-beats running"));
    }
    if (action == QLatin1String("freeze")) {
        const double token = body.requiredNumber(QStringLiteral("token"));
        // Leaving out "frozen" means freeze; thawing needs an explicit false.
        const bool frozen = body.optionalBool(QStringLiteral("frozen")).value_or(true);
        // Tokens are whole positive numbers, so 0 and 12.5 are refused before the conversion to an
        // integer.
        if (token != std::floor(token) || token <= 0)
            JsonBody::fail(QStringLiteral("token"), QStringLiteral("must be an instrument token"));
        for (BrokerInstance *instance : brokersNamed(body.object())) {
            if (!instance->context().market->setFrozen(qint64(token), frozen))
                throw ApiError{404, QStringLiteral("Unknown instrument %1").arg(qint64(token))};
        }
        return HttpResult::ok(QJsonValue(QJsonValue::Undefined),
                              frozen ? QStringLiteral("Instrument frozen") : QStringLiteral("Instrument thawed"));
    }
    if (action == QLatin1String("stomp-error")) {
        // The message is optional; a default text is sent to the clients without one.
        const QString message =
            body.optionalString(QStringLiteral("message"), 1000).value_or(QStringLiteral("Simulated server error"));
        for (BrokerInstance *instance : brokersNamed(body.object()))
            instance->gateway()->sendErrorAndClose(message);
        return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("ERROR frames sent"));
    }
    if (action == QLatin1String("publish")) {
        const QString destination = body.requiredString(QStringLiteral("destination"), 1000);
        const QJsonValue payload = body.object().value(QStringLiteral("body"));
        QByteArray raw;
        // Text is sent as its raw bytes, without JSON quotes, which allows a body that is not
        // valid JSON. Objects and arrays are serialised compactly; numbers, booleans, null and a
        // missing body are refused.
        if (payload.isString())
            raw = payload.toString().toUtf8();
        else if (payload.isObject())
            raw = QJsonDocument(payload.toObject()).toJson(QJsonDocument::Compact);
        else if (payload.isArray())
            raw = QJsonDocument(payload.toArray()).toJson(QJsonDocument::Compact);
        else
            JsonBody::fail(QStringLiteral("body"), QStringLiteral("must be a text or JSON value"));
        int delivered = 0;
        for (BrokerInstance *instance : brokersNamed(body.object())) {
            // Counted just before publishing and added up over the chosen brokers, so the reply
            // tells a test how many subscriptions the message was meant for.
            delivered += instance->gateway()->subscriberCount(destination);
            instance->gateway()->publish(destination, raw);
        }
        return HttpResult::ok(QJsonObject{{QStringLiteral("subscribers"), delivered}}, QStringLiteral("Published"));
    }
    return HttpResult::failure(404, QStringLiteral("Unknown test control '%1'").arg(action.left(60)));
}

/*
 * Serves three staff routes around one in-memory record of the Kite bridge: reading its status,
 * saving its credentials and building the login address. The record is created from the seed and
 * shared by the handlers, so what the settings route stores is seen by the next status or login
 * request. Nothing here contacts Kite. The connected state can only come from the seed, and a
 * settings save that changes something clears it.
 */
#include "broker/endpoints/kiteendpoints.h"

#include "broker/brokercontext.h"
#include "http/restrouter.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace {

const QString kKiteRead = QStringLiteral("KITE_READ");
const QString kKiteManage = QStringLiteral("KITE_MANAGE");
const QString kConnected = QStringLiteral("CONNECTED");
const QString kDisconnected = QStringLiteral("DISCONNECTED");
constexpr int kCredentialLength = 64;

/// What the broker keeps of its Kite Connect bridge.
struct Bridge
{
    QString apiKey;
    QString apiSecret;
    QString apiStatus = kDisconnected;
    QString websocketStatus = kDisconnected;
    QString loginTime; // IST wall time of the session's start; empty without a session

    // A missing key or a value that is not text falls back without an error: the two statuses to
    // DISCONNECTED, the rest to empty text.
    static Bridge fromSeed(const QJsonObject &seed)
    {
        Bridge b;
        b.apiKey = seed.value(QStringLiteral("apiKey")).toString();
        b.apiSecret = seed.value(QStringLiteral("apiSecret")).toString();
        b.apiStatus = seed.value(QStringLiteral("apiStatus")).toString(kDisconnected);
        b.websocketStatus = seed.value(QStringLiteral("websocketStatus")).toString(kDisconnected);
        b.loginTime = seed.value(QStringLiteral("loginTime")).toString();
        return b;
    }

    // The API status alone decides; a connected websocket beside a disconnected API is no session.
    bool sessionActive() const { return apiStatus == kConnected; }

    /// The status answer: everything but the secret; no key or login time when there is none.
    QJsonObject status() const
    {
        QJsonObject o{{QStringLiteral("apiStatus"), apiStatus}, {QStringLiteral("websocketStatus"), websocketStatus}};
        if (!apiKey.isEmpty())
            o.insert(QStringLiteral("apiKey"), apiKey);
        if (!loginTime.isEmpty())
            o.insert(QStringLiteral("loginTime"), loginTime);
        return o;
    }

    /// New credentials belong to another Kite app session: the old session and its stream end.
    void endSession()
    {
        apiStatus = kDisconnected;
        websocketStatus = kDisconnected;
        loginTime.clear();
    }
};

/// A key or secret: text (not a number) without blanks, at most kCredentialLength characters.
QString credential(const JsonBody &body, const QString &key, const QString &text)
{
    // The raw JSON value is tested, because `text` no longer tells whether a string or a number
    // was sent. A missing key passes, which lets the secret be left out.
    if (body.has(key) && !body.object().value(key).isString())
        JsonBody::fail(key, QStringLiteral("must be text"));
    if (text.size() > kCredentialLength)
        JsonBody::fail(key, QStringLiteral("must be at most %1 characters").arg(kCredentialLength));
    // Blanks inside the text count too, as do tabs and line breaks.
    if (text.contains(QRegularExpression(QStringLiteral("\\s"))))
        JsonBody::fail(key, QStringLiteral("must not contain blanks"));
    return text;
}

// All checks run before the bridge is touched, so a refused request leaves the stored pair and the
// session as they were.
void installSettings(RestRouter &router, BrokerContext &ctx, const std::shared_ptr<Bridge> &bridge)
{
    router.add(QStringLiteral("POST"), QStringLiteral("/kite/settings"), RouteAccess::staff({kKiteManage}),
               [&ctx, bridge](RequestContext &request) {
                   const JsonBody body = request.body();
                   const QString key = credential(body, QStringLiteral("apiKey"),
                                                  body.requiredString(QStringLiteral("apiKey"), kCredentialLength));
                   if (key.isEmpty())
                       JsonBody::fail(QStringLiteral("apiKey"), QStringLiteral("must not be blank"));
                   // A secret that was not sent becomes empty text, which from here on means "keep
                   // the stored one".
                   const QString secret = credential(
                       body, QStringLiteral("apiSecret"),
                       body.optionalString(QStringLiteral("apiSecret"), kCredentialLength).value_or(QString()));
                   // An empty secret keeps the stored one, which a bridge without a session cannot rely on.
                   if (secret.isEmpty() && (!bridge->sessionActive() || bridge->apiSecret.isEmpty()))
                       JsonBody::fail(QStringLiteral("apiSecret"),
                                      QStringLiteral("is required while no Kite session is active"));

                   QStringList changes;
                   if (key != bridge->apiKey)
                       changes.append(QStringLiteral("apiKey: %1 → %2").arg(bridge->apiKey, key));
                   // A secret that was sent counts as a change even when it equals the stored one,
                   // so it also ends the session. The journal learns only that it was replaced.
                   if (!secret.isEmpty())
                       changes.append(QStringLiteral("apiSecret: replaced"));
                   // Saving the stored key again without a secret leaves the list empty, and a
                   // running session goes on.
                   if (!changes.isEmpty()) {
                       bridge->apiKey = key;
                       if (!secret.isEmpty())
                           bridge->apiSecret = secret;
                       bridge->endSession();
                   }
                   // The save is journalled even when nothing changed, with "unchanged" as its
                   // only line.
                   AuditLog::Entry entry = BrokerContext::auditEntry(request, QStringLiteral("KITE_SETTINGS_UPDATE"),
                                                                     QStringLiteral("SETTINGS"));
                   entry.entityType = QStringLiteral("kite");
                   entry.changes = changes.isEmpty() ? QStringList{QStringLiteral("unchanged")} : changes;
                   ctx.audit.add(entry);
                   return HttpResult::ok(bridge->status(), QStringLiteral("Kite settings saved"));
               });
}

} // namespace

namespace KiteEndpoints {

void install(RestRouter &router, BrokerContext &ctx, const QJsonObject &seed)
{
    // The handlers keep copies of this pointer, so the bridge outlives this call. The settings
    // handler holds `ctx` by reference, so the context must outlive the router's use of it.
    auto bridge = std::make_shared<Bridge>(Bridge::fromSeed(seed));

    router.add(QStringLiteral("GET"), QStringLiteral("/kite/status"), RouteAccess::staff({kKiteRead, kKiteManage}),
               [bridge](RequestContext &) { return HttpResult::ok(bridge->status()); });

    installSettings(router, ctx, bridge);

    router.add(QStringLiteral("GET"), QStringLiteral("/kite/auth/login"), RouteAccess::staff({kKiteManage}),
               [bridge](RequestContext &) {
                   // Both halves must be stored, although only the key goes into the address; the
                   // secret is merely checked for being there.
                   if (bridge->apiKey.isEmpty() || bridge->apiSecret.isEmpty())
                       throw ApiError{409,
                                      QStringLiteral("No Kite API key and secret are stored: commit the Kite "
                                                     "settings first")};
                   QUrl login(QStringLiteral("https://kite.zerodha.com/connect/login"));
                   QUrlQuery query;
                   query.addQueryItem(QStringLiteral("v"), QStringLiteral("3"));
                   query.addQueryItem(QStringLiteral("api_key"), bridge->apiKey);
                   // For a stored key abc the query reads v=3&api_key=abc. The address is returned
                   // as text and not opened here.
                   login.setQuery(query);
                   return HttpResult::ok(login.toString(QUrl::FullyEncoded), QStringLiteral("Kite login address"));
               });
}

} // namespace KiteEndpoints

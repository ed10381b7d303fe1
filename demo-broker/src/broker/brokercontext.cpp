/*
 * Joins one broker's accounts, trading engine and live gateway for its endpoints, and decides who
 * may reach which client, session or audit entry. Checks that guard a request throw ApiError with
 * an HTTP status, while the visibility checks return a bool suited to filtering lists. Staff reach
 * rests on AccountStore's canSeeClient and canSeeStaff. The engine, gateway and liveAccess
 * pointers may be null, so they are tested before use.
 */
#include "broker/brokercontext.h"

#include "auth/loginsession.h"
#include "broker/liveaccess.h"
#include "http/httpresult.h"
#include "http/principal.h"
#include "http/restrouter.h"
#include "live/livegateway.h"
#include "trading/orderrequest.h"
#include "trading/tradingengine.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonObject BrokerContext::clientJson(const ClientAccount &client) const
{
    QJsonObject json = client.toJson();
    double wallet = 0;
    double credit = 0;
    // Without an engine, or when it refuses the account, both balances stay 0 and the fields are
    // still written.
    if (engine) {
        const TradingResult<QJsonObject> account = engine->account(client.id);
        if (account.ok()) {
            wallet = account.value().value(QStringLiteral("walletBalance")).toDouble();
            credit = account.value().value(QStringLiteral("creditBalance")).toDouble();
        }
    }
    json.insert(QStringLiteral("walletBalance"), wallet);
    json.insert(QStringLiteral("creditBalance"), credit);
    const std::optional<QJsonObject> policy = accounts.policy(client.tradingPolicyId);
    // An unknown policy is written as null, whereas parentUsername is left out altogether when no
    // parent is found.
    json.insert(QStringLiteral("tradingPolicy"), policy ? QJsonValue(*policy) : QJsonValue());
    if (client.parentId) {
        if (const StaffUser *parent = accounts.staffById(*client.parentId))
            json.insert(QStringLiteral("parentUsername"), parent->username);
    }
    return json;
}

AccountProfile BrokerContext::profileOf(const ClientAccount &client) const
{
    AccountProfile profile;
    profile.username = client.username;
    profile.displayName = client.username.toUpper();
    // An id of 0 or below means no assigned policy, so the profile keeps its default policyId.
    if (client.tradingPolicyId > 0)
        profile.policyId = client.tradingPolicyId;
    profile.enabled = client.enabled;
    profile.tradingFrozen = client.tradingFrozen;
    profile.ignoreLiquidation = client.ignoreLiquidation;
    return profile;
}

TradingActor BrokerContext::actorOf(const Principal &principal) const
{
    return principal.isClient ? TradingActor::client(principal.userId, principal.username)
                              : TradingActor::staff(principal.userId, principal.username);
}

const ClientAccount &BrokerContext::reachableClient(const Principal &principal, qint64 clientId) const
{
    // Decided before the lookup, so a client gets the same 403 whether or not the other id exists.
    if (principal.isClient && principal.userId != clientId)
        throw ApiError{403, QStringLiteral("Access denied: a client account can only reach its own data")};
    const ClientAccount *client = accounts.clientById(clientId);
    // Unknown and out-of-reach clients share one 404, so staff cannot tell that an account outside
    // their hierarchy exists.
    if (!client || !accounts.canSeeClient(principal, clientId))
        throw ApiError{404, QStringLiteral("Client %1 not found").arg(clientId)};
    return *client;
}

void BrokerContext::requireOwnerReachable(const Principal &principal, std::optional<qint64> owner, const QString &kind,
                                          qint64 id) const
{
    // An empty owner is reported as a missing record: kind "Order" with id 7 gives "Order 7 not
    // found".
    if (!owner)
        throw ApiError{404, QStringLiteral("%1 %2 not found").arg(kind).arg(id)};
    if (principal.isClient) {
        if (*owner != principal.userId)
            throw ApiError{403,
                           QStringLiteral("Access denied: this %1 belongs to another account").arg(kind.toLower())};
        return;
    }
    if (!accounts.canSeeClient(principal, *owner))
        throw ApiError{404, QStringLiteral("%1 %2 not found").arg(kind).arg(id)};
}

bool BrokerContext::sessionVisibleTo(const Principal &principal, const LoginSession &session) const
{
    // Comes first so that clients, refused on the next check, and staff with limited reach still
    // see their own session.
    if (session.sessionId == principal.sessionId)
        return true;
    if (principal.isClient)
        return false;
    if (principal.seesEverything)
        return true;
    // Client 5 and staff user 5 can both exist, so the flag must pick the check that fits the id.
    return session.isClient ? accounts.canSeeClient(principal, session.userId)
                            : accounts.canSeeStaff(principal, session.userId);
}

AuditLog::Entry BrokerContext::auditEntry(const RequestContext &request, const QString &action, const QString &module)
{
    return AuditLog::Entry::by(request.user(), request.request.remoteAddress, action, module);
}

bool BrokerContext::auditVisibleTo(const Principal &principal, const AuditLog::Entry &entry) const
{
    if (principal.seesEverything)
        return true;
    if (principal.isClient)
        return false;
    const auto reaches = [&](std::optional<qint64> id, bool isClient) {
        if (!id)
            return false;
        if (isClient)
            return accounts.canSeeClient(principal, *id);
        // The user's own id is compared directly, so reading one's own actions does not depend on
        // what canSeeStaff says about oneself.
        return *id == principal.userId || accounts.canSeeStaff(principal, *id);
    };
    // One match is enough. An entry with no actor, client or staff id matches nothing and stays
    // hidden from limited staff.
    return reaches(entry.actorId, entry.actorIsClient) || reaches(entry.clientId, true) ||
        reaches(entry.staffId, false);
}

void BrokerContext::publish(const QString &destination, const QJsonValue &payload) const
{
    if (!gateway)
        return;
    // QJsonDocument holds only an object or an array, so other values go out as plain text: the
    // string "up" is sent as up, without quotes.
    QByteArray body;
    if (payload.isObject())
        body = QJsonDocument(payload.toObject()).toJson(QJsonDocument::Compact);
    else if (payload.isArray())
        body = QJsonDocument(payload.toArray()).toJson(QJsonDocument::Compact);
    else
        body = payload.toVariant().toString().toUtf8();
    // For a payload that is not an object, toObject() yields an empty one, so audienceFor() has
    // only the destination to go by.
    gateway->publish(destination, body,
                     liveAccess ? liveAccess->audienceFor(destination, payload.toObject()) : LiveGateway::Audience());
}

QJsonObject BrokerContext::unwrap(const TradingResult<QJsonObject> &result)
{
    // Turns a refusal into an exception, so callers can use the returned object without checking
    // it again.
    if (!result.ok())
        throw ApiError{result.httpStatus(), result.message()};
    return result.value();
}

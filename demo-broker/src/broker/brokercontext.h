#pragma once

#include "accounts/accountstore.h"
#include "broker/auditlog.h"
#include "broker/noticeboard.h"
#include "broker/paymentdesk.h"
#include "broker/settlementregister.h"
#include "broker/watchlists.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class AuthService;
class LiveAccess;
class LiveGateway;
struct LoginSession;
class MarketSimulator;
class SessionRegistry;
class TradingEngine;
struct AccountProfile;
struct Principal;
struct RequestContext;
struct TradingActor;
template <typename T>
class TradingResult;

/// Everything one broker instance holds, shared by its endpoint groups.
class BrokerContext
{
public:
    QString key; // "demo1"
    AccountStore accounts;
    PaymentDesk payments;
    NoticeBoard notices;
    Watchlists watchlists;
    AuditLog audit;
    SettlementRegister settlements;
    SessionRegistry *sessions = nullptr;
    AuthService *auth = nullptr;
    MarketSimulator *market = nullptr;
    TradingEngine *engine = nullptr;
    LiveGateway *gateway = nullptr;
    const LiveAccess *liveAccess = nullptr;

    /// The Client record with money figures and the assigned policy.
    QJsonObject clientJson(const ClientAccount &client) const;
    AccountProfile profileOf(const ClientAccount &client) const;
    TradingActor actorOf(const Principal &principal) const;

    /// The client `clientId` if the principal may reach it: 404 when unknown or outside a staff user's
    /// hierarchy, 403 when a client asks for another account.
    const ClientAccount &reachableClient(const Principal &principal, qint64 clientId) const;
    /// Same for the owner of an order or a position (`kind` names it in messages).
    void requireOwnerReachable(const Principal &principal, std::optional<qint64> owner, const QString &kind,
                               qint64 id) const;

    /// A session the principal may list or end: its own, or one within a staff user's reach.
    bool sessionVisibleTo(const Principal &principal, const LoginSession &session) const;

    /// An audit entry for what the request's user does from the request's address; fill in its target, then add it.
    static AuditLog::Entry auditEntry(const RequestContext &request, const QString &action, const QString &module);
    /// Whether `principal` may read `entry`: staff who see everything read the whole journal; staff limited to a
    /// hierarchy read what they did themselves, what staff below them and their clients did, and what concerns a
    /// client or staff user of their tree. Broker-wide entries of others (a policy, a role) stay hidden from them.
    bool auditVisibleTo(const Principal &principal, const AuditLog::Entry &entry) const;

    /// Sends to the destination's subscribers that may receive this payload (see LiveAccess).
    void publish(const QString &destination, const QJsonValue &payload) const;
    /// Unwraps an engine answer; a refusal throws ApiError with the engine's status and message.
    static QJsonObject unwrap(const TradingResult<QJsonObject> &result);
};

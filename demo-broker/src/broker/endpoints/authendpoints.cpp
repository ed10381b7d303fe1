/*
 * Registers the routes for signing in and out, for the caller's own identity, for listing and
 * ending sessions, and for reading notifications and settings. The handlers keep no state of their
 * own and work through the BrokerContext: auth checks the credentials, sessions holds the live
 * logins, and the audit log and SessionJournal record what happened. Where a session is ended, its
 * journal entry is written first, because that entry is built from the session object found in the
 * registry.
 */
#include "broker/endpoints/authendpoints.h"

#include "auth/authservice.h"
#include "auth/sessionregistry.h"
#include "broker/brokercontext.h"
#include "broker/sessionjournal.h"
#include "http/restrouter.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

/// The audit entry of a session ended by someone else: who was forced out, from where, by whom.
AuditLog::Entry forcedLogoutEntry(const RequestContext &request, const LoginSession &session)
{
    // The request belongs to the user who ends the session, while the fields filled in below
    // describe the session's owner.
    AuditLog::Entry entry =
        BrokerContext::auditEntry(request, QStringLiteral("SESSION_FORCE_LOGOUT"), QStringLiteral("SESSION"));
    // userId can be a client's or a staff member's id, so the flag must decide which of the two
    // fields receives it.
    if (session.isClient)
        entry.clientId = session.userId;
    else
        entry.staffId = session.userId;
    entry.entityType = QStringLiteral("session");
    // The entity id is the user's number; the session's own id is text and goes into the change
    // line below.
    entry.entityId = session.userId;
    // One arg() call with all four texts fills the places in a single pass, so a "%1" inside a
    // username is not replaced in turn.
    entry.changes = {QStringLiteral("session %1 of %2 (%3) from %4 ended")
                         .arg(session.sessionId, session.username, session.role, session.ipAddress)};
    return entry;
}

} // namespace

void AuthEndpoints::install(RestRouter &router)
{
    // The handlers capture the context and not this object, so the context is what must outlive
    // them.
    BrokerContext &ctx = m_context;

    router.add(QStringLiteral("POST"), QStringLiteral("/auth/login"), RouteAccess::publicRoute(),
               [&ctx](RequestContext &request) {
                   const JsonBody body = request.body();
                   const QString username = body.requiredString(QStringLiteral("username"), 100);
                   const QString password = body.requiredString(QStringLiteral("password"), 200);
                   // The user agent is decoded before it is cut to 512, so the cut cannot split a
                   // UTF-8 byte sequence.
                   const AuthService::LoginResult login =
                       ctx.auth->login(username, password, request.request.remoteAddress,
                                       QString::fromUtf8(request.request.header("user-agent")).left(512));
                   // A failed login has no session to describe, so it is journaled under the name
                   // as typed. login.session is read only past this point.
                   if (!login.ok()) {
                       SessionJournal::loginFailed(ctx, username, request.request.remoteAddress);
                       return HttpResult::failure(401, login.error);
                   }
                   const LoginSession &session = login.session;
                   SessionJournal::loggedIn(ctx, session);
                   // The id is sent as a double, which holds whole numbers exactly up to
                   // 9007199254740992.
                   return HttpResult::ok(QJsonObject{{QStringLiteral("token"), login.token},
                                                     {QStringLiteral("type"), QStringLiteral("Bearer")},
                                                     {QStringLiteral("userId"), double(session.userId)},
                                                     {QStringLiteral("username"), session.username},
                                                     {QStringLiteral("role"), session.role},
                                                     {QStringLiteral("sessionId"), session.sessionId}},
                                         QStringLiteral("Login successful"));
               });

    router.add(QStringLiteral("POST"), QStringLiteral("/auth/logout"), RouteAccess::authenticated(),
               [&ctx](RequestContext &request) {
                   // The session may already be gone; then nothing is journaled and the caller
                   // still gets a success answer. The pointer comes from the registry, so it is
                   // used before end() is called.
                   if (const LoginSession *session = ctx.sessions->find(request.user().sessionId))
                       SessionJournal::loggedOut(ctx, request, *session);
                   ctx.sessions->end(request.user().sessionId, QStringLiteral("LOGOUT"));
                   return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Logged out successfully"));
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/auth/me"), RouteAccess::authenticated(),
               [](RequestContext &request) {
                   // Answered from the principal attached to the request, without a lookup in the
                   // session registry.
                   const Principal &user = request.user();
                   return HttpResult::ok(
                       QJsonObject{{QStringLiteral("id"), double(user.userId)},
                                   {QStringLiteral("username"), user.username},
                                   {QStringLiteral("role"), user.role},
                                   {QStringLiteral("permissions"), QJsonArray::fromStringList(user.permissions)},
                                   {QStringLiteral("sessionId"), user.sessionId}});
               });

    router.add(QStringLiteral("GET"), QStringLiteral("/sessions/active"),
               RouteAccess::staff({QStringLiteral("SESSION_READ")}), [&ctx](RequestContext &request) {
                   QJsonArray rows;
                   for (const LoginSession &session : ctx.sessions->active()) {
                       // Filtered before listOrPage() sees the rows, so hidden sessions do not
                       // leave gaps in a page.
                       if (ctx.sessionVisibleTo(request.user(), session))
                           rows.append(session.toJson());
                   }
                   return HttpResult::ok(request.listOrPage(rows));
               });

    router.add(QStringLiteral("DELETE"), QStringLiteral("/sessions/{sessionId}"), RouteAccess::authenticated(),
               [&ctx](RequestContext &request) {
                   const Principal &user = request.user();
                   const QString sessionId = request.param(QStringLiteral("sessionId"));
                   // Static, so the pattern is compiled once. A malformed id gets 400 before any
                   // lookup is made.
                   static const QRegularExpression idForm(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
                   if (!idForm.match(sessionId).hasMatch())
                       throw ApiError{400, QStringLiteral("Invalid session id")};
                   const LoginSession *session = ctx.sessions->find(sessionId);
                   // Ending one's own session needs no permission. A null session counts as not
                   // own, which sends an unknown id to the permission test.
                   const bool own = session && session->sessionId == user.sessionId;
                   // Tested before the 404, so a user without the permission gets the same answer
                   // whether or not the session exists.
                   if (!own && !user.has(QStringLiteral("SESSION_MANAGE")))
                       throw ApiError{403, QStringLiteral("Access denied: requires permission SESSION_MANAGE")};
                   // A session the user may not see is answered like a missing one. The null test
                   // must come first, as the second operand dereferences the pointer.
                   if (!session || !ctx.sessionVisibleTo(user, *session))
                       throw ApiError{404, QStringLiteral("Session not found or already ended")};
                   // Only a session ended by someone else is recorded as forced; ending one's own
                   // is journaled like /auth/logout. Either entry needs the session object, so
                   // end() follows.
                   if (!own)
                       ctx.audit.add(forcedLogoutEntry(request, *session));
                   else
                       SessionJournal::loggedOut(ctx, request, *session);
                   ctx.sessions->end(sessionId, own ? QStringLiteral("LOGOUT") : QStringLiteral("FORCE_LOGOUT"));
                   return HttpResult::ok(QJsonValue(QJsonValue::Undefined), QStringLiteral("Session terminated"));
               });

    // Open to callers without a login; the handler ignores the request, so the answer does not
    // depend on who asks.
    router.add(QStringLiteral("GET"), QStringLiteral("/public/notifications"), RouteAccess::publicRoute(),
               [&ctx](RequestContext &) { return HttpResult::ok(ctx.notices.activeNotifications()); });

    // Comes from the same notices object as the public route above, but needs a staff permission.
    router.add(QStringLiteral("GET"), QStringLiteral("/settings"),
               RouteAccess::staff({QStringLiteral("SETTINGS_READ")}),
               [&ctx](RequestContext &) { return HttpResult::ok(ctx.notices.settings()); });
}

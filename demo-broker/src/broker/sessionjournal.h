#pragma once

#include <QString>

class BrokerContext;
struct LoginSession;
struct RequestContext;

/// The audit entries of sign-ins and sign-outs (module SESSION): who, from where, whose session. Forced logouts are
/// journaled where staff end another user's session.
namespace SessionJournal {

/// LOGIN: the session's user signed in.
void loggedIn(BrokerContext &ctx, const LoginSession &session);
/// LOGIN_FAILED: a sign-in under `username` was refused (the account concerned, when the name is one).
void loginFailed(BrokerContext &ctx, const QString &username, const QString &ipAddress);
/// LOGOUT: the request's user ended their own session.
void loggedOut(BrokerContext &ctx, const RequestContext &request, const LoginSession &session);
/// SESSION_EXPIRED, SESSION_REPLACED: the broker ended a session by itself. Other reasons are journaled by the
/// change that caused them (a logout, a password change, a disabled account).
void endedBySystem(BrokerContext &ctx, const LoginSession &session, const QString &reason);

} // namespace SessionJournal

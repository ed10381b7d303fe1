/*
 * Turns the start, refusal and end of a login session into audit entries of module SESSION. Each
 * function builds an entry, names the account it concerns where one is known and hands it to
 * ctx.audit. Nothing is kept here: an entry depends on the session or request passed in and, for a
 * refused sign-in, on the accounts known at that moment.
 */
#include "broker/sessionjournal.h"

#include "auth/loginsession.h"
#include "broker/brokercontext.h"
#include "http/restrouter.h"

namespace {

AuditLog::Entry &about(AuditLog::Entry &entry, const LoginSession &session)
{
    return session.isClient ? entry.aboutClient(session.userId) : entry.aboutStaff(session.userId);
}

} // namespace

namespace SessionJournal {

void loggedIn(BrokerContext &ctx, const LoginSession &session)
{
    // The actor is assembled from the session, because this function is given no RequestContext to
    // take it from.
    Principal who;
    who.userId = session.userId;
    who.username = session.username;
    who.isClient = session.isClient;
    AuditLog::Entry entry =
        AuditLog::Entry::by(who, session.ipAddress, QStringLiteral("LOGIN"), QStringLiteral("SESSION"));
    about(entry, session);
    entry.changes = {QStringLiteral("role: %1").arg(session.role)};
    ctx.audit.add(entry);
}

void loginFailed(BrokerContext &ctx, const QString &username, const QString &ipAddress)
{
    AuditLog::Entry entry;
    // The typed name is trimmed and cut to 100 characters, which bounds its length in the log. The
    // lookups below use this shortened form.
    entry.userId = username.trimmed().left(100);
    entry.action = QStringLiteral("LOGIN_FAILED");
    entry.module = QStringLiteral("SESSION");
    entry.ipAddress = ipAddress;
    // Clients are tried first, so a name held by both a client and a staff user is put down to the
    // client. A name that matches neither leaves just the typed text.
    if (const ClientAccount *client = ctx.accounts.clientByUsername(entry.userId))
        entry.aboutClient(client->id);
    else if (const StaffUser *staff = ctx.accounts.staffByUsername(entry.userId))
        entry.aboutStaff(staff->id);
    ctx.audit.add(entry);
}

void loggedOut(BrokerContext &ctx, const RequestContext &request, const LoginSession &session)
{
    AuditLog::Entry entry = BrokerContext::auditEntry(request, QStringLiteral("LOGOUT"), QStringLiteral("SESSION"));
    about(entry, session);
    ctx.audit.add(entry);
}

void endedBySystem(BrokerContext &ctx, const LoginSession &session, const QString &reason)
{
    // The reason is compared exactly, case included.
    QString action;
    if (reason == QLatin1String("EXPIRED"))
        action = QStringLiteral("SESSION_EXPIRED");
    else if (reason == QLatin1String("REPLACED"))
        action = QStringLiteral("SESSION_REPLACED");
    else
        return;
    AuditLog::Entry entry = AuditLog::Entry::bySystem(action, QStringLiteral("SESSION"));
    about(entry, session);
    entry.changes = {QStringLiteral("session of %1 from %2 ended").arg(session.username, session.ipAddress)};
    ctx.audit.add(entry);
}

} // namespace SessionJournal

/*
 * Checks logins, issues signed tokens and turns a token back into a Principal. login verifies the
 * password, records a session and signs a token that carries the session id. authenticate goes the
 * other way: it verifies the token, finds the session and hands over to principalOfSession, which
 * reads the account again. A token therefore works only while its session and its account both
 * allow it. The current time is read through nowSecs, so that issue and expiry follow the same
 * clock.
 */
#include "auth/authservice.h"

#include "accounts/accountstore.h"
#include "auth/jwt.h"
#include "auth/passwordhash.h"
#include "auth/sessionregistry.h"

#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcAuth, "Auth")

namespace {
// Used for an unknown name as well as a wrong password, so the reply does not tell which of the
// two it was.
const QString kBadCredentials = QStringLiteral("Invalid username or password");
}

// Accounts and sessions are held by reference and must outlive this object. An empty `now` selects
// the system clock; a caller can pass its own to control time.
AuthService::AuthService(AccountStore &accounts, SessionRegistry &sessions, QByteArray secret, int tokenLifetimeSecs,
                         std::function<QDateTime()> now)
    : m_accounts(accounts)
    , m_sessions(sessions)
    , m_secret(std::move(secret))
    , m_lifetimeSecs(tokenLifetimeSecs)
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
{
}

qint64 AuthService::nowSecs() const
{
    return m_now().toSecsSinceEpoch();
}

// On failure only result.error is filled, and no session is ended or started.
AuthService::LoginResult AuthService::login(const QString &username, const QString &password, const QString &ipAddress,
                                            const QString &userAgent)
{
    LoginResult result;
    LoginSession session;
    QStringList roles;
    bool multiSession = false;

    if (const ClientAccount *client = m_accounts.clientByUsername(username.trimmed())) {
        if (!PasswordHash::matches(client->passwordHash, password)) {
            result.error = kBadCredentials;
            return result;
        }
        // Tested after the password, so only someone who knows it learns that the account is
        // disabled.
        if (!client->enabled) {
            result.error = QStringLiteral("Account is disabled. Please contact your broker.");
            return result;
        }
        session.userId = client->id;
        session.username = client->username;
        session.role = QStringLiteral("ROLE_CLIENT");
        session.isClient = true;
        roles = QStringList{session.role};
        multiSession = client->multiSession;
    } else if (const StaffUser *user = m_accounts.staffByUsername(username.trimmed())) {
        if (!PasswordHash::matches(user->passwordHash, password)) {
            result.error = kBadCredentials;
            return result;
        }
        if (!user->enabled) {
            result.error = QStringLiteral("Account is disabled. Please contact your administrator.");
            return result;
        }
        session.userId = user->id;
        session.username = user->username;
        session.role = m_accounts.primaryRole(*user);
        // Unlike a client's single entry, this holds the role entries followed by the permission
        // codes.
        roles = m_accounts.permissionsOf(*user);
        multiSession = user->multiSession;
    } else {
        // Spend the same effort as a real check so a missing name does not answer faster.
        PasswordHash::matches(PasswordHash::make(QString()), password);
        result.error = kBadCredentials;
        return result;
    }

    // Older sessions are ended before the new one is started further down, so the new one is not
    // among them. Accounts with multiSession keep theirs.
    if (!multiSession) {
        const int ended = m_sessions.endAllOf(session.isClient, session.userId, QStringLiteral("REPLACED"));
        if (ended > 0)
            qCInfo(lcAuth) << "Single-session rule ended" << ended << "older session(s) of" << session.username;
    }

    // The clock is read once, so login time, "iat" and "exp" agree. With a lifetime of 3600, a
    // login at second 1000 expires at 4600.
    const qint64 issuedAt = nowSecs();
    session.sessionId = SessionRegistry::newSessionId();
    session.loginTime = QDateTime::fromSecsSinceEpoch(issuedAt).toLocalTime();
    session.ipAddress = ipAddress;
    session.userAgent = userAgent;
    session.expiresAtSecs = issuedAt + m_lifetimeSecs;

    // "sid" ties the token to its session. "roles" is a snapshot taken at login;
    // principalOfSession takes the permissions from the store instead.
    const QJsonObject claims{{QStringLiteral("sub"), session.username},
                             {QStringLiteral("userId"), double(session.userId)},
                             {QStringLiteral("roles"), roles.join(QLatin1Char(','))},
                             {QStringLiteral("sid"), session.sessionId},
                             {QStringLiteral("iat"), double(issuedAt)},
                             {QStringLiteral("exp"), double(session.expiresAtSecs)}};
    result.token = Jwt::sign(claims, m_secret);
    result.session = session;
    m_sessions.start(session);
    qCInfo(lcAuth) << "Login:" << session.username << session.role << "from" << ipAddress;
    return result;
}

// Records a session without a password check and without issuing a token. Returns false when no
// enabled account has the name. Older sessions of the account are left running, whatever its
// multiSession says.
bool AuthService::restoreSession(const QString &username, const QString &ipAddress, const QString &userAgent,
                                 int minutesAgo)
{
    LoginSession session;
    if (const ClientAccount *client = m_accounts.clientByUsername(username); client && client->enabled) {
        session.userId = client->id;
        session.username = client->username;
        session.role = QStringLiteral("ROLE_CLIENT");
        session.isClient = true;
    } else if (const StaffUser *user = m_accounts.staffByUsername(username); user && user->enabled) {
        session.userId = user->id;
        session.username = user->username;
        session.role = m_accounts.primaryRole(*user);
    } else {
        return false;
    }
    // Well inside the token lifetime, so the sweep leaves it alone for as long as a token of its time would live.
    const qint64 loginSecs = nowSecs() - qint64(std::clamp(minutesAgo, 0, m_lifetimeSecs / 120)) * 60;
    session.sessionId = SessionRegistry::newSessionId();
    session.loginTime = QDateTime::fromSecsSinceEpoch(loginSecs).toLocalTime();
    session.ipAddress = ipAddress;
    session.userAgent = userAgent;
    // Counted from the login time that was moved back. With a lifetime of 3600, minutesAgo is
    // capped at 3600 / 120 = 30, so 45 becomes 30 and the session has 1800 seconds left.
    session.expiresAtSecs = loginSecs + m_lifetimeSecs;
    m_sessions.start(session);
    return true;
}

// A valid signature is not enough: the session must still be registered, so ending a session cuts
// off its token before "exp" is reached.
std::optional<Principal> AuthService::authenticate(const QString &token) const
{
    if (token.isEmpty())
        return std::nullopt;
    const std::optional<QJsonObject> claims = Jwt::verify(token, m_secret, nowSecs());
    if (!claims)
        return std::nullopt;
    const LoginSession *session = m_sessions.find(claims->value(QStringLiteral("sid")).toString());
    // The session must also belong to the user that the token names.
    if (!session || session->userId != claims->value(QStringLiteral("userId")).toInteger())
        return std::nullopt;
    return principalOfSession(session->sessionId);
}

// Reads the account on each call, so disabling it or changing its roles takes effect at once,
// without a new login. Returns nothing when the session or account is gone.
std::optional<Principal> AuthService::principalOfSession(const QString &sessionId) const
{
    const LoginSession *session = m_sessions.find(sessionId);
    // Expiry is tested here as well because a caller may come with a session id and no token. The
    // second of expiry itself already counts as expired.
    if (!session || session->expiresAtSecs <= nowSecs())
        return std::nullopt;

    Principal principal;
    principal.userId = session->userId;
    principal.sessionId = session->sessionId;
    principal.isClient = session->isClient;
    if (session->isClient) {
        const ClientAccount *client = m_accounts.clientById(session->userId);
        if (!client || !client->enabled)
            return std::nullopt;
        principal.username = client->username;
        principal.role = QStringLiteral("ROLE_CLIENT");
        principal.permissions = QStringList{principal.role};
    } else {
        const StaffUser *user = m_accounts.staffById(session->userId);
        if (!user || !user->enabled)
            return std::nullopt;
        principal.username = user->username;
        principal.role = m_accounts.primaryRole(*user);
        principal.permissions = m_accounts.permissionsOf(*user);
        // Set only for staff; a client leaves this branch out and is limited to its own account by
        // the store's checks.
        principal.seesEverything = m_accounts.seesEverything(*user);
    }
    return principal;
}

QString AuthService::bearerToken(const QByteArray &authorizationHeader)
{
    const QByteArray value = authorizationHeader.trimmed();
    // "Bearer " has 7 characters, so at least 8 are needed for a token to follow. The scheme is
    // matched in any case: "bearer abc" gives "abc". Anything else gives an empty string, which
    // authenticate rejects.
    if (value.size() < 8 || qstrnicmp(value.constData(), "Bearer ", 7) != 0)
        return {};
    return QString::fromLatin1(value.mid(7).trimmed());
}

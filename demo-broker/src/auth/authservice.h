#pragma once

#include "auth/loginsession.h"
#include "http/principal.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class AccountStore;
class SessionRegistry;

/// Sign-in, token checking and sign-out for one broker: HS256 tokens bound to live sessions.
class AuthService
{
public:
    struct LoginResult
    {
        QString token;
        LoginSession session;
        QString error; // set when the login failed
        bool ok() const { return error.isEmpty(); }
    };

    AuthService(AccountStore &accounts, SessionRegistry &sessions, QByteArray secret, int tokenLifetimeSecs,
                std::function<QDateTime()> now = {});

    /// Checks the password, applies the single-session rule, starts the session and signs its token.
    LoginResult login(const QString &username, const QString &password, const QString &ipAddress,
                      const QString &userAgent);
    /// Starts a session without a token for an enabled account, signed in `minutesAgo` from that address and
    /// program (the demo's users who were already online when the broker started). False for an unknown name.
    bool restoreSession(const QString &username, const QString &ipAddress, const QString &userAgent, int minutesAgo);
    /// The principal of a valid, unexpired token whose session is live and whose account is still enabled.
    std::optional<Principal> authenticate(const QString &token) const;
    /// The principal of a live, unexpired session as it stands now (codes and reach follow role edits).
    std::optional<Principal> principalOfSession(const QString &sessionId) const;
    /// Extracts the token of an "Authorization: Bearer ..." header value (empty when there is none).
    static QString bearerToken(const QByteArray &authorizationHeader);

    qint64 nowSecs() const;

private:
    AccountStore &m_accounts;
    SessionRegistry &m_sessions;
    QByteArray m_secret;
    int m_lifetimeSecs;
    std::function<QDateTime()> m_now;
};

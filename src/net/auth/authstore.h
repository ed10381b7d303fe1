#pragma once

#include "net/auth/user.h"

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class RestClient;
class SettingsStorage;

/// Signs the user in and out against the selected broker and holds who is signed in.
class AuthStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool initializing READ initializing NOTIFY initializingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString signOutReason READ signOutReason NOTIFY signOutReasonChanged)
public:
    AuthStore(RestClient &rest, SettingsStorage &settings, QObject *parent = nullptr);

    std::optional<User> user() const { return m_user; }
    QString token() const { return m_token; }
    bool isAuthenticated() const { return m_authenticated; }
    bool loading() const { return m_loading; }
    bool initializing() const { return m_initializing; }
    /// The text of the last failed login; empty otherwise.
    QString error() const { return m_error; }
    /// Why the user was signed out without asking ("Your session ended: ..."), for the login screen; empty after
    /// a sign-out of the user's own choice. Cleared by the next login attempt.
    QString signOutReason() const { return m_signOutReason; }
    /// Sets the reason; the shell carries it into a fresh run after a forced sign-out restarted the application.
    void setSignOutReason(const QString &reason);

    /// Starts the run signed out: no stored session is ever restored.
    void initialize();
    /// Signs in at the selected broker. With `remember` and a broker id the login is remembered for that broker;
    /// without `remember` a successful login forgets that login's remembered entry and password at the broker.
    /// `done` gets true on success.
    void login(const QString &username, const QString &password, const QJsonValue &brokerId, bool remember,
               std::function<void(bool)> done = {});
    /// Signs out: tells the server, and signs out locally at once whatever the server answers (or when it never
    /// answers). `reason` is empty when the user chose to sign out, else why the session ended.
    void logout(const QString &reason = QString());
    /// Ends the server session before the program exits: tells the server and calls `done` once, when it has
    /// answered or after `boundMs`, whichever comes first (at once when nobody is signed in). Clears the stored
    /// session like `logout`, without changing the screen or reporting `signedOut`.
    void signOutForExit(int boundMs, std::function<void()> done);

    /// A user is signed in and the token lists `code` (exact, case-sensitive).
    bool hasPermission(const QString &code) const;
    /// Any of `codes`.
    bool hasAnyPermission(const QStringList &codes) const;
    bool isClient() const;
    bool isStaff() const;
    bool isSuperRole() const;
    /// The signed-in user's role as shown ("SUPER_ADMIN"); empty when signed out.
    QString roleDisplayName() const;

    // The texts of a failed login.
    static QString loginFailedText() { return QStringLiteral("Login failed"); }
    static QString invalidTokenText() { return QStringLiteral("Invalid token received"); }
    static QString connectionErrorText() { return QStringLiteral("Connection error. Please check your backend."); }
    // Why a session ended without the user asking.
    static QString sessionRefusedText()
    {
        return QStringLiteral("Your session ended: the server no longer accepts it");
    }
    static QString sessionLostText()
    {
        return QStringLiteral("Your session ended: the server no longer knows it (it may have restarted)");
    }

Q_SIGNALS:
    void userChanged();
    void tokenChanged();
    void isAuthenticatedChanged(bool isAuthenticated);
    void loadingChanged(bool loading);
    void initializingChanged(bool initializing);
    void errorChanged(const QString &error);
    void signOutReasonChanged(const QString &reason);
    /// A login was answered with a valid token and the user is now signed in.
    void signedIn();
    /// The user signed out (`logout`); not emitted by `signOutForExit`.
    void signedOut();

private:
    void setLoading(bool loading);
    void setError(const QString &error);
    void setInitializing(bool initializing);
    void setSession(const std::optional<User> &user, const QString &token);
    bool completeLogin(const QString &token, const QString &username, const QString &password,
                       const QJsonValue &brokerId, bool remember);

    RestClient &m_rest;
    SettingsStorage &m_settings;
    std::optional<User> m_user;
    QString m_token;
    bool m_authenticated = false;
    bool m_loading = false;
    bool m_initializing = true;
    QString m_error;
    QString m_signOutReason;
};

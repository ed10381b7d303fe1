#pragma once

#include "net/auth/user.h"

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class RestClient;
class SettingsStore;
class SoundSink;

/// Signs the user in and out against the selected broker and holds who is signed in.
class AuthStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY isAuthenticatedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool initializing READ initializing NOTIFY initializingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    AuthStore(RestClient &rest, SettingsStore &settings, SoundSink &sounds, QObject *parent = nullptr);

    std::optional<User> user() const { return m_user; }
    QString token() const { return m_token; }
    bool isAuthenticated() const { return m_authenticated; }
    bool loading() const { return m_loading; }
    bool initializing() const { return m_initializing; }
    /// The text of the last failed login; empty otherwise.
    QString error() const { return m_error; }

    /// Starts the run signed out: no stored session is ever restored.
    void initialize();
    /// Signs in at the selected broker. With `remember` and a broker id the login is remembered for that broker.
    /// `done` gets true on success.
    void login(const QString &username, const QString &password, const QJsonValue &brokerId, bool remember,
               std::function<void(bool)> done = {});
    /// Signs out: tells the server, and signs out locally at once whatever the server answers (or when it never
    /// answers).
    void logout();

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

Q_SIGNALS:
    void userChanged();
    void tokenChanged();
    void isAuthenticatedChanged(bool isAuthenticated);
    void loadingChanged(bool loading);
    void initializingChanged(bool initializing);
    void errorChanged(const QString &error);

private:
    void setLoading(bool loading);
    void setError(const QString &error);
    void setInitializing(bool initializing);
    void setSession(const std::optional<User> &user, const QString &token);
    bool completeLogin(const QString &token, const QString &username, const QString &password,
                       const QJsonValue &brokerId, bool remember);

    RestClient &m_rest;
    SettingsStore &m_settings;
    SoundSink &m_sounds;
    std::optional<User> m_user;
    QString m_token;
    bool m_authenticated = false;
    bool m_loading = false;
    bool m_initializing = true;
    QString m_error;
};

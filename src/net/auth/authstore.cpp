/*
 * Holds the signed-in state and announces its changes through signals. A login posts the
 * credentials, decodes the returned token into a user, hands both to the settings storage and then
 * publishes the session. A logout posts to the server but clears local state without waiting for
 * the answer. Session changes go through setSession(), and the setters stay silent when a value is
 * unchanged, so their signals mean a real change.
 */
#include "net/auth/authstore.h"

#include "core/settingsstorage.h"
#include "net/auth/roles.h"
#include "net/auth/token.h"
#include "net/rest/restclient.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>

#include <memory>

Q_LOGGING_CATEGORY(lcAuthStore, "AuthStore")

AuthStore::AuthStore(RestClient &rest, SettingsStorage &settings, QObject *parent)
    : QObject(parent)
    , m_rest(rest)
    , m_settings(settings)
{
}

// Begins signed out: the session is reset and no stored token is read here. The flag around it
// lets listeners see when the reset is over.
void AuthStore::initialize()
{
    qCInfo(lcAuthStore) << "Initializing... Checking for persistent session";
    setInitializing(true);
    setSession(std::nullopt, QString());
    setInitializing(false);
}

// The old error and sign-out reason are cleared first, so neither shows beside the new attempt.
// `done` receives the outcome after the answer has been handled.
void AuthStore::login(const QString &username, const QString &password, const QJsonValue &brokerId, bool remember,
                      std::function<void(bool)> done)
{
    setLoading(true);
    setError(QString());
    setSignOutReason(QString());

    const QJsonObject body{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
    m_rest.post("/auth/login", body, this,
                [this, username, password, brokerId, remember, done = std::move(done)](const RestResult &result) {
                    bool ok = false;
                    // A failed request and a refused login both show the answer's message; they
                    // differ only in the text used when it has none.
                    if (!result.ok) {
                        const QString message = result.message();
                        setError(message.isEmpty() ? connectionErrorText() : message);
                    } else if (!result.success()) {
                        const QString message = result.message();
                        setError(message.isEmpty() ? loginFailedText() : message);
                    } else {
                        const QJsonValue token = result.data().toObject().value(QLatin1StringView("token"));
                        // A missing or non-text token is passed on as empty text, which leaves the
                        // verdict to completeLogin().
                        ok = completeLogin(token.isString() ? token.toString() : QString(), username, password,
                                           brokerId, remember);
                    }
                    // Loading ends before signedIn() and `done`, so handlers of either find the
                    // session and error already settled.
                    setLoading(false);
                    if (ok)
                        Q_EMIT signedIn();
                    if (done)
                        done(ok);
                });
}

// Returns false with an error set, and nothing saved, when the token cannot be decoded. Failures
// to save the token or credentials are only logged and do not undo the login.
bool AuthStore::completeLogin(const QString &token, const QString &username, const QString &password,
                              const QJsonValue &brokerId, bool remember)
{
    const std::optional<QJsonObject> claims = Token::decodeClaims(token);
    if (!claims) {
        setError(invalidTokenText());
        return false;
    }
    const User user = User::fromClaims(*claims);
    m_settings.saveToken(token, [](bool ok, const QString &error) {
        if (!ok)
            qCWarning(lcAuthStore).noquote() << "Failed to store the session token:" << error;
    });
    m_settings.saveUserData(user.toJson());

    // Null, undefined and empty text mean no broker, and then credentials are neither saved nor
    // forgotten. A numeric 0 still counts as a broker.
    const bool haveBroker =
        !brokerId.isNull() && !brokerId.isUndefined() && !(brokerId.isString() && brokerId.toString().isEmpty());
    if (remember && haveBroker) {
        m_settings.saveCredentials(brokerId, username, password, [username](bool ok, const QString &error) {
            if (ok)
                qCInfo(lcAuthStore).noquote() << "Credentials saved for:" << username;
            else
                qCWarning(lcAuthStore).noquote() << "Failed to save credentials:" << error;
        });
    } else if (haveBroker) {
        // The user chose not to be remembered: a password kept from an earlier login must not stay behind.
        m_settings.forgetCredentials(brokerId, username, [username](bool ok, const QString &error) {
            if (!ok)
                qCWarning(lcAuthStore).noquote() << "Failed to forget credentials of" << username << ":" << error;
        });
    }
    // Comes last, so listeners run after the saves above have been requested.
    setSession(user, token);
    return true;
}

void AuthStore::logout(const QString &reason)
{
    // The request carries the token (read as it is sent); the local sign-out does not wait for its answer, so a
    // dead or silent network never keeps the user signed in.
    m_rest.post("/auth/logout", QJsonValue::Undefined, this, [](const RestResult &result) {
        if (!result.ok)
            qCWarning(lcAuthStore).noquote()
                << "Logout failed:" << (result.errorString.isEmpty() ? result.message() : result.errorString);
    });
    m_settings.clearToken();
    m_settings.saveUserData(std::nullopt);
    // Set before the session drops, so listeners to the session change can already read why it
    // ended.
    setSignOutReason(reason);
    setSession(std::nullopt, QString());
    Q_EMIT signedOut();
}

// Ends the server session before the program quits. `done` runs at once when nobody is signed in,
// otherwise on the answer or after `boundMs` milliseconds. Unlike logout(), it leaves the session
// in memory and does not emit signedOut(); only the stored token and user data are cleared.
void AuthStore::signOutForExit(int boundMs, std::function<void()> done)
{
    if (!m_authenticated) {
        if (done)
            done();
        return;
    }
    // Whichever comes first, the answer or the bound, finishes; the other finds nothing left to do.
    auto finish = std::make_shared<std::function<void()>>(std::move(done));
    // Both copies of this lambda share one function through the pointer. It is swapped out before
    // being called, so it runs once even if the call leads back here.
    auto complete = [finish] {
        if (auto fn = std::exchange(*finish, {}))
            fn();
    };
    qCInfo(lcAuthStore) << "Signing out before exit";
    m_rest.post("/auth/logout", QJsonValue::Undefined, this, [complete](const RestResult &result) {
        if (!result.ok)
            qCWarning(lcAuthStore).noquote()
                << "Logout failed:" << (result.errorString.isEmpty() ? result.message() : result.errorString);
        complete();
    });
    QTimer::singleShot(boundMs, this, complete);
    m_settings.clearToken();
    m_settings.saveUserData(std::nullopt);
}

bool AuthStore::hasPermission(const QString &code) const
{
    // Codes must match in case, and nothing is granted while signed out.
    return m_authenticated && m_user && m_user->permissions.contains(code, Qt::CaseSensitive);
}

bool AuthStore::hasAnyPermission(const QStringList &codes) const
{
    // An empty list gives false, so a caller with no required permission must not ask here.
    for (const QString &code : codes) {
        if (hasPermission(code))
            return true;
    }
    return false;
}

bool AuthStore::isClient() const
{
    return m_user && Roles::isClient(m_user->role);
}

bool AuthStore::isStaff() const
{
    // Staff is judged by role and username together, while the client and super checks use the
    // role alone.
    return m_user && Roles::isStaff(m_user->role, m_user->username);
}

bool AuthStore::isSuperRole() const
{
    return m_user && Roles::isSuper(m_user->role);
}

QString AuthStore::roleDisplayName() const
{
    return m_user ? Roles::displayName(m_user->role) : QString();
}

void AuthStore::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged(loading);
}

void AuthStore::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged(error);
}

void AuthStore::setSignOutReason(const QString &reason)
{
    if (reason == m_signOutReason)
        return;
    m_signOutReason = reason;
    // An empty reason only clears the old one, so it is not logged as a sign-out.
    if (!reason.isEmpty())
        qCInfo(lcAuthStore).noquote() << "Signed out:" << reason;
    Q_EMIT signOutReasonChanged(reason);
}

void AuthStore::setInitializing(bool initializing)
{
    if (initializing == m_initializing)
        return;
    m_initializing = initializing;
    Q_EMIT initializingChanged(initializing);
}

// The members change one after another, each with its signal sent at once. A listener to
// userChanged() therefore still sees the old token and flag, and on a first login hasPermission()
// is still false there. isAuthenticatedChanged() comes when all three are settled, but is not sent
// when one signed-in user replaces another.
void AuthStore::setSession(const std::optional<User> &user, const QString &token)
{
    const bool authenticated = user.has_value();
    if (user != m_user) {
        m_user = user;
        Q_EMIT userChanged();
    }
    if (token != m_token) {
        m_token = token;
        Q_EMIT tokenChanged();
    }
    if (authenticated != m_authenticated) {
        m_authenticated = authenticated;
        Q_EMIT isAuthenticatedChanged(authenticated);
    }
}

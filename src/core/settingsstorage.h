#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class CredentialStore;
class FileStoreProvider;
class JsonFileStore;
class PreferencesStorage;

/// One remembered login of a broker (the password comes from the credential store).
struct RememberedLogin
{
    QString username;
    QString password;
};

/// The last client a staff user worked on.
struct LastClient
{
    QString id;
    QString name;
};

/// The values the terminal keeps between runs: settings file, view preferences and credential store together.
class SettingsStorage : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(bool ok, const QString &error)>;

    SettingsStorage(FileStoreProvider &files, PreferencesStorage &preferences, CredentialStore &credentials,
                    QObject *parent = nullptr);

    // Session token: kept in the credential store (in memory only when there is none).
    void saveToken(const QString &token, Done done = {});
    /// The token saved in this run, or empty.
    QString readToken() const;
    /// Forgets the token everywhere: memory, credential entry, the settings file key (saved at once) and
    /// the view-preferences key. Never fails; failures are logged.
    void clearToken();

    /// Sets `user_data`, or deletes it for nullopt (saved at once).
    void saveUserData(const std::optional<QJsonObject> &user);
    std::optional<QJsonObject> readUserData() const;

    /// Upserts the login into `creds_{brokerId}` (saved at once) and its password into the credential store.
    void saveCredentials(const QJsonValue &brokerId, const QString &username, const QString &password, Done done = {});
    /// Removes the login from `creds_{brokerId}` (saved at once, the other logins keep their order) and deletes
    /// its password from the credential store. Forgetting a login that is not remembered succeeds.
    void forgetCredentials(const QJsonValue &brokerId, const QString &username, Done done = {});
    /// The remembered logins of a broker in stored order, passwords filled in from the credential store.
    void readCredentials(const QJsonValue &brokerId, std::function<void(QList<RememberedLogin>)> done);

    /// Sets or deletes (null/undefined) `last_broker_id`.
    void saveLastBrokerId(const QJsonValue &id);
    QJsonValue readLastBrokerId() const; // Undefined when absent

    void saveLastClient(const std::optional<LastClient> &client);
    std::optional<LastClient> readLastClient() const;

    /// The text form of a broker id as it names `creds_{brokerId}`.
    static QString brokerIdText(const QJsonValue &id);
    /// How `last_broker_id` is written to the view-preferences storage when the settings file is not available,
    /// and read back: a text id stays text and a number stays a number.
    static QString brokerIdToText(const QJsonValue &id);
    static QJsonValue brokerIdFromText(const QString &text);

private:
    JsonFileStore *settingsFile() const;
    QJsonValue getValue(const QString &key) const;
    void setValue(const QString &key, const QJsonValue &value, bool flush);
    void removeValue(const QString &key, bool flush);
    static QString credentialEntry(const QJsonValue &brokerId, const QString &username);

    FileStoreProvider &m_files;
    PreferencesStorage &m_preferences;
    CredentialStore &m_credentials;
    QString m_token;
};

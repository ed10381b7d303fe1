/*
 * Stores the session token, user data, remembered logins, last broker and last client, with
 * secrets kept apart from plain settings. Plain values pass through getValue, setValue and
 * removeValue, which use the settings file when it can be opened and otherwise PreferencesStorage,
 * where each value has to become text. The token and passwords go to the CredentialStore, whose
 * answers come by callback. A remembered login is therefore split: the username sits in a list per
 * broker, the password in a credential entry, and readCredentials joins them again.
 */
#include "core/settingsstorage.h"

#include "core/credentialstore.h"
#include "core/filestoreprovider.h"
#include "core/jsonfilestore.h"
#include "core/preferencesstorage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>

#include <memory>

Q_LOGGING_CATEGORY(lcSettings, "Settings")

namespace {
// These names are the stored format: changing one makes values saved under the old name
// unreachable.
const QString kSettingsFile = QStringLiteral("settings.json");
const QString kToken = QStringLiteral("jwt_token");
const QString kUserData = QStringLiteral("user_data");
const QString kLastBroker = QStringLiteral("last_broker_id");
const QString kLastClient = QStringLiteral("last_client_data");

QString credsKey(const QJsonValue &brokerId)
{
    return QStringLiteral("creds_") + SettingsStorage::brokerIdText(brokerId);
}

// Accepts an id stored as text or as a number, so 42 reads as "42". Any other type gives empty
// text, which readLastClient treats as no client.
QString idText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return SettingsStorage::brokerIdText(v);
    return QString();
}
} // namespace

SettingsStorage::SettingsStorage(FileStoreProvider &files, PreferencesStorage &preferences,
                                 CredentialStore &credentials, QObject *parent)
    : QObject(parent)
    , m_files(files)
    , m_preferences(preferences)
    , m_credentials(credentials)
{
}

// Whole numbers are written without a fraction, so 7.0 gives "7". Others get 17 significant
// digits, enough to read back the same double. A value that is neither text nor number gives empty
// text.
QString SettingsStorage::brokerIdText(const QJsonValue &id)
{
    if (id.isString())
        return id.toString();
    if (id.isDouble()) {
        const double d = id.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    return QString();
}

QJsonValue SettingsStorage::brokerIdFromText(const QString &text)
{
    // A JSON number is a numeric id and a JSON string literal a text id; any other text is the id itself.
    const QJsonArray wrapped = QJsonDocument::fromJson(QByteArrayLiteral("[") + text.toUtf8() + ']').array();
    // The text was wrapped in brackets because QJsonDocument takes only an object or array at the
    // top level. The text 1,2 gives two elements and abc fails to parse, so both end up as plain
    // text ids.
    if (wrapped.size() == 1 && (wrapped.first().isDouble() || wrapped.first().isString()))
        return wrapped.first();
    return QJsonValue(text);
}

QString SettingsStorage::brokerIdToText(const QJsonValue &id)
{
    if (id.isDouble())
        return brokerIdText(id);
    const QString text = id.toString();
    // Text ids are stored as they are, unless they would read back as something else ("1" as the number 1):
    // those are stored quoted.
    if (brokerIdFromText(text) == QJsonValue(text))
        return text;
    // For the text id 1 the compact array is ["1"]; cutting the first and last character leaves
    // "1" with its quotes, which brokerIdFromText reads back as text.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

// Broker 7 and username user1 give creds_7/user1. Writing, reading and removing a password all
// build the name here, so they have to agree on it.
QString SettingsStorage::credentialEntry(const QJsonValue &brokerId, const QString &username)
{
    return credsKey(brokerId) + QLatin1Char('/') + username;
}

// Asked anew at each access, which is cheap because the provider returns the store it already
// opened. A failed open is tried again the next time, and the nullptr sends the caller to the
// preferences storage.
JsonFileStore *SettingsStorage::settingsFile() const
{
    QString error;
    JsonFileStore *file = m_files.open(kSettingsFile, &error);
    if (!file)
        qCWarning(lcSettings) << "Settings store not available, using the preferences storage:" << error;
    return file;
}

QJsonValue SettingsStorage::getValue(const QString &key) const
{
    if (JsonFileStore *file = settingsFile())
        return file->get(key);
    if (!m_preferences.contains(key))
        return QJsonValue(QJsonValue::Undefined);
    const QString text = m_preferences.value(key);
    // The id needs its JSON type back, because Broker::hasId compares JSON values and the number 7
    // does not equal the text "7".
    if (key == kLastBroker)
        return brokerIdFromText(text);
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    // Text that is neither an object nor an array counts as absent, since the other values read
    // through here are objects or lists.
    return QJsonValue(QJsonValue::Undefined);
}

// With flush the file is written before returning; without it the write is left to the store's
// automatic save. The fallback ignores flush, because PreferencesStorage saves its own file at
// each change.
void SettingsStorage::setValue(const QString &key, const QJsonValue &value, bool flush)
{
    if (JsonFileStore *file = settingsFile()) {
        file->set(key, value);
        if (flush)
            file->save();
        return;
    }
    QString text;
    if (key == kLastBroker)
        text = brokerIdToText(value);
    else if (value.isString())
        text = value.toString();
    else if (value.isObject())
        text = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    else if (value.isArray())
        text = QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    else if (value.isDouble())
        text = brokerIdText(value);
    else
        text = value.toVariant().toString();
    m_preferences.setValue(key, text);
}

void SettingsStorage::removeValue(const QString &key, bool flush)
{
    if (JsonFileStore *file = settingsFile()) {
        file->remove(key);
        if (flush && !file->save())
            qCWarning(lcSettings) << "Could not save after removing" << key;
        return;
    }
    m_preferences.remove(key);
}

// The memory copy is set first, so readToken gives the new token at once. done reports true even
// when the credential store fails, because the token still works for this run. Without an
// available store, done runs before this method returns.
void SettingsStorage::saveToken(const QString &token, Done done)
{
    m_token = token;
    if (!m_credentials.isAvailable()) {
        if (done)
            done(true, QString());
        return;
    }
    m_credentials.write(kToken, token, [done](bool ok, const QString &error) {
        if (!ok)
            qCWarning(lcSettings) << "Token kept in memory only: credential store failed:" << error;
        if (done)
            done(true, QString());
    });
}

// Answers from the memory copy alone, which keeps the call synchronous while the credential store
// can only answer later.
QString SettingsStorage::readToken() const
{
    return m_token;
}

void SettingsStorage::clearToken()
{
    m_token.clear();
    m_credentials.remove(kToken, [](bool ok, const QString &error) {
        if (!ok)
            qCWarning(lcSettings) << "Failed to delete jwt_token from store" << error;
    });
    // saveToken puts nothing in the settings file or the preferences, but a jwt_token entry found
    // in either is removed as well, so no copy outlives the sign-out.
    if (JsonFileStore *file = settingsFile()) {
        file->remove(kToken);
        if (!file->save())
            qCWarning(lcSettings) << "Failed to delete jwt_token from store";
    }
    m_preferences.remove(kToken);
}

void SettingsStorage::saveUserData(const std::optional<QJsonObject> &user)
{
    JsonFileStore *file = settingsFile();
    if (user)
        setValue(kUserData, *user, true);
    else
        removeValue(kUserData, true);
    // setValue and removeValue return no result. After their flush, a store that is still dirty
    // shows that the save failed.
    if (file && file->hasUnsavedChanges())
        qCWarning(lcSettings) << "Failed to set/delete user_data in store";
}

std::optional<QJsonObject> SettingsStorage::readUserData() const
{
    const QJsonValue v = getValue(kUserData);
    if (v.isObject())
        return v.toObject();
    return std::nullopt;
}

// Rewrites the broker's username list first and then hands the password to the credential store.
// The username thus stays listed even when done reports that the password could not be kept.
void SettingsStorage::saveCredentials(const QJsonValue &brokerId, const QString &username, const QString &password,
                                      Done done)
{
    const QString key = credsKey(brokerId);
    const QJsonValue stored = getValue(key);
    QJsonArray list = stored.isArray() ? stored.toArray() : QJsonArray();
    bool found = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject entry = list.at(i).toObject();
        if (entry.value(QStringLiteral("username")).toString() == username) {
            // The entry is replaced as a whole, which also drops a password member it may have
            // held.
            list[i] = QJsonObject{{QStringLiteral("username"), username}};
            found = true;
        } else if (entry.contains(QStringLiteral("password"))) {
            // An older file kept passwords in the clear: move them out while rewriting the list.
            const QString user = entry.value(QStringLiteral("username")).toString();
            if (m_credentials.isAvailable())
                m_credentials.write(credentialEntry(brokerId, user), entry.value(QStringLiteral("password")).toString(),
                                    {});
            entry.remove(QStringLiteral("password"));
            list[i] = entry;
        }
    }
    // A new username goes to the end; a known one keeps its place, so repeated saves add no
    // duplicates.
    if (!found)
        list.append(QJsonObject{{QStringLiteral("username"), username}});
    setValue(key, list, true);

    if (!m_credentials.isAvailable()) {
        if (done)
            done(false, QStringLiteral("No credential store: the password is not remembered"));
        return;
    }
    m_credentials.write(credentialEntry(brokerId, username), password, done);
}

void SettingsStorage::forgetCredentials(const QJsonValue &brokerId, const QString &username, Done done)
{
    const QString key = credsKey(brokerId);
    const QJsonValue stored = getValue(key);
    if (stored.isArray()) {
        QJsonArray list = stored.toArray();
        bool removed = false;
        // Walking backwards keeps the indexes still to be visited valid after removeAt. Removing a
        // from a, b, a takes index 2, then 0, and leaves b.
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            if (list.at(i).toObject().value(QStringLiteral("username")).toString() == username) {
                list.removeAt(i);
                removed = true;
            }
        }
        if (removed)
            setValue(key, list, true);
    }
    // With no store to ask, forgetting the username is all there is to do, so this counts as
    // success. The call is queued so that done runs after this method has returned.
    if (!m_credentials.isAvailable()) {
        if (done)
            QMetaObject::invokeMethod(
                this, [done] { done(true, QString()); }, Qt::QueuedConnection);
        return;
    }
    m_credentials.remove(credentialEntry(brokerId, username), [done](bool ok, const QString &error) {
        if (done)
            done(ok, error);
    });
}

// Builds the logins in list order with empty passwords, starts one credential read for each that
// needs it, and calls done once after the last answer. A login whose secret is missing or
// unreadable is still delivered, with an empty password.
void SettingsStorage::readCredentials(const QJsonValue &brokerId, std::function<void(QList<RememberedLogin>)> done)
{
    const QString key = credsKey(brokerId);
    const QJsonValue stored = getValue(key);
    if (!stored.isArray()) {
        QMetaObject::invokeMethod(
            this, [done] { done({}); }, Qt::QueuedConnection);
        return;
    }
    QJsonArray list = stored.toArray();
    struct State
    {
        QList<RememberedLogin> logins;
        int pending = 0;
        // Set after the last read has been started. Without it, a first read answering at once
        // would bring pending from 1 to 0 and finish the call before the second had begun.
        bool issued = false;
    };
    auto state = std::make_shared<State>();
    bool migrated = false;
    QList<int> toRead;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject entry = list.at(i).toObject();
        const QString user = entry.value(QStringLiteral("username")).toString();
        // Without a username no credential entry can be named, so the item is left out of the
        // result.
        if (user.isEmpty())
            continue;
        RememberedLogin login{user, QString()};
        if (entry.contains(QStringLiteral("password"))) {
            login.password = entry.value(QStringLiteral("password")).toString();
            if (m_credentials.isAvailable())
                m_credentials.write(credentialEntry(brokerId, user), login.password, {});
            entry.remove(QStringLiteral("password"));
            list[i] = entry;
            migrated = true;
        } else {
            // This is the position in logins, not in list, as skipped items make the two differ:
            // if item 0 has no username, item 1 becomes login 0.
            toRead.append(int(state->logins.size()));
        }
        state->logins.append(login);
    }
    if (migrated)
        setValue(key, list, true);

    // The read callbacks are held by the credential store and may run after this object is gone;
    // the guarded pointer then keeps done from being called.
    QPointer<SettingsStorage> self(this);
    auto finishIfDone = [state, done, self] {
        if (state->issued && state->pending == 0 && self)
            done(state->logins);
    };
    // The logins are then delivered with just the passwords found in the list itself.
    if (!m_credentials.isAvailable())
        toRead.clear();
    for (int index : std::as_const(toRead)) {
        ++state->pending;
        // Answers may come in any order: each fills its own index, and logins no longer grows at
        // this point.
        m_credentials.read(credentialEntry(brokerId, state->logins.at(index).username),
                           [state, index, finishIfDone](std::optional<QString> secret, const QString &) {
                               if (secret)
                                   state->logins[index].password = *secret;
                               --state->pending;
                               finishIfDone();
                           });
    }
    state->issued = true;
    // Covers the case of nothing to read, and of reads that all answered before issued was set.
    // Otherwise the last answer calls finishIfDone.
    if (state->pending == 0)
        QMetaObject::invokeMethod(this, finishIfDone, Qt::QueuedConnection);
}

// A null or undefined id removes the key instead of storing it. Neither path forces a write, so
// the file store's automatic save picks the change up.
void SettingsStorage::saveLastBrokerId(const QJsonValue &id)
{
    if (id.isNull() || id.isUndefined())
        removeValue(kLastBroker, false);
    else
        setValue(kLastBroker, id, false);
}

QJsonValue SettingsStorage::readLastBrokerId() const
{
    const QJsonValue v = getValue(kLastBroker);
    // A stored null is reported like an absent key. Undefined matches no broker's id, so
    // BrokerStore then falls back to the first one listed.
    if (v.isNull())
        return QJsonValue(QJsonValue::Undefined);
    return v;
}

void SettingsStorage::saveLastClient(const std::optional<LastClient> &client)
{
    if (client)
        setValue(kLastClient, QJsonObject{{QStringLiteral("id"), client->id}, {QStringLiteral("name"), client->name}},
                 true);
    else
        removeValue(kLastClient, true);
}

std::optional<LastClient> SettingsStorage::readLastClient() const
{
    const QJsonValue v = getValue(kLastClient);
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    // A numeric id is accepted and turned into text. Without a usable id the whole record counts
    // as absent, whereas a missing name just reads as empty.
    const QString id = idText(o.value(QStringLiteral("id")));
    if (id.isEmpty())
        return std::nullopt;
    return LastClient{id, o.value(QStringLiteral("name")).toString()};
}

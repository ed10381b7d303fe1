#pragma once

// Shared pieces of the server-access tests: a settings store on a temporary folder with an in-memory credential
// store, a sound sink that records, and signed-token look-alikes.

#include "core/filestoreprovider.h"
#include "core/memorycredentialstore.h"
#include "core/preferencesstorage.h"
#include "core/settingsstorage.h"
#include "core/soundsink.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

/// A settings store over a temporary data folder; `reopen()` simulates the next run on the same folder.
struct TestSettings
{
    QTemporaryDir dir;
    std::unique_ptr<FileStoreProvider> files;
    std::unique_ptr<PreferencesStorage> preferences;
    std::unique_ptr<MemoryCredentialStore> credentials;
    std::unique_ptr<SettingsStorage> store;

    TestSettings() { reopen(); }

    void reopen()
    {
        // The credential store outlives a run, like the operating system's: it is kept.
        store.reset();
        preferences.reset();
        files.reset();
        files = std::make_unique<FileStoreProvider>(dir.path(), 0);
        preferences = std::make_unique<PreferencesStorage>(nullptr);
        if (!credentials)
            credentials = std::make_unique<MemoryCredentialStore>();
        store = std::make_unique<SettingsStorage>(*files, *preferences, *credentials);
    }

    SettingsStorage &operator*() { return *store; }
    SettingsStorage *operator->() { return store.get(); }
};

/// Records the sounds asked for.
class RecordingSounds : public SoundSink
{
public:
    QStringList played;
    void play(const QString &key) override { played.append(key); }
    void playActivity(const QString &type) override { played.append(QStringLiteral("activity:") + type); }
};

/// A token with the given claims (header and signature are not checked by the terminal).
inline QString makeToken(const QJsonObject &claims)
{
    const QByteArray payload = QJsonDocument(claims)
                                   .toJson(QJsonDocument::Compact)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(payload) + QStringLiteral(".c2ln");
}

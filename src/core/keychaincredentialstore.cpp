/*
 * Runs each credential operation as one QtKeychain job and passes its outcome to the caller's
 * callback. Failures go through noteError, which decides whether the store as a whole still counts
 * as available. The jobs delete themselves after finishing, QtKeychain's default, so their results
 * are read inside the finished handler.
 */
#include "core/keychaincredentialstore.h"

#include <QLoggingCategory>
#include <QPointer>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcCredentials, "Credentials")

KeychainCredentialStore::KeychainCredentialStore(const QString &service, QObject *parent)
    : CredentialStore(parent)
    , m_service(service)
{
}

// A missing entry or a refused access concerns one request only and leaves the store available.
// Any other error code switches isAvailable to false for the rest of this object's life, and the
// warning is logged only at that first switch.
void KeychainCredentialStore::noteError(int code, const QString &text)
{
    switch (code) {
    case QKeychain::EntryNotFound:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return;
    default:
        if (m_available)
            qCWarning(lcCredentials) << "Credential store not available:" << text;
        m_available = false;
    }
}

void KeychainCredentialStore::write(const QString &entry, const QString &secret, Done done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service, this);
    // With the fallback off, a machine without a usable backend gives an error instead of an
    // unencrypted copy.
    job->setInsecureFallback(false);
    job->setKey(entry);
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, this, [this, job, done] {
        const bool ok = job->error() == QKeychain::NoError;
        if (!ok)
            noteError(job->error(), job->errorString());
        if (done)
            done(ok, ok ? QString() : job->errorString());
    });
    job->start();
}

void KeychainCredentialStore::read(const QString &entry, ReadDone done)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setInsecureFallback(false);
    job->setKey(entry);
    connect(job, &QKeychain::Job::finished, this, [this, job, done] {
        if (job->error() == QKeychain::NoError) {
            if (done)
                done(job->textData(), QString());
            return;
        }
        noteError(job->error(), job->errorString());
        // The empty error tells a caller that the entry does not exist, as opposed to a read that
        // failed.
        if (done)
            done(std::nullopt, job->error() == QKeychain::EntryNotFound ? QString() : job->errorString());
    });
    job->start();
}

void KeychainCredentialStore::remove(const QString &entry, Done done)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service, this);
    job->setInsecureFallback(false);
    job->setKey(entry);
    connect(job, &QKeychain::Job::finished, this, [this, job, done] {
        // Deleting an absent entry leaves the wanted state, so it counts as success.
        const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
        if (!ok)
            noteError(job->error(), job->errorString());
        if (done)
            done(ok, ok ? QString() : job->errorString());
    });
    job->start();
}

/*
 * Keeps secrets in a hash while imitating a store that answers later. Each operation acts on the
 * hash at once, and only its callback waits for the event loop.
 */
#include "core/memorycredentialstore.h"

#include <QTimer>

MemoryCredentialStore::MemoryCredentialStore(bool available, QObject *parent)
    : CredentialStore(parent)
    , m_available(available)
{
}

void MemoryCredentialStore::write(const QString &entry, const QString &secret, Done done)
{
    if (m_available)
        m_entries.insert(entry, secret);
    // The outcome is captured now, and passing this as context drops the callback if the store is
    // destroyed first.
    QTimer::singleShot(0, this, [ok = m_available, done] {
        if (done)
            done(ok, ok ? QString() : QStringLiteral("No credential store available"));
    });
}

void MemoryCredentialStore::read(const QString &entry, ReadDone done)
{
    // The value is copied at the call, so a write made before the callback runs does not change
    // the answer.
    std::optional<QString> value;
    if (m_available && m_entries.contains(entry))
        value = m_entries.value(entry);
    QTimer::singleShot(0, this, [value, done] {
        if (done)
            done(value, QString());
    });
}

void MemoryCredentialStore::remove(const QString &entry, Done done)
{
    m_entries.remove(entry);
    QTimer::singleShot(0, this, [ok = m_available, done] {
        if (done)
            done(ok, ok ? QString() : QStringLiteral("No credential store available"));
    });
}

#pragma once

#include "core/credentialstore.h"

#include <QHash>

/// Credential store held in memory: for tests, and for a run without an operating-system store.
/// Answers are delivered asynchronously, like the real store's.
class MemoryCredentialStore : public CredentialStore
{
    Q_OBJECT
public:
    explicit MemoryCredentialStore(bool available = true, QObject *parent = nullptr);

    bool isAvailable() const override { return m_available; }
    void write(const QString &entry, const QString &secret, Done done) override;
    void read(const QString &entry, ReadDone done) override;
    void remove(const QString &entry, Done done) override;

    QHash<QString, QString> entries() const { return m_entries; }

private:
    bool m_available;
    QHash<QString, QString> m_entries;
};

#pragma once

#include "core/credentialstore.h"

/// Credential store of the operating system (Credential Manager, Secret Service) through QtKeychain.
/// Never falls back to QtKeychain's unencrypted storage.
class KeychainCredentialStore : public CredentialStore
{
    Q_OBJECT
public:
    explicit KeychainCredentialStore(const QString &service, QObject *parent = nullptr);

    bool isAvailable() const override { return m_available; }
    void write(const QString &entry, const QString &secret, Done done) override;
    void read(const QString &entry, ReadDone done) override;
    void remove(const QString &entry, Done done) override;

private:
    void noteError(int code, const QString &text);

    QString m_service;
    bool m_available = true;
};

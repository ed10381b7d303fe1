#pragma once

#include <QByteArray>
#include <QString>

/// Salted PBKDF2-SHA256 password digests, so no plain password stays in memory after loading the seed.
class PasswordHash
{
public:
    static QByteArray make(const QString &password);
    static bool matches(const QByteArray &stored, const QString &password);
};

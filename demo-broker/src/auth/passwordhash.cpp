/*
 * Stores a password as hex salt, '$' and hex PBKDF2 key, and checks one by deriving again with the
 * stored salt. Iteration count and key length are not part of the stored text, so changing either
 * constant stops existing digests from matching.
 */
#include "auth/passwordhash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {
constexpr int kIterations = 2000;
constexpr int kKeyLength = 32;

QByteArray derive(const QString &password, const QByteArray &salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, kIterations,
                                              kKeyLength);
}
} // namespace

QByteArray PasswordHash::make(const QString &password)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray salt(reinterpret_cast<const char *>(words), sizeof words);
    // 16 salt bytes and 32 key bytes give 32 + 1 + 64 = 97 characters.
    return salt.toHex() + '$' + derive(password, salt).toHex();
}

bool PasswordHash::matches(const QByteArray &stored, const QString &password)
{
    const qsizetype dollar = stored.indexOf('$');
    // Refuses a missing '$' or an empty salt before the costly derivation.
    if (dollar <= 0)
        return false;
    const QByteArray expected = QByteArray::fromHex(stored.mid(dollar + 1));
    const QByteArray actual = derive(password, QByteArray::fromHex(stored.left(dollar)));
    if (expected.size() != actual.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < actual.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ actual[i]);
    return difference == 0;
}

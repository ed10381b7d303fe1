#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

/// HS256 JSON Web Tokens: signing and checking (signature, algorithm, expiry).
class Jwt
{
public:
    static QString sign(const QJsonObject &claims, const QByteArray &secret);
    /// The claims of a well-formed HS256 token with a valid signature that has not expired at `nowSecs`.
    static std::optional<QJsonObject> verify(const QString &token, const QByteArray &secret, qint64 nowSecs);

    static QByteArray base64Url(const QByteArray &data);
};

/*
 * Builds and checks tokens of the form header.claims.signature, each part in unpadded base64url.
 * Signing takes an HMAC-SHA256 over the encoded text of the first two parts; verification
 * recomputes it over the received text, not over re-serialised JSON, so key order and spacing
 * cannot break a match. Nothing is kept between calls: the caller passes the secret, and for
 * checking the current time.
 */
#include "auth/jwt.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace {
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray hmac(const QByteArray &data, const QByteArray &secret)
{
    return QMessageAuthenticationCode::hash(data, secret, QCryptographicHash::Sha256);
}

// Visits all bytes instead of stopping at the first difference, so the time taken does not reveal
// how many leading bytes matched; only a length mismatch returns early.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::optional<QJsonObject> decodeObject(const QByteArray &part)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}
} // namespace

QByteArray Jwt::base64Url(const QByteArray &data)
{
    return data.toBase64(kBase64Url);
}

QString Jwt::sign(const QJsonObject &claims, const QByteArray &secret)
{
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("HS256")},
                             {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const QByteArray signingInput = base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' +
        base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(signingInput + '.' + base64Url(hmac(signingInput, secret)));
}

std::optional<QJsonObject> Jwt::verify(const QString &token, const QByteArray &secret, qint64 nowSecs)
{
    // Bounds the work spent on oversized input before it is copied and split.
    if (token.size() > 8192)
        return std::nullopt;
    const QByteArray bytes = token.toLatin1();
    const QList<QByteArray> parts = bytes.split('.');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty())
        return std::nullopt;
    const std::optional<QJsonObject> header = decodeObject(parts[0]);
    // Pins the algorithm, so the token cannot choose how it is checked.
    if (!header || header->value(QStringLiteral("alg")).toString() != QLatin1String("HS256"))
        return std::nullopt;
    const QByteArray expected = base64Url(hmac(parts[0] + '.' + parts[1], secret));
    if (!sameBytes(expected, parts[2]))
        return std::nullopt;
    // Claims are decoded only once the signature has matched.
    std::optional<QJsonObject> claims = decodeObject(parts[1]);
    if (!claims)
        return std::nullopt;
    const QJsonValue exp = claims->value(QStringLiteral("exp"));
    // A missing or textual "exp" is refused. The limit is exclusive: exp 1000 passes at 999 and
    // fails at 1000.
    if (!exp.isDouble() || qint64(exp.toDouble()) <= nowSecs)
        return std::nullopt;
    return claims;
}

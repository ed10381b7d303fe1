/*
 * Turns the middle part of a dotted token into a JSON object through a chain of strict steps: cut
 * out, check the alphabet, repair the padding, decode base64, decode UTF-8, parse. The first step
 * that fails ends the chain, so a caller never sees partial claims.
 */
#include "net/auth/token.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

std::optional<QJsonObject> Token::decodeClaims(QStringView token)
{
    const qsizetype firstDot = token.indexOf(u'.');
    if (firstDot < 0)
        return std::nullopt;
    QStringView payload = token.mid(firstDot + 1);
    const qsizetype nextDot = payload.indexOf(u'.');
    if (nextDot >= 0)
        payload = payload.left(nextDot);

    QByteArray base64;
    base64.reserve(payload.size() + 3);
    for (const QChar c : payload) {
        const char16_t u = c.unicode();
        const bool valid = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
            u == '/' || u == '-' || u == '_' || u == '=';
        if (!valid)
            return std::nullopt;
        base64 += u == '-' ? '+' : u == '_' ? '/' : char(u);
    }
    while (base64.endsWith('='))
        base64.chop(1);
    // Four characters carry three bytes. One left over holds just 6 bits, less than a byte, so no
    // padding can complete it; 6 characters, by contrast, become 8 with two "=".
    if (base64.size() % 4 == 1)
        return std::nullopt;
    while (base64.size() % 4 != 0)
        base64 += '=';

    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;

    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(decoded.decoded);
    if (utf8.hasError())
        return std::nullopt;

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

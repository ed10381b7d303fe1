#pragma once

#include <QJsonObject>
#include <QStringView>

#include <optional>

/// Reading the claims of a signed session token (the signature is the server's business, not checked here).
namespace Token {

/// The claims of `token`: its second dot-separated part, base64url (padding optional), UTF-8 JSON object.
/// Any failure gives nullopt.
std::optional<QJsonObject> decodeClaims(QStringView token);

} // namespace Token

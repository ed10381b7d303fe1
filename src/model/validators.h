#pragma once

#include <QJsonValue>
#include <QString>

/// The rules every form applies to typed text before it is sent.
namespace Validators {
/// Something, "@", something, ".", something, with no spaces.
bool looksLikeEmail(const QString &text);
/// Trimmed text, or null when nothing is left.
QJsonValue trimmedOrNull(const QString &text);
} // namespace Validators

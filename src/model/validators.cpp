/*
 * Checks the shape of an email address and turns blank input into a JSON null.
 */
#include "model/validators.h"

#include <QRegularExpression>

namespace Validators {

bool looksLikeEmail(const QString &text)
{
    // Static, so the pattern is built once, on first use.
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    return pattern.match(text).hasMatch();
}

QJsonValue trimmedOrNull(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

} // namespace Validators

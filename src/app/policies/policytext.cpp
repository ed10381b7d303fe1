/*
 * Turns a policy's stored figures, which arrive as text, and its client count into the short
 * strings that the policy views show. The functions share no state and do not depend on one
 * another.
 */
#include "app/policies/policytext.h"

#include "app/policies/policyrecord.h"
#include "model/format.h"

#include <cmath>

namespace PolicyText {

QString holdTimeTag(const QString &secondsText)
{
    // Text that cannot be read as an integer falls back to 0 and so shows as "OFF", just as a
    // negative value does.
    const qint64 seconds = PolicyRecord::readInteger(secondsText).value_or(0);
    if (seconds <= 0)
        return QStringLiteral("OFF");
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    // 90 gives "1m 30s" and 120 gives "2m". Minutes do not roll over into hours: 3600 gives "60m".
    const qint64 rest = seconds % 60;
    const QString minutes = QStringLiteral("%1m").arg(seconds / 60);
    return rest == 0 ? minutes : QStringLiteral("%1 %2s").arg(minutes).arg(rest);
}

QString perCroreEstimate(const QString &rateText)
{
    const double rate = PolicyRecord::readDecimal(rateText).value_or(0);
    return Format::rupee() + Format::inr(std::round(rate * 100000.0), 0);
}

QString brokerage(const QString &type, const QString &valueText)
{
    const QString value = valueText.isEmpty() ? QStringLiteral("0") : valueText;
    // Any type other than exactly "PERCENT" is shown as a rupee amount.
    return type == QLatin1String("PERCENT") ? value + QLatin1Char('%') : Format::rupee() + value;
}

QString crypto(std::optional<double> margin)
{
    if (!margin)
        return Format::missing();
    return QStringLiteral("₿ %1×").arg(PolicyRecord::numberText(*margin));
}

QString assignedLine(int count)
{
    if (count <= 0)
        return QStringLiteral("No clients assigned yet");
    return count == 1 ? QStringLiteral("1 client trading under this policy")
                      : QStringLiteral("%1 clients trading under this policy").arg(count);
}

QString deleteQuestion(const QString &name)
{
    return QStringLiteral("Delete \"%1\"? All linked clients will be unassigned. This cannot be undone.").arg(name);
}

} // namespace PolicyText

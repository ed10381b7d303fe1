#pragma once

#include <QString>

#include <optional>

/// How the policy views show a policy's figures.
namespace PolicyText {

/// "OFF" for 0 or empty; whole minutes with "m" and the remaining seconds ("1m 30s", "2m"); below a minute "45s".
QString holdTimeTag(const QString &secondsText);
/// "₹" and rate x 100,000 in Indian grouping without decimals: what a PERCENT rate costs per ₹1 Cr of turnover.
QString perCroreEstimate(const QString &rateText);
/// "₹{value}" for FLAT, "{value}%" for PERCENT.
QString brokerage(const QString &type, const QString &valueText);
/// "₿ {value}×", or "—" without a CRYPTO margin.
QString crypto(std::optional<double> margin);
/// "{n} client trading under this policy", "{n} clients …", or "No clients assigned yet".
QString assignedLine(int count);
/// "Delete "{name}"? All linked clients will be unassigned. This cannot be undone."
QString deleteQuestion(const QString &name);

} // namespace PolicyText

#pragma once

#include <QDate>
#include <QString>

/// Expiry days of the Indian derivative contracts and the date codes in their trading symbols, so the script
/// table can be seeded relative to the day the broker starts.
namespace ContractCalendar {

/// Whether the exchanges trade on `day`: weekdays except the fixed national holidays.
bool isTradingDay(QDate day);

/// The expiry of the contract of `rule` for the month of `month`, or, for "NFO-WEEKLY", invalid (weeklies are
/// counted by series only). Rules: "NFO-MONTHLY" (last Tuesday), "MCX-MONTHLY" (the 19th), "CDS-MONTHLY" (two
/// trading days before the month's last trading day); each moved back to a trading day.
QDate monthlyExpiry(const QString &rule, QDate month);

/// The expiry of the `series`-th contract of `rule` that is still trading on `today` (0: the nearest). Weekly
/// contracts ("NFO-WEEKLY") expire every Tuesday except the monthly one. Invalid for an unknown rule.
QDate expiry(const QString &rule, int series, QDate today);

/// `pattern` with "{MONTH}" replaced by the expiry's year and month ("26DEC") and "{DAY}" by its date ("261222").
QString symbol(const QString &pattern, QDate expiry);

} // namespace ContractCalendar

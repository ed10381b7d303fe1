#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <limits>
#include <optional>

/// How every view shows numbers, money and dates: one place, plain digit work, no locale objects per call.
///
/// Missing values: pass `Format::kMissing` (NaN) or std::nullopt; they show as "—". Infinities count as missing.
/// Rounding is half away from zero on the decimal digits of the shortest text of the double, so what the user
/// reads as 2.675 shows as 2.68 and 1.005 as 1.01. A value that rounds to zero never shows a minus sign.
/// Negative amounts show the minus before the rupee sign: "-₹1,234.50".
namespace Format {

inline constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

/// "—", the text of a missing value.
QString missing();
/// "₹".
QString rupee();

// ---- Numbers ----

/// Indian digit grouping (en-IN) with exactly `decimals` decimals: 1,23,456.75.
QString inr(double v, int decimals = 2);
/// Indian grouping, rounded to `maxDecimals`, trailing zeros dropped down to `minDecimals`.
QString inr(double v, int minDecimals, int maxDecimals);
/// Indian grouping with the decimals the value carries (shortest exact text): 1,250.5, 0.0375.
QString inrExact(double v);
/// Thousands grouping (en-US) with exactly `decimals` decimals: 123,456.75.
QString enUs(double v, int decimals = 2);
/// No grouping: 123456.75.
QString fixed(double v, int decimals = 2);

/// "₹" and the amount with Indian grouping: ₹1,23,456.75, -₹12.00.
QString money(double v, int decimals = 2);
/// Profit or loss: "+" for zero and gains, "-" for losses, then "₹" and the absolute amount: +₹0.00, -₹12.50.
QString signedMoney(double v, int decimals = 2);
/// As signedMoney() without the rupee sign: +1,250.00, -0.75.
QString signedInr(double v, int decimals = 2);
/// A price cell of the quote board: missing or exactly 0 shows "—", any other value two decimals with Indian grouping.
QString quote(double v);
/// Short rupee amount: ₹1.25M from 1,000,000 up, ₹12.3K from 1,000 up (the scaled figure ungrouped: ₹1000.0K,
/// ₹1500.00M), else ₹999 (no decimals; -₹500 below zero).
QString compactMoney(double v);

/// The sign of the value as it shows with `decimals` decimals: -1, 0 or 1 (0 also for a missing value). Views use it
/// to colour a cell so that the colour never disagrees with the text ("-0.001" is shown and coloured as zero).
int shownSign(double v, int decimals = 2);

/// An amount in words with Indian numbering (thousand, lakh, crore), rounded to paise as money() rounds it:
/// 5000000 → "Fifty Lakh Rupees", 101.5 → "One Hundred One Rupees and Fifty Paise", -1 → "Minus One Rupee".
/// A missing value gives "—".
QString rupeesInWords(double v);

inline QString inr(std::optional<double> v, int decimals = 2)
{
    return inr(v.value_or(kMissing), decimals);
}
inline QString enUs(std::optional<double> v, int decimals = 2)
{
    return enUs(v.value_or(kMissing), decimals);
}
inline QString money(std::optional<double> v, int decimals = 2)
{
    return money(v.value_or(kMissing), decimals);
}
inline QString signedMoney(std::optional<double> v, int decimals = 2)
{
    return signedMoney(v.value_or(kMissing), decimals);
}
inline QString quote(std::optional<double> v)
{
    return quote(v.value_or(kMissing));
}

// ---- Dates and times (local time; an invalid QDateTime shows "—") ----
// The QString overloads take a date-time text from the server: empty shows "—", text that cannot be read as a
// date-time is shown as received.

/// 01-Dec-2025
QString dayMonYear(const QDateTime &dt);
QString dayMonYear(QDate d);
QString dayMonYear(const QString &serverText);
/// 01-Dec-2025, 02:05 pm
QString dayMonYearTime12(const QDateTime &dt);
QString dayMonYearTime12(const QString &serverText);
/// 01-Dec-2025, 14:05
QString dayMonYearTime24(const QDateTime &dt);
QString dayMonYearTime24(const QString &serverText);
/// 14 Dec, 03:35 pm
QString dayMonTime12(const QDateTime &dt);
QString dayMonTime12(const QString &serverText);
/// 05-01-2026 02:30:15 pm
QString numericDateTime12(const QDateTime &dt);
QString numericDateTime12(const QString &serverText);
/// 2026-01-05 14:30:15
QString isoDateTime24(const QDateTime &dt);
QString isoDateTime24(const QString &serverText);
/// 14:30:15
QString time24(const QDateTime &dt);
QString time24(const QString &serverText);
/// 5/1/2026, 2:30:15 pm (the en-IN default date-and-time text, used in "Generated:" lines)
QString enInDateTime(const QDateTime &dt);
/// The short date and the short date-time of the user's system locale.
QString systemDate(const QDateTime &dt);
QString systemDateTime(const QDateTime &dt);

/// A server date-time text shown as received with its first "T" replaced by a blank, cut to `maxLength`
/// characters when given (2025-12-01T10:15:00.123 → "2025-12-01 10:15:00" with 19). Empty text shows "—".
QString serverDateTime(QStringView text, int maxLength = -1);

// ---- Texts sent to the server ----

/// 2026-01-05
QString isoDate(QDate d);
/// Period start and end: "{date}T00:00:00" and "{date}T23:59:59".
QString periodStart(QDate from);
QString periodEnd(QDate to);
/// The moment in UTC to the second, without zone or fraction: 2026-01-05T09:00:15.
QString utcSeconds(const QDateTime &dt);
/// The moment in UTC with milliseconds and a trailing "Z": 2026-01-05T09:00:15.250Z.
QString utcMillisZ(const QDateTime &dt);
/// Local date-time with milliseconds and no zone: 2026-01-05T14:30:15.250.
QString localMillis(const QDateTime &dt);

} // namespace Format

#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

/// Tolerant readers for the backend's JSON: numbers that arrive as text, ids as numbers or text, absent or null
/// members that fall back to defaults, and date-times as text, as a list of numbers or as epoch numbers.
namespace JsonReader {

/// A number, or numeric text ("12.5", " -3 ", "1e3"); anything else (absent, null, empty or non-numeric text,
/// objects, lists) gives nullopt. Booleans are not numbers.
std::optional<double> optDouble(const QJsonValue &v);

/// optDouble() with a fallback for everything that is not a number.
double toDouble(const QJsonValue &v, double fallback = 0.0);

/// An integral id or token: a number (fractions are truncated) or numeric text. nullopt when absent or unreadable.
std::optional<qint64> optId(const QJsonValue &v);

/// optId() with a fallback.
qint64 toId(const QJsonValue &v, qint64 fallback = 0);

/// An id as text: text trimmed as given, whole numbers without a fraction ("42", never "42.0"). Empty when absent.
QString toIdText(const QJsonValue &v);

/// Text; numbers are turned into text, booleans into "true"/"false". Absent or null gives `fallback`.
QString toString(const QJsonValue &v, const QString &fallback = QString());

/// A boolean, also from "true"/"false" text (any case) and from numbers (non-zero is true).
/// Absent, null or anything unreadable gives `fallback`.
bool toBool(const QJsonValue &v, bool fallback);

/// The first member of `o` among `keys` that is present and not null; an undefined value when none is.
QJsonValue first(const QJsonObject &o, std::initializer_list<QLatin1StringView> keys);

/// A date-time read as local time unless the text carries a zone ("Z" or "+05:30"), then converted to local time.
/// Accepts "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS[.fraction]]" (a blank may stand for the "T"), a list of three to
/// seven numbers [year, month, day, hour, minute, second, nanoseconds] and epoch numbers (milliseconds, or seconds
/// when below 10^11). Anything else gives an invalid QDateTime.
QDateTime toDateTime(const QJsonValue &v);

/// A date-time member kept as text: text as received; a list of numbers or an epoch number becomes the local
/// "YYYY-MM-DDTHH:MM:SS" text; absent, null or unreadable gives empty text.
QString toDateTimeText(const QJsonValue &v);

/// The text part of toDateTime().
QDateTime parseDateTime(QStringView text);

/// The list inside `v`, or an empty list.
QJsonArray toArray(const QJsonValue &v);

/// A list, or the values of an object in key order (answers that send a map keyed by id or token).
QJsonArray listOrValues(const QJsonValue &v);

} // namespace JsonReader

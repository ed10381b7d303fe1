#include "model/jsonreader.h"

#include <QLocale>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <limits>

namespace JsonReader {

namespace {

// The whole trimmed text must be one finite number: "1e3" passes, "12abc" and "1,250" give
// nullopt. The user's locale plays no part.
std::optional<double> parseNumber(QStringView text)
{
    text = text.trimmed();
    // The length limit keeps the copy below within the 72 characters of buf.
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    char buf[72];
    qsizetype n = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 0x7f)
            return std::nullopt;
        buf[n++] = char(u);
    }
    const char *begin = buf;
    // std::from_chars accepts a leading minus but not a plus.
    if (*begin == '+')
        ++begin;
    double out = 0;
    const auto [ptr, ec] = std::from_chars(begin, buf + n, out);
    // from_chars stops at the first character it cannot use, so ptr must have reached the end; it
    // also reads "inf" and "nan", which the last test refuses.
    if (ec != std::errc() || ptr != buf + n || !std::isfinite(out))
        return std::nullopt;
    return out;
}

// Reads `count` decimal digits at `pos`; -1 when they are not all digits.
int digitsAt(QStringView s, qsizetype pos, int count)
{
    // A range past the end gives -1 too, so parseDateTime() can ask for digits before it has
    // checked the length.
    if (pos + count > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = s[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

QDateTime localDateTime(int y, int mo, int d, int h, int mi, int s, int ms)
{
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

} // namespace

std::optional<double> optDouble(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Double:
        return v.toDouble();
    case QJsonValue::String:
        return parseNumber(v.toString());
    default:
        return std::nullopt;
    }
}

double toDouble(const QJsonValue &v, double fallback)
{
    return optDouble(v).value_or(fallback);
}

std::optional<qint64> optId(const QJsonValue &v)
{
    const std::optional<double> d = optDouble(v);
    // qint64 ends near 9.22e18, and casting a double beyond it is undefined.
    if (!d || std::fabs(*d) >= 9.0e18)
        return std::nullopt;
    return qint64(*d);
}

qint64 toId(const QJsonValue &v, qint64 fallback)
{
    return optId(v).value_or(fallback);
}

QString toIdText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString().trimmed();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole values go through qint64 so that large ids get no exponent; 42.5 takes the
        // shortest text that reads back the same.
        if (d == std::trunc(d) && std::fabs(d) < 9.0e18)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return QString();
    }
}

QString toString(const QJsonValue &v, const QString &fallback)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return toIdText(v);
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return fallback;
    }
}

bool toBool(const QJsonValue &v, bool fallback)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return v.toDouble() != 0.0;
    case QJsonValue::String: {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0)
            return false;
        // Numeric text follows the rule for numbers: "0" is false, "1" is true, while "yes" gives
        // the fallback.
        if (const auto d = parseNumber(s))
            return *d != 0.0;
        return fallback;
    }
    default:
        return fallback;
    }
}

QJsonValue first(const QJsonObject &o, std::initializer_list<QLatin1StringView> keys)
{
    for (QLatin1StringView k : keys) {
        const QJsonValue v = o.value(k);
        // Only absent and null members are skipped: an empty text or a 0 under an earlier key
        // still wins over a later key.
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QDateTime parseDateTime(QStringView s)
{
    s = s.trimmed();
    // YYYY-MM-DD
    const int y = digitsAt(s, 0, 4);
    if (y < 0 || s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return {};
    const int mo = digitsAt(s, 5, 2);
    const int d = digitsAt(s, 8, 2);
    if (mo < 0 || d < 0)
        return {};
    if (s.size() == 10)
        return localDateTime(y, mo, d, 0, 0, 0, 0);
    if (s[10] != u'T' && s[10] != u't' && s[10] != u' ')
        return {};
    // HH:MM[:SS[.fff...]]
    const int h = digitsAt(s, 11, 2);
    const int mi = digitsAt(s, 14, 2);
    if (h < 0 || mi < 0 || s.size() < 16 || s[13] != u':')
        return {};
    int sec = 0, ms = 0;
    qsizetype pos = 16;
    if (pos < s.size() && s[pos] == u':') {
        sec = digitsAt(s, pos + 1, 2);
        if (sec < 0)
            return {};
        pos += 3;
        if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
            ++pos;
            // Digits weigh 100, 10, 1 and then 0, so ".25" gives 200 + 50 = 250 ms and ".1239" is
            // cut to 123.
            int scale = 100;
            while (pos < s.size() && s[pos].isDigit()) {
                ms += (s[pos].unicode() - u'0') * scale;
                scale /= 10;
                ++pos;
            }
        }
    }
    QDateTime local = localDateTime(y, mo, d, h, mi, sec, ms);
    if (!local.isValid())
        return {};
    if (pos == s.size())
        return local;
    // A zone: Z, +HH:MM, +HHMM or +HH.
    const QStringView zone = s.mid(pos);
    int offsetSeconds = 0;
    if (zone == u"Z" || zone == u"z") {
        offsetSeconds = 0;
    } else if (zone[0] == u'+' || zone[0] == u'-') {
        const int zh = digitsAt(zone, 1, 2);
        int zm = 0;
        if (zh < 0)
            return {};
        if (zone.size() == 6 && zone[3] == u':')
            zm = digitsAt(zone, 4, 2);
        else if (zone.size() == 5)
            zm = digitsAt(zone, 3, 2);
        else if (zone.size() != 3)
            return {};
        if (zm < 0)
            return {};
        offsetSeconds = (zh * 3600 + zm * 60) * (zone[0] == u'-' ? -1 : 1);
    } else {
        return {};
    }
    // The digits read so far are the wall clock of the stated zone, so they are attached to that
    // offset before converting: 09:00 with "Z" becomes 14:30 on a machine at +05:30.
    QDateTime zoned(local.date(), local.time(), QTimeZone(offsetSeconds));
    return zoned.toLocalTime();
}

QDateTime toDateTime(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String: {
        const QString text = v.toString();
        // Text that is no date, such as "1700000000", is read as a number below and follows the
        // same unit rule as JSON numbers.
        const QDateTime dt = parseDateTime(text);
        if (dt.isValid())
            return dt;
        // Epoch numbers sent as text.
        if (const auto n = parseNumber(text); n && *n > 0)
            return toDateTime(QJsonValue(*n));
        return {};
    }
    case QJsonValue::Double: {
        const double n = v.toDouble();
        if (!(n > 0) || n > 1.0e15)
            return {};
        // 1700000000 is below the limit, so it becomes 1700000000000 ms, the same moment as
        // 1700000000000 sent directly.
        const qint64 ms = n < 1.0e11 ? qint64(std::llround(n * 1000.0)) : qint64(std::llround(n));
        return QDateTime::fromMSecsSinceEpoch(ms);
    }
    case QJsonValue::Array: {
        const QJsonArray a = v.toArray();
        if (a.size() < 3 || a.size() > 7)
            return {};
        // With at least three entries the date parts are always overwritten; only the time parts
        // can keep their default of 0, so [2026, 1, 5, 14, 30] means 14:30:00.
        int parts[7] = {0, 1, 1, 0, 0, 0, 0};
        for (qsizetype i = 0; i < a.size(); ++i) {
            const std::optional<double> d = optDouble(a.at(i));
            // Out-of-range parts (and NaN) are refused before they are narrowed to int.
            if (!d || !(*d >= double(std::numeric_limits<int>::min()) && *d <= double(std::numeric_limits<int>::max())))
                return {};
            parts[i] = int(*d);
        }
        return localDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6] / 1000000);
    }
    default:
        return {};
    }
}

QString toDateTimeText(const QJsonValue &v)
{
    // Text is neither checked nor converted, so a zone or an unreadable date stays in it.
    if (v.isString())
        return v.toString();
    const QDateTime dt = toDateTime(v);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

QJsonArray toArray(const QJsonValue &v)
{
    return v.isArray() ? v.toArray() : QJsonArray();
}

QJsonArray listOrValues(const QJsonValue &v)
{
    if (v.isArray())
        return v.toArray();
    // The keys are dropped, so a caller that needs one must find it inside the value.
    if (v.isObject()) {
        QJsonArray out;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            out.append(it.value());
        return out;
    }
    return {};
}

} // namespace JsonReader

/*
 * Turns numbers, rupee amounts and dates into display text, and dates into the text sent to the
 * server. Number texts come from number(), which lets Decimal round and place the digits and then
 * adds sign, rupee sign and separators; shownSign() and rupeesInWords() use the Decimal directly.
 * Date texts are mainly appended field by field to an Out buffer, and fromServer() parses server
 * text for the overloads that take it. Display texts are a dash for non-finite, invalid or blank
 * input, while the server texts are empty for an invalid date.
 */
#include "model/format.h"

#include "model/jsonreader.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>

namespace Format {

namespace {

constexpr char16_t kDash = u'\u2014';
constexpr char16_t kRupee = u'\u20b9';

// Indian sets off the last three digits and then pairs, 12,34,567; Thousands sets off threes,
// 1,234,567.
enum class Grouping { None, Indian, Thousands };

// Shortest decimal digits of |v|, rounded to at most `maxDecimals` decimals (half away from zero), trailing zeros
// dropped down to `minDecimals`. maxDecimals < 0 keeps every digit of the shortest text.
struct Decimal
{
    // The largest double has 309 integer digits and the smallest needs 324 decimals, but no value
    // needs both, so there is room left for the carry digit and up to 20 padded zeros.
    char digits[720]; // integer digits, then fraction digits; no point
    int intLen = 0;
    int fracLen = 0;
    bool negative = false;
    bool zero = true;

    bool read(double v, int minDecimals, int maxDecimals)
    {
        if (!std::isfinite(v))
            return false;
        negative = std::signbit(v);
        // Shortest round-trip digits in scientific form ("2.675e+00"), then placed around the point, so that
        // large values show their shortest digits followed by zeros rather than the binary value's exact digits.
        char text[64];
        const auto res = std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific);
        if (res.ec != std::errc())
            return false;
        char mantissa[40];
        int n = 0;
        const char *p = text;
        for (; p < res.ptr && *p != 'e'; ++p) {
            if (*p != '.')
                mantissa[n++] = *p;
        }
        int exponent = 0;
        // from_chars accepts a minus but no plus, so a plus is stepped over first.
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
        const int pointAt = exponent + 1; // digits before the point

        // digits[0] is room for a carry digit.
        digits[0] = '0';
        int w = 1;
        if (pointAt <= 0) {
            // Below 1 the point lies left of the mantissa: 0.05 has mantissa 5 and pointAt -1, so
            // one zero goes between the point and the 5.
            digits[w++] = '0';
            intLen = w;
            for (int i = 0; i < -pointAt; ++i)
                digits[w++] = '0';
            for (int i = 0; i < n; ++i)
                digits[w++] = mantissa[i];
        } else if (pointAt >= n) {
            // The mantissa ends before the point: 1500 has mantissa 15 and pointAt 4, so two zeros
            // fill it up.
            for (int i = 0; i < n; ++i)
                digits[w++] = mantissa[i];
            for (int i = n; i < pointAt; ++i)
                digits[w++] = '0';
            intLen = w;
        } else {
            for (int i = 0; i < n; ++i)
                digits[w++] = mantissa[i];
            // The extra 1 counts the carry digit: 1234.5 has pointAt 4 and intLen 5.
            intLen = 1 + pointAt;
        }
        fracLen = w - intLen;

        if (maxDecimals >= 0 && fracLen > maxDecimals) {
            // Rounds on the shortest decimal digits, so 2.675 at two decimals gives 2.68, although
            // the binary value lies slightly below 2.675 and would itself round to 2.67.
            const bool up = digits[intLen + maxDecimals] >= '5';
            fracLen = maxDecimals;
            if (up) {
                int i = intLen + fracLen - 1;
                // A run of nines turns to zeros and the digit before it goes up: 9.996 at two
                // decimals is held as 09996 and becomes 1000, read as 10.00. The zero in digits[0]
                // stops the run.
                while (i >= 0 && digits[i] == '9')
                    digits[i--] = '0';
                if (i >= 0)
                    ++digits[i];
            }
        }
        // Trimming has to follow the rounding, because a carry can leave new zeros: 2.996 with 0
        // to 2 decimals becomes 3.00 and then 3.
        while (fracLen > minDecimals && digits[intLen + fracLen - 1] == '0')
            --fracLen;
        while (fracLen < minDecimals)
            digits[intLen + fracLen++] = '0';

        // Drop the carry digit (and any leading zero) unless it is the only integer digit.
        int lead = 0;
        while (lead < intLen - 1 && digits[lead] == '0')
            ++lead;
        if (lead > 0) {
            for (int i = lead; i < intLen + fracLen; ++i)
                digits[i - lead] = digits[i];
            intLen -= lead;
        }
        zero = true;
        for (int i = 0; i < intLen + fracLen; ++i) {
            if (digits[i] != '0') {
                zero = false;
                break;
            }
        }
        // Judged on the rounded digits, so -0.004 at two decimals reads 0.00 and not -0.00.
        if (zero)
            negative = false;
        return true;
    }

    // Writes the digits with grouping and point; returns the number of characters written.
    int write(char16_t *out, Grouping g) const
    {
        char16_t *p = out;
        int first = intLen; // length of the leading group
        int rest = 0;       // length of the following groups before the last three
        if (g == Grouping::Indian && intLen > 3) {
            const int head = intLen - 3;
            // The digits before the last three are paired from the right, so an odd count starts
            // with a single digit: 1234567 starts with 12 and gives 12,34,567, while 123456 starts
            // with 1 and gives 1,23,456.
            first = head % 2 == 0 ? 2 : 1;
            rest = 2;
        } else if (g == Grouping::Thousands && intLen > 3) {
            first = intLen % 3 == 0 ? 3 : intLen % 3;
            rest = 3;
        }
        int i = 0;
        for (; i < first; ++i)
            *p++ = char16_t(digits[i]);
        while (i < intLen) {
            // The last three integer digits stay together in both styles. Without grouping, the
            // leading group already took the whole integer part and this loop does not run.
            const int groupLen = (intLen - i == 3 || g == Grouping::Thousands) ? 3 : rest;
            *p++ = u',';
            for (int k = 0; k < groupLen; ++k)
                *p++ = char16_t(digits[i++]);
        }
        if (fracLen > 0) {
            *p++ = u'.';
            for (int k = 0; k < fracLen; ++k)
                *p++ = char16_t(digits[intLen + k]);
        }
        return int(p - out);
    }
};

// Keeps a caller's count within 0 to 20, so a negative one cannot reach read(), where it would
// switch rounding off.
int clampDecimals(int d)
{
    return d < 0 ? 0 : (d > 20 ? 20 : d);
}

enum class SignStyle { MinusOnly, PlusForNonNegative };

// Common end of the number formats. The sign goes before the rupee sign, as in -₹5.00, and a value
// that rounds to zero counts as non-negative, so the plus style gives it a plus.
QString number(double v, int minDecimals, int maxDecimals, Grouping g, bool rupee, SignStyle sign)
{
    Decimal d;
    if (!d.read(v, minDecimals, maxDecimals))
        return QString(QChar(kDash));
    char16_t buf[700];
    char16_t *p = buf;
    if (d.negative)
        *p++ = u'-';
    else if (sign == SignStyle::PlusForNonNegative)
        *p++ = u'+';
    if (rupee)
        *p++ = kRupee;
    p += d.write(p, g);
    return QString(reinterpret_cast<const QChar *>(buf), p - buf);
}

// ---- amounts in words ----

const char *const kUnits[20] = {"",         "One",     "Two",     "Three",     "Four",     "Five",    "Six",
                                "Seven",    "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",  "Thirteen",
                                "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const char *const kTens[10] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// 1..999 in words; 0 gives nothing.
QString wordsBelowThousand(int n)
{
    QString out;
    if (n >= 100) {
        out = QLatin1String(kUnits[n / 100]) + QLatin1String(" Hundred");
        n %= 100;
        if (n > 0)
            out += QLatin1Char(' ');
    }
    if (n >= 20) {
        out += QLatin1String(kTens[n / 10]);
        if (n % 10 > 0)
            out += QLatin1Char('-') + QLatin1String(kUnits[n % 10]);
    } else if (n > 0) {
        out += QLatin1String(kUnits[n]);
    }
    return out;
}

// Expects nothing but digits; the callers pass at most three, well within an int.
int digitsValue(std::string_view digits)
{
    int v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

// Decimal digits in words with the Indian groups: the last three digits, then thousands and lakhs of two digits
// each, and everything above a crore read again the same way before "Crore" (so 1,00,00,00,00,000 is "One Lakh
// Crore"). All zeros give nothing.
QString indianWords(std::string_view digits)
{
    QStringList parts;
    // Each call cuts seven digits off the end and reads the front part by itself, so the recursion
    // ends. 123456789 splits into 12 for the crores and 3456789, which gives 34 lakh, 56 thousand
    // and 789.
    if (digits.size() > 7) {
        const QString crores = indianWords(digits.substr(0, digits.size() - 7));
        if (!crores.isEmpty())
            parts.append(crores + QLatin1String(" Crore"));
        digits = digits.substr(digits.size() - 7);
    }
    // Reads up to len digits that end fromEnd places from the right, or 0 when the number is too
    // short: in 5000, group(3, 2) is 5 and group(5, 2) is 0.
    const auto group = [&digits](std::size_t fromEnd, std::size_t len) -> int {
        if (digits.size() <= fromEnd)
            return 0;
        const std::size_t end = digits.size() - fromEnd;
        const std::size_t start = end > len ? end - len : 0;
        return digitsValue(digits.substr(start, end - start));
    };
    const int lakhs = group(5, 2);
    const int thousands = group(3, 2);
    const int rest = group(0, 3);
    if (lakhs > 0)
        parts.append(wordsBelowThousand(lakhs) + QLatin1String(" Lakh"));
    if (thousands > 0)
        parts.append(wordsBelowThousand(thousands) + QLatin1String(" Thousand"));
    if (rest > 0)
        parts.append(wordsBelowThousand(rest));
    return parts.join(QLatin1Char(' '));
}

// ---- date pieces ----

const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Collects a date text from left to right. A format built with it must fit in 64 characters, as
// the appending methods do not check for room.
struct Out
{
    char16_t buf[64];
    int n = 0;
    void two(int v)
    {
        buf[n++] = char16_t(u'0' + (v / 10) % 10);
        buf[n++] = char16_t(u'0' + v % 10);
    }
    void plain(int v) // no padding, non-negative
    {
        char tmp[12];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        for (char *c = tmp; c < r.ptr; ++c)
            buf[n++] = char16_t(*c);
    }
    void four(int y)
    {
        // A year above 9999 is written in full, because two() keeps just the last two digits of
        // its argument and would lose the front of 12024. Smaller years are padded, 987 to 0987.
        if (y < 0 || y > 9999) {
            plain(y < 0 ? -y : y);
            return;
        }
        two(y / 100);
        two(y % 100);
    }
    void ch(char16_t c) { buf[n++] = c; }
    // two-digit fields joined by a separator: hh:mm:ss, dd-mm
    void joined(std::initializer_list<int> fields, char16_t separator)
    {
        bool first = true;
        for (int v : fields) {
            if (!first)
                ch(separator);
            two(v);
            first = false;
        }
    }
    void text(const char *s)
    {
        while (*s)
            buf[n++] = char16_t(*s++);
    }
    void month(int m) { text(kMonths[(m - 1) % 12]); }
    void hm12(const QTime &t)
    {
        // Hours 0 and 12 both read 12: 00:05 becomes 12:05 am and 12:05 becomes 12:05 pm, while
        // 13:05 becomes 01:05 pm.
        const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
        two(h);
        ch(u':');
        two(t.minute());
    }
    void ampm(const QTime &t) { text(t.hour() < 12 ? " am" : " pm"); }
    QString str() const { return QString(reinterpret_cast<const QChar *>(buf), n); }
};

// Shared path of the overloads that take server text. Blank text gives the dash, and text that
// does not parse is returned unchanged, so the reader still sees what arrived.
QString fromServer(const QString &text, QString (*fmt)(const QDateTime &))
{
    if (text.trimmed().isEmpty())
        return missing();
    const QDateTime dt = JsonReader::parseDateTime(text);
    return dt.isValid() ? fmt(dt) : text;
}

} // namespace

QString missing()
{
    return QString(QChar(kDash));
}

QString rupee()
{
    return QString(QChar(kRupee));
}

QString inr(double v, int decimals)
{
    decimals = clampDecimals(decimals);
    return number(v, decimals, decimals, Grouping::Indian, false, SignStyle::MinusOnly);
}

QString inr(double v, int minDecimals, int maxDecimals)
{
    maxDecimals = clampDecimals(maxDecimals);
    // A minimum above the maximum is lowered to it, so asking for 4 to 2 decimals gives exactly 2.
    minDecimals = std::min(clampDecimals(minDecimals), maxDecimals);
    return number(v, minDecimals, maxDecimals, Grouping::Indian, false, SignStyle::MinusOnly);
}

QString inrExact(double v)
{
    // A maximum of -1 switches rounding off in read(): 1234.5678 stays 1,234.5678.
    return number(v, 0, -1, Grouping::Indian, false, SignStyle::MinusOnly);
}

QString enUs(double v, int decimals)
{
    decimals = clampDecimals(decimals);
    return number(v, decimals, decimals, Grouping::Thousands, false, SignStyle::MinusOnly);
}

QString fixed(double v, int decimals)
{
    decimals = clampDecimals(decimals);
    return number(v, decimals, decimals, Grouping::None, false, SignStyle::MinusOnly);
}

QString money(double v, int decimals)
{
    decimals = clampDecimals(decimals);
    return number(v, decimals, decimals, Grouping::Indian, true, SignStyle::MinusOnly);
}

QString signedMoney(double v, int decimals)
{
    decimals = clampDecimals(decimals);
    return number(v, decimals, decimals, Grouping::Indian, true, SignStyle::PlusForNonNegative);
}

QString signedInr(double v, int decimals)
{
    decimals = clampDecimals(decimals);
    return number(v, decimals, decimals, Grouping::Indian, false, SignStyle::PlusForNonNegative);
}

QString quote(double v)
{
    // Tests the raw value, not the rounded one: 0 shows the dash, but 0.001 reads 0.00.
    if (v == 0.0)
        return missing();
    return inr(v, 2);
}

QString compactMoney(double v)
{
    if (!std::isfinite(v))
        return missing();
    // The scaled figure is not grouped: 999,999 reads ₹1000.0K, never ₹1,000.0K.
    if (v >= 1'000'000.0)
        return rupee() + fixed(v / 1'000'000.0, 2) + QLatin1Char('M');
    if (v >= 1'000.0)
        return rupee() + fixed(v / 1'000.0, 1) + QLatin1Char('K');
    // Negative amounts end up here whatever their size, since the limits above test v itself:
    // -2500000 reads -₹25,00,000.
    return money(v, 0);
}

int shownSign(double v, int decimals)
{
    decimals = clampDecimals(decimals);
    Decimal d;
    if (!d.read(v, decimals, decimals) || d.zero)
        return 0;
    return d.negative ? -1 : 1;
}

QString rupeesInWords(double v)
{
    Decimal d;
    // Asking for exactly two decimals guarantees the two paise digits read below, even for a whole
    // amount.
    if (!d.read(v, 2, 2))
        return missing();
    const std::string_view rupees(d.digits, std::size_t(d.intLen));
    const int paise = digitsValue(std::string_view(d.digits + d.intLen, 2));
    const QString rupeeWords = indianWords(rupees);
    if (rupeeWords.isEmpty() && paise == 0)
        return QStringLiteral("Zero Rupees");
    QString out;
    if (d.negative)
        out = QStringLiteral("Minus ");
    // The singular needs the whole integer part to be 1: 100001.5 reads One Lakh One Rupees and
    // Fifty Paise. Below one rupee this part is left out, so 0.5 reads Fifty Paise.
    if (!rupeeWords.isEmpty())
        out += rupeeWords + (rupees == "1" ? QLatin1String(" Rupee") : QLatin1String(" Rupees"));
    if (paise > 0) {
        if (!rupeeWords.isEmpty())
            out += QLatin1String(" and ");
        out += wordsBelowThousand(paise) + (paise == 1 ? QLatin1String(" Paisa") : QLatin1String(" Paise"));
    }
    return out;
}

// ---- dates ----

QString dayMonYear(QDate d)
{
    if (!d.isValid())
        return missing();
    Out o;
    o.two(d.day());
    o.ch(u'-');
    o.month(d.month());
    o.ch(u'-');
    o.four(d.year());
    return o.str();
}

QString dayMonYear(const QDateTime &dt)
{
    // Takes the date in the time zone dt carries; nothing is converted to local time here.
    return dt.isValid() ? dayMonYear(dt.date()) : missing();
}

QString dayMonYear(const QString &serverText)
{
    return fromServer(serverText, [](const QDateTime &dt) { return dayMonYear(dt); });
}

QString dayMonYearTime12(const QDateTime &dt)
{
    if (!dt.isValid())
        return missing();
    const QDate d = dt.date();
    const QTime t = dt.time();
    Out o;
    o.two(d.day());
    o.ch(u'-');
    o.month(d.month());
    o.ch(u'-');
    o.four(d.year());
    o.text(", ");
    o.hm12(t);
    o.ampm(t);
    return o.str();
}

QString dayMonYearTime12(const QString &serverText)
{
    return fromServer(serverText, [](const QDateTime &dt) { return dayMonYearTime12(dt); });
}

QString dayMonYearTime24(const QDateTime &dt)
{
    if (!dt.isValid())
        return missing();
    const QDate d = dt.date();
    const QTime t = dt.time();
    Out o;
    o.two(d.day());
    o.ch(u'-');
    o.month(d.month());
    o.ch(u'-');
    o.four(d.year());
    o.text(", ");
    o.two(t.hour());
    o.ch(u':');
    o.two(t.minute());
    return o.str();
}

QString dayMonYearTime24(const QString &serverText)
{
    return fromServer(serverText, [](const QDateTime &dt) { return dayMonYearTime24(dt); });
}

QString dayMonTime12(const QDateTime &dt)
{
    if (!dt.isValid())
        return missing();
    const QDate d = dt.date();
    const QTime t = dt.time();
    Out o;
    o.two(d.day());
    o.ch(u' ');
    o.month(d.month());
    o.text(", ");
    o.hm12(t);
    o.ampm(t);
    return o.str();
}

QString dayMonTime12(const QString &serverText)
{
    return fromServer(serverText, [](const QDateTime &dt) { return dayMonTime12(dt); });
}

QString numericDateTime12(const QDateTime &dt)
{
    if (!dt.isValid())
        return missing();
    const QDate d = dt.date();
    const QTime t = dt.time();
    Out o;
    o.two(d.day());
    o.ch(u'-');
    o.two(d.month());
    o.ch(u'-');
    o.four(d.year());
    o.ch(u' ');
    // hm12() leaves the am or pm to ampm(), so that the seconds can go in between.
    o.hm12(t);
    o.ch(u':');
    o.two(t.second());
    o.ampm(t);
    return o.str();
}

QString numericDateTime12(const QString &serverText)
{
    return fromServer(serverText, [](const QDateTime &dt) { return numericDateTime12(dt); });
}

QString isoDateTime24(const QDateTime &dt)
{
    if (!dt.isValid())
        return missing();
    const QDate d = dt.date();
    const QTime t = dt.time();
    Out o;
    o.four(d.year());
    o.ch(u'-');
    o.two(d.month());
    o.ch(u'-');
    o.two(d.day());
    o.ch(u' ');
    o.joined({t.hour(), t.minute(), t.second()}, u':');
    return o.str();
}

QString isoDateTime24(const QString &serverText)
{
    return fromServer(serverText, [](const QDateTime &dt) { return isoDateTime24(dt); });
}

QString time24(const QDateTime &dt)
{
    if (!dt.isValid())
        return missing();
    const QTime t = dt.time();
    Out o;
    o.joined({t.hour(), t.minute(), t.second()}, u':');
    return o.str();
}

QString time24(const QString &serverText)
{
    return fromServer(serverText, [](const QDateTime &dt) { return time24(dt); });
}

QString enInDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return missing();
    const QDate d = dt.date();
    const QTime t = dt.time();
    Out o;
    o.plain(d.day());
    o.ch(u'/');
    o.plain(d.month());
    o.ch(u'/');
    o.plain(d.year());
    o.text(", ");
    // Same 12-hour rule as hm12(), but without the leading zero: 9:05:07 am.
    o.plain(t.hour() % 12 == 0 ? 12 : t.hour() % 12);
    o.ch(u':');
    o.two(t.minute());
    o.ch(u':');
    o.two(t.second());
    o.ampm(t);
    return o.str();
}

QString systemDate(const QDateTime &dt)
{
    // Follows the system locale, so the text differs between machines.
    return dt.isValid() ? QLocale::system().toString(dt.date(), QLocale::ShortFormat) : missing();
}

QString systemDateTime(const QDateTime &dt)
{
    return dt.isValid() ? QLocale::system().toString(dt, QLocale::ShortFormat) : missing();
}

// Edits the raw text without parsing it, so no time zone shift occurs and unreadable text passes
// through. A maxLength of 16 cuts yyyy-mm-ddThh:mm:ss after the minutes; a negative one cuts
// nothing.
QString serverDateTime(QStringView text, int maxLength)
{
    if (text.trimmed().isEmpty())
        return missing();
    QString out = text.toString();
    const qsizetype t = out.indexOf(QLatin1Char('T'));
    if (t >= 0)
        out[t] = QLatin1Char(' ');
    if (maxLength >= 0 && out.size() > maxLength)
        out.truncate(maxLength);
    return out;
}

// ---- texts sent to the server ----

QString isoDate(QDate d)
{
    // Empty instead of the dash, which is meant for display and not for the server.
    if (!d.isValid())
        return QString();
    Out o;
    o.four(d.year());
    o.ch(u'-');
    o.two(d.month());
    o.ch(u'-');
    o.two(d.day());
    return o.str();
}

QString periodStart(QDate from)
{
    return from.isValid() ? isoDate(from) + QLatin1StringView("T00:00:00") : QString();
}

QString periodEnd(QDate to)
{
    // The last whole second of the day, so that together with periodStart() a period covers its
    // final day.
    return to.isValid() ? isoDate(to) + QLatin1StringView("T23:59:59") : QString();
}

namespace {
// Writes the fields as they stand and names no zone. The callers check that dt is valid and
// convert it to UTC or local time first.
QString isoSeconds(const QDateTime &dt, bool millis)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    Out o;
    o.four(d.year());
    o.ch(u'-');
    o.two(d.month());
    o.ch(u'-');
    o.two(d.day());
    o.ch(u'T');
    o.joined({t.hour(), t.minute(), t.second()}, u':');
    if (millis) {
        o.ch(u'.');
        // Pads to three digits in two steps: 45 ms gives 0 and then 45, so .045.
        o.ch(char16_t(u'0' + t.msec() / 100));
        o.two(t.msec() % 100);
    }
    return o.str();
}
} // namespace

QString utcSeconds(const QDateTime &dt)
{
    return dt.isValid() ? isoSeconds(dt.toUTC(), false) : QString();
}

QString utcMillisZ(const QDateTime &dt)
{
    // The Z marks the text as UTC; utcSeconds() sends UTC without that mark.
    return dt.isValid() ? isoSeconds(dt.toUTC(), true) + QLatin1Char('Z') : QString();
}

QString localMillis(const QDateTime &dt)
{
    return dt.isValid() ? isoSeconds(dt.toLocalTime(), true) : QString();
}

} // namespace Format

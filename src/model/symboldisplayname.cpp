/*
 * Parses a trading symbol by position and builds the text shown for it. The symbol is split into
 * leading letters, a two-digit year and a rest, which is tried first as a month abbreviation and
 * then as a four-digit month and day. An option must match through to its last character, and a
 * mismatch falls through to the plain name or symbol.
 */
#include "model/symboldisplayname.h"

#include <array>

namespace {

constexpr std::array<const char16_t *, 12> kMonths = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                                      u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};

// Capitals A to Z only, which suits the uppercased input. Another character ends the run, so
// "M&M25DEC" has one leading letter with no year after it and is not parsed.
bool isLetter(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

// QChar::isDigit() would also accept digits of other scripts, which the arithmetic in twoDigits()
// could not convert.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Month number 1..12 of the abbreviation at `pos`, else 0.
int monthAt(QStringView s, qsizetype pos)
{
    if (pos + 3 > s.size())
        return 0;
    const QStringView mon = s.mid(pos, 3);
    for (int i = 0; i < 12; ++i) {
        if (mon == QStringView(kMonths[i]))
            return i + 1;
    }
    return 0;
}

// The caller must have checked that two ASCII digits stand at `pos`; neither length nor characters
// are tested here.
int twoDigits(QStringView s, qsizetype pos)
{
    return (s[pos].unicode() - u'0') * 10 + (s[pos + 1].unicode() - u'0');
}

// A run of digits with Indian grouping, leading zeros dropped: "100000" -> "1,00,000".
QString groupIndian(QStringView digits)
{
    qsizetype lead = 0;
    // Stopping before the last digit keeps a lone zero: "000" becomes "0", not empty text.
    while (lead < digits.size() - 1 && digits[lead] == u'0')
        ++lead;
    digits = digits.mid(lead);
    const qsizetype n = digits.size();
    QString out;
    out.reserve(n + n / 2);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype left = n - i; // digits from here to the end
        // A comma goes before the last three digits and before each pair to their left. For
        // "100000" that is where `left` is 5 and 3.
        if (i > 0 && (left == 3 || (left > 3 && (left - 3) % 2 == 0)))
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

// Strike digits then "CE" or "PE" up to the end, from `pos`: returns the end of the digits, or -1.
qsizetype strikeThenOptionType(QStringView s, qsizetype pos)
{
    qsizetype i = pos;
    while (i < s.size() && isDigit(s[i]))
        ++i;
    // Needs at least one digit and exactly two characters after them, so "24000CEX" is refused. A
    // match thus returns a value above `pos`, which lets callers test for above 0.
    if (i == pos || i + 2 != s.size())
        return -1;
    const QStringView type = s.mid(i);
    return (type == u"CE" || type == u"PE") ? i : -1;
}

// The parts separated by single blanks (each part is already free of blank runs).
QString joined(std::initializer_list<QStringView> parts)
{
    qsizetype size = 0;
    for (QStringView p : parts)
        size += p.size() + 1;
    QString out;
    out.reserve(size);
    for (QStringView p : parts) {
        if (p.isEmpty())
            continue;
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += p;
    }
    return out;
}

} // namespace

QString symbolDisplayName(QStringView tradingSymbol, QStringView name)
{
    // Owns the text that the views below point into, so it has to live until the result is built.
    const QString symbol = tradingSymbol.trimmed().toString().toUpper();
    if (symbol.isEmpty())
        return QString();
    const QStringView s(symbol);
    const QStringView givenName = name.trimmed();

    qsizetype letters = 0;
    while (letters < s.size() && isLetter(s[letters]))
        ++letters;
    // The length test comes before the two digit reads and keeps them in range.
    const bool leadingLettersThenYear =
        letters > 0 && letters + 2 <= s.size() && isDigit(s[letters]) && isDigit(s[letters + 1]);

    if (leadingLettersThenYear) {
        const QString base =
            givenName.isEmpty() ? s.left(letters).toString() : givenName.toString().simplified().toUpper();
        const qsizetype afterYear = letters + 2;
        const QStringView year = s.mid(letters, 2);

        if (const int month = monthAt(s, afterYear)) {
            const QStringView mon(kMonths[month - 1]);
            const QStringView tail = s.mid(afterYear + 3);
            // Monthly future: {letters}{YY}{MON}[FUT]
            if (tail.isEmpty() || tail == u"FUT")
                return joined({base, mon});
            // Monthly option: {letters}{YY}{MON}{STRIKE}{CE|PE}
            const qsizetype strikeEnd = strikeThenOptionType(s, afterYear + 3);
            // In "NIFTY25DEC24000CE" the strike runs from 10 to 15, so its length is 15 - 7 - 3 =
            // 5.
            if (strikeEnd > 0) {
                const QString strike = groupIndian(s.mid(afterYear + 3, strikeEnd - afterYear - 3));
                return joined({base, mon, year, strike, s.mid(strikeEnd)});
            }
        } else if (afterYear + 4 <= s.size() && isDigit(s[afterYear]) && isDigit(s[afterYear + 1]) &&
                   isDigit(s[afterYear + 2]) && isDigit(s[afterYear + 3])) {
            // Weekly option: {letters}{YY}{MM}{DD}{STRIKE}{CE|PE}
            const int month = twoDigits(s, afterYear);
            const int day = twoDigits(s, afterYear + 2);
            const qsizetype strikeEnd = strikeThenOptionType(s, afterYear + 4);
            // The month must be in range before it indexes kMonths. "NIFTY25120424000CE" gives
            // month 12 and day 4. Days are only held to 1..31, whatever the month.
            if (strikeEnd > 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31) {
                const QString dayText = QString::number(day);
                const QString strike = groupIndian(s.mid(afterYear + 4, strikeEnd - afterYear - 4));
                return joined({base, dayText, QStringView(kMonths[month - 1]), year, strike, s.mid(strikeEnd), u"W"});
            }
        }
    }

    // Here the given name keeps its own case, unlike in the branches above.
    if (!givenName.isEmpty())
        return givenName.toString().simplified();
    return symbol.simplified();
}

/*
 * Pins down the texts that Format makes from numbers, amounts in words and dates, and how it reads
 * the timestamps a server sends. Most tests are tables, where a method ending in _data fills the
 * rows and its partner checks them one by one. Where several functions share a table, a kind
 * column names the function to call. Display texts show a missing value as a dash, while an
 * invalid date gives empty text in the forms meant for the server.
 */
#include "model/format.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
// The em dash expected in place of a number that is missing or not finite, and of an invalid date.
const QString kDash = QStringLiteral("\u2014");
// Stands for a missing number in the rows below.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
} // namespace

class TestFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Grouping is Indian: the last three digits form one group and those before it go in twos, so
    // 123456789 becomes 12,34,56,789. Halves round away from zero, and a result that rounds to
    // zero carries no minus sign.
    void inr_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");

        QTest::newRow("zero") << 0.0 << 2 << "0.00";
        QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
        QTest::newRow("small") << 7.5 << 2 << "7.50";
        QTest::newRow("hundreds") << 999.0 << 2 << "999.00";
        QTest::newRow("thousand") << 1000.0 << 2 << "1,000.00";
        QTest::newRow("example") << 123456.75 << 2 << "1,23,456.75";
        QTest::newRow("below a lakh") << 99999.99 << 2 << "99,999.99";
        QTest::newRow("lakh") << 100000.0 << 2 << "1,00,000.00";
        // Rounding has to come before grouping: 99999.995 becomes 100000.00, which has one more
        // digit and therefore another comma.
        QTest::newRow("rounds up to a lakh") << 99999.995 << 2 << "1,00,000.00";
        QTest::newRow("ten lakh") << 1234567.891 << 2 << "12,34,567.89";
        QTest::newRow("crore") << 10000000.0 << 2 << "1,00,00,000.00";
        QTest::newRow("rounds up to a crore") << 9999999.995 << 2 << "1,00,00,000.00";
        QTest::newRow("ten crore") << 123456789.0 << 0 << "12,34,56,789";
        // The nearest double to 2.675 lies slightly below it, so rounding the stored binary value
        // would give 2.67. The expected 2.68 follows the decimal digits as written, and so do
        // 1.005 and 1.45 below.
        QTest::newRow("2.675") << 2.675 << 2 << "2.68";
        QTest::newRow("1.005") << 1.005 << 2 << "1.01";
        QTest::newRow("-2.675") << -2.675 << 2 << "-2.68";
        QTest::newRow("0.125") << 0.125 << 2 << "0.13";
        QTest::newRow("1.45 to one") << 1.45 << 1 << "1.5";
        QTest::newRow("0.5 to none") << 0.5 << 0 << "1";
        QTest::newRow("-0.5 to none") << -0.5 << 0 << "-1";
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << 2 << "0.30";
        QTest::newRow("999.995") << 999.995 << 2 << "1,000.00";
        // Half a unit in the last place still rounds away from zero and keeps its sign. At -0.004
        // the digits become 0.00, and the sign must go with them.
        QTest::newRow("-0.005 rounds away") << -0.005 << 2 << "-0.01";
        QTest::newRow("-0.004 is zero") << -0.004 << 2 << "0.00";
        QTest::newRow("-0.001 is zero") << -0.001 << 2 << "0.00";
        QTest::newRow("-0.0004 three decimals") << -0.0004 << 3 << "0.000";
        QTest::newRow("three decimals") << 12.3456 << 3 << "12.346";
        QTest::newRow("no decimals") << 123456.5 << 0 << "1,23,457";
        QTest::newRow("negative lakh") << -123456.75 << 2 << "-1,23,456.75";
        // The smallest positive double, which must come out in plain digits and not in exponent
        // form.
        QTest::newRow("tiny") << 5e-324 << 2 << "0.00";
        // The number has 22 digits: three at the end, nine pairs, and the single 1 in front. It is
        // also too large for a 64-bit integer, so the digits cannot come from a cast to one.
        QTest::newRow("1e21") << 1e21 << 2 << "1,00,00,00,00,00,00,00,00,00,000.00";
        QTest::newRow("NaN") << kNaN << 2 << kDash;
        QTest::newRow("infinity") << kInf << 2 << kDash;
        QTest::newRow("-infinity") << -kInf << 2 << kDash;
    }

    void inr()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(Format::inr(value, decimals), expected);
    }

    // The largest double has 309 whole digits, so only the start and the end are compared. Taking
    // off the last three leaves 306, an even number, which is why the first group is the full pair
    // 17.
    void largestValue()
    {
        const QString s = Format::inr(std::numeric_limits<double>::max(), 2);
        QVERIFY(s.startsWith(QLatin1String("17,97,69,31,34,86,23,15,70,")));
        // Zeros follow the significant digits; the exact binary value would end in 368 instead.
        QVERIFY(s.endsWith(QLatin1String(",000.00")));
        // In groups of three, 309 digits divide evenly, so the first group is 179. Twelve
        // characters cover the minus sign, nine digits and two commas.
        QCOMPARE(Format::enUs(-std::numeric_limits<double>::max(), 0).left(12), QStringLiteral("-179,769,313"));
    }

    // The value is rounded to maxDecimals, then trailing zeros are dropped until minDecimals
    // remain. With 2 and 3, the value 5.1 goes from 5.100 to 5.10.
    void inrRange_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("minDecimals");
        QTest::addColumn<int>("maxDecimals");
        QTest::addColumn<QString>("expected");

        QTest::newRow("2..3 whole") << 5.0 << 2 << 3 << "5.00";
        QTest::newRow("2..3 one decimal") << 5.1 << 2 << 3 << "5.10";
        QTest::newRow("2..3 three") << 5.123 << 2 << 3 << "5.123";
        QTest::newRow("2..3 rounds") << 5.1235 << 2 << 3 << "5.124";
        QTest::newRow("2..3 lakh") << 150000.25 << 2 << 3 << "1,50,000.25";
        QTest::newRow("0..3 whole") << 1500.0 << 0 << 3 << "1,500";
        QTest::newRow("0..3 half") << 1500.5 << 0 << 3 << "1,500.5";
        QTest::newRow("0..3 rounds up") << 0.0005 << 0 << 3 << "0.001";
        QTest::newRow("0..3 rounds to zero") << -0.0004 << 0 << 3 << "0";
        // The carry gives 10.000. Only zeros after the decimal point may be dropped, so the zero
        // of 10 stays.
        QTest::newRow("0..3 carries") << 9.9996 << 0 << 3 << "10";
        // When the two limits contradict each other, the maximum wins and two decimals are shown.
        QTest::newRow("min above max") << 1.5 << 4 << 2 << "1.50";
        QTest::newRow("missing") << kNaN << 2 << 3 << kDash;
    }

    void inrRange()
    {
        QFETCH(double, value);
        QFETCH(int, minDecimals);
        QFETCH(int, maxDecimals);
        QFETCH(QString, expected);
        QCOMPARE(Format::inr(value, minDecimals, maxDecimals), expected);
    }

    // The functions are called with the value alone, so these rows also fix their default number
    // of decimals.
    void otherNumbers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");

        // The inrExact rows expect the decimals as written, neither rounded nor padded, with
        // Indian grouping.
        QTest::newRow("exact decimals") << "inrExact" << 1250.5 << "1,250.5";
        QTest::newRow("exact small") << "inrExact" << 0.0375 << "0.0375";
        QTest::newRow("exact whole lakh") << "inrExact" << 100000.0 << "1,00,000";
        QTest::newRow("exact negative") << "inrExact" << -3.14159 << "-3.14159";
        QTest::newRow("exact missing") << "inrExact" << kNaN << kDash;

        // The enUs rows group by threes throughout and show two decimals.
        QTest::newRow("en-US millions") << "enUs" << 1234567.891 << "1,234,567.89";
        QTest::newRow("en-US example") << "enUs" << 123456.75 << "123,456.75";
        QTest::newRow("en-US rounds to thousand") << "enUs" << 999.999 << "1,000.00";
        QTest::newRow("en-US negative") << "enUs" << -1234.5 << "-1,234.50";
        QTest::newRow("en-US small") << "enUs" << 123.0 << "123.00";
        QTest::newRow("en-US negative zero") << "enUs" << -0.001 << "0.00";
        QTest::newRow("en-US missing") << "enUs" << kNaN << kDash;

        // The fixed rows round in the same way as inr but set no commas.
        QTest::newRow("fixed no grouping") << "fixed" << 123456.75 << "123456.75";
        QTest::newRow("fixed rounds") << "fixed" << 2.675 << "2.68";
        QTest::newRow("fixed negative zero") << "fixed" << -0.001 << "0.00";

        // The escape is the rupee sign. A minus sign goes in front of it, not between it and the
        // digits.
        QTest::newRow("money") << "money" << 123456.75 << "\u20b91,23,456.75";
        QTest::newRow("money zero") << "money" << 0.0 << "\u20b90.00";
        QTest::newRow("money negative") << "money" << -12.0 << "-\u20b912.00";
        QTest::newRow("money negative zero") << "money" << -0.004 << "\u20b90.00";
        QTest::newRow("money missing") << "money" << kNaN << kDash;

        // The sign comes from the rounded amount, and zero takes a plus: -0.001 shows as +0.00,
        // while -0.005 rounds to -0.01 and keeps its minus.
        QTest::newRow("signed zero") << "signedMoney" << 0.0 << "+\u20b90.00";
        QTest::newRow("signed gain") << "signedMoney" << 1250.0 << "+\u20b91,250.00";
        QTest::newRow("signed loss") << "signedMoney" << -125000.5 << "-\u20b91,25,000.50";
        QTest::newRow("signed tiny loss") << "signedMoney" << -0.001 << "+\u20b90.00";
        QTest::newRow("signed half-cent loss") << "signedMoney" << -0.005 << "-\u20b90.01";
        QTest::newRow("signed missing") << "signedMoney" << kNaN << kDash;

        QTest::newRow("signed plain gain") << "signedInr" << 1250.0 << "+1,250.00";
        QTest::newRow("signed plain loss") << "signedInr" << -0.75 << "-0.75";
        QTest::newRow("signed plain -0.00") << "signedInr" << -0.0 << "+0.00";

        // A quote of zero, with either sign, is shown as missing and not as 0.00.
        QTest::newRow("quote zero") << "quote" << 0.0 << kDash;
        QTest::newRow("quote negative zero") << "quote" << -0.0 << kDash;
        QTest::newRow("quote missing") << "quote" << kNaN << kDash;
        QTest::newRow("quote price") << "quote" << 24000.0 << "24,000.00";
        QTest::newRow("quote paise") << "quote" << 0.05 << "0.05";

        // From 1,000,000 up, the amount is divided by a million and gets two decimals and an M.
        // From 1,000 up, it is divided by a thousand and gets one decimal and a K, so 12345
        // becomes 12.345 and then 12.3K.
        QTest::newRow("compact million") << "compactMoney" << 1000000.0 << "\u20b91.00M";
        QTest::newRow("compact millions") << "compactMoney" << 12345678.0 << "\u20b912.35M";
        QTest::newRow("compact thousand") << "compactMoney" << 1000.0 << "\u20b91.0K";
        QTest::newRow("compact thousands") << "compactMoney" << 12345.0 << "\u20b912.3K";
        // The unit is chosen before rounding. 999999 is below a million, so it becomes 999.999
        // thousand, which rounds to 1000.0K and gets no comma.
        QTest::newRow("compact thousands never grouped") << "compactMoney" << 999999.0 << "\u20b91000.0K";
        QTest::newRow("compact millions never grouped") << "compactMoney" << 1.5e9 << "\u20b91500.00M";
        QTest::newRow("compact small") << "compactMoney" << 999.0 << "\u20b9999";
        QTest::newRow("compact zero") << "compactMoney" << 0.0 << "\u20b90";
        // A negative amount is not shortened: -5000 stays in full, with its comma and without
        // decimals.
        QTest::newRow("compact negative") << "compactMoney" << -5000.0 << "-\u20b95,000";
        QTest::newRow("compact missing") << "compactMoney" << kNaN << kDash;
    }

    // The kind of a row must match a branch exactly. Otherwise actual stays empty and the
    // comparison fails.
    void otherNumbers()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QString actual;
        if (kind == "inrExact")
            actual = Format::inrExact(value);
        else if (kind == "enUs")
            actual = Format::enUs(value);
        else if (kind == "fixed")
            actual = Format::fixed(value);
        else if (kind == "money")
            actual = Format::money(value);
        else if (kind == "signedMoney")
            actual = Format::signedMoney(value);
        else if (kind == "signedInr")
            actual = Format::signedInr(value);
        else if (kind == "quote")
            actual = Format::quote(value);
        else if (kind == "compactMoney")
            actual = Format::compactMoney(value);
        QCOMPARE(actual, expected);
    }

    // A missing number can arrive as an empty optional or as kMissing, and both must end as the
    // dash.
    void optionalIsMissing()
    {
        QCOMPARE(Format::inr(std::optional<double>()), kDash);
        QCOMPARE(Format::money(std::optional<double>(2.5)), QStringLiteral("\u20b92.50"));
        QCOMPARE(Format::inr(Format::kMissing), kDash);
        QCOMPARE(Format::missing(), kDash);
    }

    // The sign is that of the amount as shown with two decimals, not of the raw value: -0.001
    // shows as 0.00 and gives 0, while -0.005 shows as -0.01 and gives -1. A missing value gives
    // 0.
    void shownSign_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("sign");
        QTest::newRow("tiny loss") << -0.001 << 0;
        QTest::newRow("half-cent loss") << -0.005 << -1;
        QTest::newRow("tiny gain") << 0.004 << 0;
        QTest::newRow("gain") << 1.0 << 1;
        QTest::newRow("negative zero") << -0.0 << 0;
        QTest::newRow("missing") << kNaN << 0;
    }

    void shownSign()
    {
        QFETCH(double, value);
        QFETCH(int, sign);
        QCOMPARE(Format::shownSign(value), sign);
    }

    // The units are hundred, thousand, lakh (100,000) and crore (10,000,000), and a group that is
    // zero is not read out. 250500 splits into 2 lakh, 50 thousand and 5 hundred.
    void rupeesInWords_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("words");
        QTest::newRow("fifty lakh") << 5000000.0 << "Fifty Lakh Rupees";
        QTest::newRow("zero") << 0.0 << "Zero Rupees";
        // Exactly one takes the singular, for rupees here and for paise further down.
        QTest::newRow("one rupee") << 1.0 << "One Rupee";
        QTest::newRow("teens") << 19.0 << "Nineteen Rupees";
        QTest::newRow("tens with units") << 42.0 << "Forty-Two Rupees";
        QTest::newRow("hundreds") << 305.0 << "Three Hundred Five Rupees";
        QTest::newRow("thousand, no zeros read") << 1000.0 << "One Thousand Rupees";
        QTest::newRow("below a lakh") << 99999.0 << "Ninety-Nine Thousand Nine Hundred Ninety-Nine Rupees";
        QTest::newRow("lakh and thousand") << 250500.0 << "Two Lakh Fifty Thousand Five Hundred Rupees";
        QTest::newRow("crore") << 10000000.0 << "One Crore Rupees";
        QTest::newRow("every group")
            << 123456789.0 << "Twelve Crore Thirty-Four Lakh Fifty-Six Thousand Seven Hundred Eighty-Nine Rupees";
        QTest::newRow("hundred crore") << 1e9 << "One Hundred Crore Rupees";
        // The number of crores is itself put into words: 1e12 holds 100,000 crores, hence One Lakh
        // Crore, and 1e14 holds 10,000,000, hence One Crore Crore.
        QTest::newRow("lakh crore") << 1e12 << "One Lakh Crore Rupees";
        QTest::newRow("crore of crores") << 1e14 << "One Crore Crore Rupees";
        QTest::newRow("rupees and paise") << 101.5 << "One Hundred One Rupees and Fifty Paise";
        // Without whole rupees the rupee part is left out, yet an amount of zero still reads as
        // Zero Rupees.
        QTest::newRow("one paisa") << 0.01 << "One Paisa";
        QTest::newRow("paise only") << 0.75 << "Seventy-Five Paise";
        QTest::newRow("paise round as money does") << 2.675 << "Two Rupees and Sixty-Eight Paise";
        // Rounding to paise happens before the split, so the half paisa carries into the rupees
        // and a count of one hundred paise cannot appear.
        QTest::newRow("rounds up to a lakh") << 99999.995 << "One Lakh Rupees";
        QTest::newRow("negative") << -1.0 << "Minus One Rupee";
        // The amount rounds to zero, so the word Minus is dropped as well.
        QTest::newRow("tiny negative is zero") << -0.001 << "Zero Rupees";
        QTest::newRow("missing") << kNaN << kDash;
        QTest::newRow("infinite") << kInf << kDash;
    }

    void rupeesInWords()
    {
        QFETCH(double, value);
        QFETCH(QString, words);
        QCOMPARE(Format::rupeesInWords(value), words);
    }

    // The dates are built without a zone and so are local times, which keeps the expected texts
    // the same whatever zone the machine uses.
    void dates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("expected");

        // The times cover the turns of the 12-hour clock: 00:30 must read 12:30 am and 12:00 must
        // read 12:00 pm.
        const QDateTime afternoon(QDate(2025, 12, 1), QTime(14, 5, 9));
        const QDateTime afterMidnight(QDate(2026, 1, 5), QTime(0, 30, 0));
        const QDateTime noon(QDate(2025, 9, 30), QTime(12, 0, 0));
        const QDateTime late(QDate(2025, 3, 9), QTime(23, 59, 59));

        QTest::newRow("dayMonYear") << "dayMonYear" << afternoon << "01-Dec-2025";
        // The month is expected as three letters, Sep, and not as the Sept that some English
        // locales use.
        QTest::newRow("dayMonYear Sep") << "dayMonYear" << noon << "30-Sep-2025";
        QTest::newRow("dayMonYearTime12 pm") << "dayMonYearTime12" << afternoon << "01-Dec-2025, 02:05 pm";
        QTest::newRow("dayMonYearTime12 midnight") << "dayMonYearTime12" << afterMidnight << "05-Jan-2026, 12:30 am";
        QTest::newRow("dayMonYearTime12 noon") << "dayMonYearTime12" << noon << "30-Sep-2025, 12:00 pm";
        QTest::newRow("dayMonYearTime24") << "dayMonYearTime24" << afternoon << "01-Dec-2025, 14:05";
        QTest::newRow("dayMonYearTime24 midnight") << "dayMonYearTime24" << afterMidnight << "05-Jan-2026, 00:30";
        QTest::newRow("dayMonTime12") << "dayMonTime12" << afternoon << "01 Dec, 02:05 pm";
        QTest::newRow("dayMonTime12 late") << "dayMonTime12" << late << "09 Mar, 11:59 pm";
        QTest::newRow("numericDateTime12") << "numericDateTime12" << afternoon << "01-12-2025 02:05:09 pm";
        QTest::newRow("numericDateTime12 am") << "numericDateTime12" << afterMidnight << "05-01-2026 12:30:00 am";
        QTest::newRow("isoDateTime24") << "isoDateTime24" << afternoon << "2025-12-01 14:05:09";
        QTest::newRow("isoDateTime24 late") << "isoDateTime24" << late << "2025-03-09 23:59:59";
        QTest::newRow("time24") << "time24" << afterMidnight << "00:30:00";
        // In this form the day, month and hour have no leading zero, while minutes and seconds
        // keep theirs.
        QTest::newRow("enInDateTime") << "enInDateTime" << afternoon << "1/12/2025, 2:05:09 pm";
        QTest::newRow("enInDateTime midnight") << "enInDateTime" << afterMidnight << "5/1/2026, 12:30:00 am";
        // The sample time has no milliseconds of its own, so 250 are added to show the three-digit
        // fraction.
        QTest::newRow("localMillis") << "localMillis" << afternoon.addMSecs(250) << "2025-12-01T14:05:09.250";
        // An invalid QDateTime must give the dash in each of these formats. systemDate and
        // systemDateTime are checked with this input only.
        for (const char *kind :
             {"dayMonYear", "dayMonYearTime12", "dayMonYearTime24", "dayMonTime12", "numericDateTime12",
              "isoDateTime24", "time24", "enInDateTime", "systemDate", "systemDateTime"}) {
            // The text behind qPrintable lives only until the end of this statement, which is
            // enough because newRow() copies the name.
            QTest::newRow(qPrintable(QStringLiteral("%1 invalid").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << QDateTime() << kDash;
        }
    }

    void dates()
    {
        QFETCH(QString, kind);
        QFETCH(QDateTime, at);
        QFETCH(QString, expected);
        QCOMPARE(formatDate(kind, at), expected);
    }

    // Server times without a zone are shown as they stand, with no shift. A fraction, a blank in
    // place of the T, absent seconds and a date alone are all readable.
    void serverTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << "dayMonTime12"
                               << "2025-12-14T15:35:00"
                               << "14 Dec, 03:35 pm";
        QTest::newRow("fraction") << "dayMonTime12"
                                  << "2025-12-14T15:35:00.123456"
                                  << "14 Dec, 03:35 pm";
        QTest::newRow("blank for T") << "dayMonYearTime12"
                                     << "2025-12-01 14:05:00"
                                     << "01-Dec-2025, 02:05 pm";
        QTest::newRow("no seconds") << "dayMonYearTime24"
                                    << "2025-12-01T14:05"
                                    << "01-Dec-2025, 14:05";
        QTest::newRow("date only") << "dayMonYear"
                                   << "2025-12-01"
                                   << "01-Dec-2025";
        QTest::newRow("numeric") << "numericDateTime12"
                                 << "2026-01-05T14:30:15"
                                 << "05-01-2026 02:30:15 pm";
        QTest::newRow("iso 24") << "isoDateTime24"
                                << "2026-01-05T14:30:15"
                                << "2026-01-05 14:30:15";
        QTest::newRow("time") << "time24"
                              << "2026-01-05T09:03:04"
                              << "09:03:04";
        // Empty text and text of blanks count as missing, unlike text that merely cannot be read.
        QTest::newRow("empty") << "dayMonYear"
                               << "" << kDash;
        QTest::newRow("blank") << "time24"
                               << "  " << kDash;
        // Unreadable text is passed through unchanged, so what the server sent remains visible.
        QTest::newRow("unreadable as received") << "dayMonTime12"
                                                << "yesterday"
                                                << "yesterday";
        // The shape is right but there is no month 13, so the whole text comes back, uncorrected
        // and uncut.
        QTest::newRow("impossible date as received") << "dayMonYear"
                                                     << "2025-13-01T00:00:00"
                                                     << "2025-13-01T00:00:00";
    }

    // Calls the Format overloads that take text, whereas formatDate() calls those that take a
    // QDateTime.
    void serverTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QString actual;
        if (kind == "dayMonYear")
            actual = Format::dayMonYear(text);
        else if (kind == "dayMonYearTime12")
            actual = Format::dayMonYearTime12(text);
        else if (kind == "dayMonYearTime24")
            actual = Format::dayMonYearTime24(text);
        else if (kind == "dayMonTime12")
            actual = Format::dayMonTime12(text);
        else if (kind == "numericDateTime12")
            actual = Format::numericDateTime12(text);
        else if (kind == "isoDateTime24")
            actual = Format::isoDateTime24(text);
        else if (kind == "time24")
            actual = Format::time24(text);
        QCOMPARE(actual, expected);
    }

    // A text with a zone names an instant and is converted to local time. 10:05 UTC and 15:35 at
    // +05:30 are the same instant, so both must match. The expected text goes through
    // toLocalTime() as well, so the test does not depend on the machine's zone.
    void zonedServerTextIsShownInLocalTime()
    {
        const QDateTime utc(QDate(2025, 12, 14), QTime(10, 5, 0), Qt::UTC);
        QCOMPARE(Format::isoDateTime24(QStringLiteral("2025-12-14T10:05:00Z")),
                 Format::isoDateTime24(utc.toLocalTime()));
        QCOMPARE(Format::isoDateTime24(QStringLiteral("2025-12-14T15:35:00+05:30")),
                 Format::isoDateTime24(utc.toLocalTime()));
    }

    // The text is not parsed as a date: the first T becomes a blank and the result is cut to
    // maxLength. A length of -1 means no cut, and 19 is exactly the length of 2025-12-01 10:15:00.
    void serverDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("expected");
        QTest::newRow("T to blank") << "2025-12-01T10:15:00" << -1 << "2025-12-01 10:15:00";
        QTest::newRow("cut to 19") << "2025-12-01T10:15:00.123456" << 19 << "2025-12-01 10:15:00";
        QTest::newRow("short stays") << "2025-12-01T10:15" << 19 << "2025-12-01 10:15";
        // The T of the trailing TZ must survive, so a replacement of every T would fail here.
        QTest::newRow("only the first T") << "2025-12-01T10:15:00 TZ" << -1 << "2025-12-01 10:15:00 TZ";
        QTest::newRow("no T") << "2025-12-01 10:15:00" << -1 << "2025-12-01 10:15:00";
        QTest::newRow("empty") << "" << 19 << kDash;
    }

    void serverDateTime()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(QString, expected);
        QCOMPARE(Format::serverDateTime(text, maxLength), expected);
    }

    // These forms go to the server, so they are fixed and take no grouping or local wording.
    // periodStart() and periodEnd() widen a day to its first and its last second.
    void textsSentToTheServer()
    {
        QCOMPARE(Format::isoDate(QDate(2026, 1, 5)), QStringLiteral("2026-01-05"));
        QCOMPARE(Format::periodStart(QDate(2026, 1, 5)), QStringLiteral("2026-01-05T00:00:00"));
        QCOMPARE(Format::periodEnd(QDate(2025, 12, 31)), QStringLiteral("2025-12-31T23:59:59"));
        // An invalid date gives empty text here, because the dash is meant for display.
        QCOMPARE(Format::periodStart(QDate()), QString());

        const QDateTime utc(QDate(2026, 1, 5), QTime(9, 0, 15, 250), Qt::UTC);
        // utcSeconds() drops the 250 milliseconds and adds no zone mark, while utcMillisZ() keeps
        // them and ends in Z.
        QCOMPARE(Format::utcSeconds(utc), QStringLiteral("2026-01-05T09:00:15"));
        // The same instant passed as local time must be turned back into UTC, giving the same text
        // in whatever zone the test runs.
        QCOMPARE(Format::utcSeconds(utc.toLocalTime()), QStringLiteral("2026-01-05T09:00:15"));
        QCOMPARE(Format::utcMillisZ(utc.toLocalTime()), QStringLiteral("2026-01-05T09:00:15.250Z"));
        // Seven milliseconds must be padded to 007; an unpadded .7 would mean 700.
        QCOMPARE(Format::utcMillisZ(QDateTime(QDate(2026, 1, 5), QTime(9, 0, 15, 7), Qt::UTC)),
                 QStringLiteral("2026-01-05T09:00:15.007Z"));
        QCOMPARE(Format::utcSeconds(QDateTime()), QString());
    }

private:
    // Picks the QDateTime overload named by the kind. It is a plain private function and not a
    // slot, so Qt Test does not run it as a test.
    static QString formatDate(const QString &kind, const QDateTime &at)
    {
        if (kind == "dayMonYear")
            return Format::dayMonYear(at);
        if (kind == "dayMonYearTime12")
            return Format::dayMonYearTime12(at);
        if (kind == "dayMonYearTime24")
            return Format::dayMonYearTime24(at);
        if (kind == "dayMonTime12")
            return Format::dayMonTime12(at);
        if (kind == "numericDateTime12")
            return Format::numericDateTime12(at);
        if (kind == "isoDateTime24")
            return Format::isoDateTime24(at);
        if (kind == "time24")
            return Format::time24(at);
        if (kind == "enInDateTime")
            return Format::enInDateTime(at);
        if (kind == "systemDate")
            return Format::systemDate(at);
        if (kind == "systemDateTime")
            return Format::systemDateTime(at);
        if (kind == "localMillis")
            return Format::localMillis(at);
        // Matches none of the expected texts, so a mistyped kind fails its row and shows why.
        return QStringLiteral("unknown kind");
    }
};

// Only texts are compared, so a QCoreApplication without a GUI is enough.
QTEST_GUILESS_MAIN(TestFormat)
#include "tst_format.moc"

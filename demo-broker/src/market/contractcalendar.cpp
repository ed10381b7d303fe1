/*
 * Computes contract expiry days from named rules and writes them into trading symbols. expiry()
 * walks forward by weeks or months from a given day and counts the contracts still trading, using
 * monthlyExpiry() for a single month. Days that fall on a weekend or holiday move back through
 * isTradingDay(). No state is kept.
 */
#include "market/contractcalendar.h"

namespace ContractCalendar {

namespace {

const char *const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

QDate onOrBeforeTradingDay(QDate day)
{
    while (!isTradingDay(day))
        day = day.addDays(-1);
    return day;
}

bool isMonthlyNfoExpiry(QDate day)
{
    return day == monthlyExpiry(QStringLiteral("NFO-MONTHLY"), day);
}

} // namespace

bool isTradingDay(QDate day)
{
    if (day.dayOfWeek() > 5)
        return false;
    // Republic Day, Independence Day, Gandhi Jayanti, Christmas
    const int md = day.month() * 100 + day.day();
    // Month times 100 plus day: 26 January is 126.
    return md != 126 && md != 815 && md != 1002 && md != 1225;
}

QDate monthlyExpiry(const QString &rule, QDate month)
{
    const QDate first(month.year(), month.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    if (rule == QLatin1String("NFO-MONTHLY")) {
        QDate day = last;
        while (day.dayOfWeek() != Qt::Tuesday)
            day = day.addDays(-1);
        return onOrBeforeTradingDay(day);
    }
    if (rule == QLatin1String("MCX-MONTHLY"))
        return onOrBeforeTradingDay(QDate(month.year(), month.month(), 19));
    if (rule == QLatin1String("CDS-MONTHLY")) {
        // In December 2026 the last trading day is Thursday the 31st, and two steps back give the
        // 29th.
        QDate day = onOrBeforeTradingDay(last);
        for (int i = 0; i < 2; ++i)
            day = onOrBeforeTradingDay(day.addDays(-1));
        return day;
    }
    return {};
}

QDate expiry(const QString &rule, int series, QDate today)
{
    if (series < 0 || !today.isValid())
        return {};
    if (rule == QLatin1String("NFO-WEEKLY")) {
        QDate tuesday = today;
        while (tuesday.dayOfWeek() != Qt::Tuesday)
            tuesday = tuesday.addDays(1);
        // found starts at -1, so the first accepted day is series 0. From 20 January 2027, Tuesday
        // the 26th is a holiday and moves to the 25th; that is the monthly expiry, so series 0 is
        // 2 February.
        for (int found = -1;; tuesday = tuesday.addDays(7)) {
            const QDate day = onOrBeforeTradingDay(tuesday);
            if (day < today || isMonthlyNfoExpiry(day))
                continue;
            if (++found == series)
                return day;
        }
    }
    // An unknown rule must be caught here, as the loop below would never find a valid day and
    // never end.
    if (!monthlyExpiry(rule, today).isValid())
        return {};
    QDate month(today.year(), today.month(), 1);
    for (int found = -1;; month = month.addMonths(1)) {
        const QDate day = monthlyExpiry(rule, month);
        if (day >= today && ++found == series)
            return day;
    }
}

QString symbol(const QString &pattern, QDate expiry)
{
    QString text = pattern;
    const QString year = QString::number(expiry.year() % 100).rightJustified(2, QLatin1Char('0'));
    text.replace(QLatin1String("{MONTH}"), year + QLatin1String(kMonths[expiry.month() - 1]));
    text.replace(QLatin1String("{DAY}"), expiry.toString(QStringLiteral("yyMMdd")));
    return text;
}

} // namespace ContractCalendar

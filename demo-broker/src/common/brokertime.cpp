/*
 * Converts between moments and Indian wall time and tells when an exchange trades. zone() supplies
 * the one time zone used for IST, and at() joins a day and a time in it, so results do not follow
 * the machine's own zone. isOpen combines sessionOf and isTradingDay on the same IST wall time.
 */
#include "common/brokertime.h"

#include <QRegularExpression>

namespace BrokerTime {

QTimeZone zone()
{
    // Built once, on the first call; C++ makes this initialisation thread-safe. The fallback
    // offset is 19800 seconds east of UTC.
    static const QTimeZone ist = [] {
        const QTimeZone named(QByteArrayLiteral("Asia/Kolkata"));
        return named.isValid() ? named : QTimeZone(5 * 3600 + 30 * 60);
    }();
    return ist;
}

QString text(const QDateTime &moment)
{
    return moment.isValid() ? moment.toTimeZone(zone()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
}

QDateTime fromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() < 10)
        return {};
    const QDate day = QDate::fromString(t.left(10), Qt::ISODate);
    if (!day.isValid())
        return {};
    if (t.size() == 10)
        return at(day, QTime(0, 0));
    const QChar separator = t.at(10);
    if (separator != QLatin1Char('T') && separator != QLatin1Char('t') && separator != QLatin1Char(' '))
        return {};
    // Only texts that end in a zone designator carry one; "2026-12-16T09:15:00" does not.
    static const QRegularExpression zoned(QStringLiteral("(Z|[+-]\\d\\d(:?\\d\\d)?)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Only the part after the separator is searched: "09:15:00+05:30" matches, "09:15:00" does
    // not.
    if (zoned.match(t.mid(11)).hasMatch()) {
        // Rebuilt with a capital T, so texts written with a space or a small t parse the same way.
        const QString iso = t.left(10) + QLatin1Char('T') + t.mid(11);
        const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
        return parsed.isValid() ? parsed : QDateTime::fromString(iso, Qt::ISODate);
    }
    // Read the fields directly: going through the machine's local time could land in its daylight-saving gap.
    QTime time = QTime::fromString(t.mid(11), Qt::ISODateWithMs);
    if (!time.isValid())
        time = QTime::fromString(t.mid(11), Qt::ISODate);
    // "2026-12-16T09:15:00" becomes 09:15 IST, which is 03:45 UTC.
    return time.isValid() ? at(day, time) : QDateTime();
}

QDate dateOf(const QDateTime &moment)
{
    return moment.toTimeZone(zone()).date();
}

QDate today()
{
    // Starts from UTC and shifts to IST: at 19:00 UTC it is 00:30 IST, already the next day.
    return dateOf(QDateTime::currentDateTimeUtc());
}

QDateTime at(QDate day, QTime time)
{
    return QDateTime(day, time, zone());
}

std::pair<QTime, QTime> sessionOf(const QString &exchange)
{
    if (exchange == QLatin1String("MCX"))
        return {QTime(9, 0), QTime(23, 30)};
    if (exchange == QLatin1String("CDS"))
        return {QTime(9, 0), QTime(17, 0)};
    // Every name other than MCX and CDS, an empty one included, gets these hours.
    return {QTime(9, 15), QTime(15, 30)};
}

bool isTradingDay(QDate day)
{
    // Qt numbers the days from Monday as 1 to Sunday as 7.
    return day.dayOfWeek() <= 5;
}

bool isOpen(const QString &exchange, const QDateTime &moment)
{
    const QDateTime local = moment.toTimeZone(zone());
    const auto [opens, closes] = sessionOf(exchange);
    // The opening time counts as open and the closing time does not: with a 15:30 close, 15:29:59
    // is open and 15:30:00 is closed.
    return isTradingDay(local.date()) && local.time() >= opens && local.time() < closes;
}

} // namespace BrokerTime

/*
 * Edits the comma-separated special-session text in place of a separate store. compose() and
 * append() build the text up, list() parses it, and without() rebuilds it from the parsed entries.
 * The index given to without() is therefore a position in list()'s result, not in the plain comma
 * split.
 */
#include "app/settings/sessionoverride.h"

#include <QStringList>

QString SessionOverride::timesText() const
{
    return holiday ? QStringLiteral("HOLIDAY") : QStringLiteral("%1-%2").arg(start, end);
}

QString SessionOverride::compose(const QString &exchange, const QString &date, const QString &start, const QString &end,
                                 bool holiday)
{
    const QString times = holiday ? QStringLiteral("CLOSED") : QStringLiteral("%1-%2").arg(start, end);
    return QStringLiteral("%1|%2|%3").arg(exchange, date, times);
}

QString SessionOverride::append(const QString &current, const QString &entry)
{
    return current.isEmpty() ? entry : current + QLatin1Char(',') + entry;
}

QList<SessionOverride> SessionOverride::list(const QString &specialSessions)
{
    QList<SessionOverride> out;
    const QStringList entries = specialSessions.split(QLatin1Char(','));
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        const QStringList parts = entry.split(QLatin1Char('|'));
        SessionOverride o;
        o.exchange = parts.value(0);
        o.date = parts.value(1);
        // Splitting an empty text still yields one empty part; this check drops it, so an empty
        // setting lists no entries.
        if (o.date.isEmpty())
            continue;
        // value() returns an empty string past the end. "CLOSED" thus lands in start and leaves
        // end empty, which is why timesText() tests holiday before using them.
        const QStringList times = parts.value(2).split(QLatin1Char('-'));
        o.start = times.value(0);
        o.end = times.value(1);
        o.holiday = entry.contains(QLatin1String("CLOSED"));
        o.entry = entry;
        out.append(o);
    }
    return out;
}

QString SessionOverride::without(const QString &specialSessions, int index)
{
    QStringList kept;
    const QList<SessionOverride> listed = list(specialSessions);
    for (int i = 0; i < listed.size(); ++i) {
        // An index outside the list matches no entry, so all listed entries are kept.
        if (i != index)
            kept.append(listed[i].entry);
    }
    return kept.join(QLatin1Char(','));
}

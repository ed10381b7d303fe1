#pragma once

#include <QList>
#include <QString>

/// One holiday or special-session entry of `special_sessions` ("NSE|2025-11-01|18:00-19:15" or
/// "MCX|2025-12-25|CLOSED"), and the composing, listing and removing of entries in that comma-separated text.
struct SessionOverride
{
    QString exchange;
    QString date;
    QString start;
    QString end;
    bool holiday = false;
    QString entry; // the trimmed entry as stored

    /// "HOLIDAY" for a closed day, else "{start}-{end}".
    QString timesText() const;

    /// "{exchange}|{date}|CLOSED" for a holiday, else "{exchange}|{date}|{start}-{end}"; nothing is validated.
    static QString compose(const QString &exchange, const QString &date, const QString &start, const QString &end,
                           bool holiday);
    /// `entry` appended after a comma, or the whole value when `current` is empty.
    static QString append(const QString &current, const QString &entry);
    /// The listed entries: each trimmed and split at the bars; entries without a date are left out.
    static QList<SessionOverride> list(const QString &specialSessions);
    /// The listed entries without the one at `index`, joined by commas (unlisted entries are dropped too).
    static QString without(const QString &specialSessions, int index);
};

/*
 * Turns a preset and the current moment into a pair of dates, and gives those dates as request
 * bounds and display texts. The work is done in one place, where the preset is resolved against
 * the UTC date; the other methods only read the result. The dates are fixed at that point and
 * don't move with the clock, so a later day needs a new period.
 */
#include "app/history/historyperiod.h"

#include "model/format.h"

QStringList HistoryPeriod::presets()
{
    return {QStringLiteral("TODAY"), QStringLiteral("YDAY"), QStringLiteral("WEEK"), QStringLiteral("30D"),
            QStringLiteral("CUSTOM")};
}

QString HistoryPeriod::presetLabel(const QString &preset)
{
    if (preset == QLatin1String("TODAY"))
        return QStringLiteral("Today");
    if (preset == QLatin1String("YDAY"))
        return QStringLiteral("Yesterday");
    if (preset == QLatin1String("WEEK"))
        return QStringLiteral("This Week");
    if (preset == QLatin1String("30D"))
        return QStringLiteral("Last 30 Days");
    if (preset == QLatin1String("CUSTOM"))
        return QStringLiteral("Custom");
    // The empty result doubles as the test for an unknown preset in `of`.
    return QString();
}

HistoryPeriod HistoryPeriod::of(const QString &preset, const QDateTime &now, QDate customFrom, QDate customTo)
{
    // At 02:00 on 10 May in UTC+5:30 it is 20:30 on 9 May in UTC, so today is 9 May.
    const QDate today = now.toUTC().date();
    HistoryPeriod p;
    p.preset = presetLabel(preset).isEmpty() ? QStringLiteral("TODAY") : preset;
    p.from = today;
    p.to = today;
    if (p.preset == QLatin1String("YDAY")) {
        p.from = p.to = today.addDays(-1);
    } else if (p.preset == QLatin1String("WEEK")) {
        // Qt numbers Monday 1 … Sunday 7, so a Sunday reaches back six days to its Monday.
        p.from = today.addDays(1 - today.dayOfWeek());
    } else if (p.preset == QLatin1String("30D")) {
        // On 31 March this gives 1 March.
        p.from = today.addDays(-30);
    } else if (p.preset == QLatin1String("CUSTOM")) {
        // Each date falls back to today on its own, so one picked date is enough.
        p.from = customFrom.isValid() ? customFrom : today;
        p.to = customTo.isValid() ? customTo : today;
    }
    return p;
}

QString HistoryPeriod::label() const
{
    if (isCustom())
        return QStringLiteral("%1 to %2").arg(Format::isoDate(from), Format::isoDate(to));
    return presetLabel(preset);
}

QString HistoryPeriod::buttonText() const
{
    if (isCustom())
        return QStringLiteral("%1 : %2").arg(Format::isoDate(from), Format::isoDate(to));
    return presetLabel(preset);
}

QString HistoryPeriod::startDate() const
{
    return Format::periodStart(from);
}

QString HistoryPeriod::endDate() const
{
    return Format::periodEnd(to);
}

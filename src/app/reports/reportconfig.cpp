/*
 * Turns a report type and its optional filters into query parameters and a request path, and
 * converts between local date-times and stored UTC texts. applyPreset() and instantText() produce
 * the date texts, query() passes them on unchanged, and localTime() reads them back. Everything
 * works on the struct's own fields or on arguments.
 */
#include "app/reports/reportconfig.h"

#include "model/format.h"
#include "net/rest/queryparams.h"

ReportConfig ReportConfig::of(ReportType type, std::optional<qint64> dealerId)
{
    ReportConfig config;
    config.type = type;
    config.dealerId = dealerId;
    return config;
}

QueryParams ReportConfig::query() const
{
    QueryParams q;
    if (dealerId && *dealerId != 0)
        q.add(QStringLiteral("dealerId"), *dealerId);
    if (!targetUsername.isEmpty())
        q.add(QStringLiteral("targetUsername"), targetUsername);
    if (!startDate.isEmpty())
        q.add(QStringLiteral("startDate"), startDate);
    if (!endDate.isEmpty())
        q.add(QStringLiteral("endDate"), endDate);
    return q;
}

QString ReportConfig::requestPath() const
{
    if (!type)
        return {};
    return ReportTypeInfo::of(*type).path + QLatin1Char('?') + QString::fromLatin1(query().encoded());
}

void ReportConfig::applyPreset(ReportDatePreset preset, const QDateTime &now)
{
    // The local calendar day decides, not the UTC one. At UTC+5:30, 2025-12-01T20:00Z is already
    // 01:30 on 2 December, so TODAY starts at 2025-12-01T18:30:00.000Z.
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    const QTime endOfDay(23, 59, 59, 999);
    auto dayStart = [](QDate d) { return QDateTime(d, QTime(0, 0), Qt::LocalTime); };
    auto dayEnd = [&endOfDay](QDate d) { return QDateTime(d, endOfDay, Qt::LocalTime); };
    switch (preset) {
    case ReportDatePreset::Today:
        startDate = instantText(dayStart(today));
        endDate = instantText(dayEnd(today));
        break;
    case ReportDatePreset::Yesterday:
        startDate = instantText(dayStart(today.addDays(-1)));
        endDate = instantText(dayEnd(today.addDays(-1)));
        break;
    // Today comes on top of the seven days back: on the 10th the range runs from the 3rd at 00:00
    // to the 10th at 23:59:59.999.
    case ReportDatePreset::Last7Days:
        startDate = instantText(dayStart(today.addDays(-7)));
        endDate = instantText(dayEnd(today));
        break;
    case ReportDatePreset::Custom:
        startDate = instantText(local);
        endDate = startDate;
        break;
    }
}

QString ReportConfig::presetLabel(ReportDatePreset preset)
{
    switch (preset) {
    case ReportDatePreset::Today:
        return QStringLiteral("TODAY");
    case ReportDatePreset::Yesterday:
        return QStringLiteral("YESTERDAY");
    case ReportDatePreset::Last7Days:
        return QStringLiteral("LAST 7D");
    case ReportDatePreset::Custom:
        break;
    }
    return QStringLiteral("CUSTOM");
}

QString ReportConfig::instantText(const QDateTime &local)
{
    return local.isValid() ? Format::utcMillisZ(local) : QString();
}

QDateTime ReportConfig::localTime(const QString &instant)
{
    if (instant.isEmpty())
        return {};
    // The trailing "Z" makes Qt read the text as UTC, which is what lets toLocalTime() shift it to
    // the user's zone.
    const QDateTime at = QDateTime::fromString(instant, Qt::ISODateWithMs);
    return at.isValid() ? at.toLocalTime() : QDateTime();
}

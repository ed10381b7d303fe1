#pragma once

#include "app/reports/reporttype.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QueryParams;

/// The date presets of the configuration dialog.
enum class ReportDatePreset { Today, Yesterday, Last7Days, Custom };

/// What a report is asked for with: its type and the filters the configuration dialog edits. A null text or dealer
/// id means "not set"; the dates are UTC instants with milliseconds ("2025-12-01T18:30:00.000Z").
struct ReportConfig
{
    std::optional<ReportType> type;
    std::optional<qint64> dealerId;
    QString targetUsername;
    QString startDate;
    QString endDate;

    /// A configuration of that type with every filter null but the dealer given.
    static ReportConfig of(ReportType type, std::optional<qint64> dealerId = std::nullopt);

    /// dealerId, targetUsername, startDate, endDate in this order, each only when set (not null, empty or 0).
    QueryParams query() const;
    /// "{path}?{query}": the path of the type with the query, ending in "?" when nothing is set. Empty without a
    /// type.
    QString requestPath() const;

    /// Sets both dates for a preset, `now` being the user's local time: TODAY and YESTERDAY the whole local day,
    /// LAST 7D from seven days ago at midnight to the end of today, CUSTOM both to the moment itself.
    void applyPreset(ReportDatePreset preset, const QDateTime &now);
    /// The label of a preset button: "TODAY", "YESTERDAY", "LAST 7D", "CUSTOM".
    static QString presetLabel(ReportDatePreset preset);

    /// A local date-time as stored: its UTC instant with milliseconds; null for an invalid one.
    static QString instantText(const QDateTime &local);
    /// A stored instant in local time; invalid when the text is null or cannot be read.
    static QDateTime localTime(const QString &instant);

    friend bool operator==(const ReportConfig &, const ReportConfig &) = default;
};

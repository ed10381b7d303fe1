#pragma once

#include "app/reports/reporttype.h"
#include "app/table/kittabletypes.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>

/// The columns of each report type, the cells of a row as the table shows them (with their fallbacks and colours)
/// and the raw values a row gives to the CSV file.
namespace ReportColumns {

QList<KitColumn> columns(ReportType type);
QStringList labels(ReportType type);
/// One cell per column.
QList<KitCell> cells(ReportType type, const QJsonObject &row);
/// The field names written to the CSV, in column order.
QStringList csvFields(ReportType type);
/// The raw values of csvFields(): texts as received, numbers as JSON writes them, a missing value empty.
QStringList csvValues(ReportType type, const QJsonObject &row);

/// The column of MONEY drawn as a badge ("Status"); -1 for other types.
int badgeColumn(ReportType type);

/// A value as text: a text as it is, a number without a needless ".0", true/false, nested values as compact
/// JSON; null and missing give an empty text.
QString text(const QJsonValue &value);

} // namespace ReportColumns

#pragma once

#include "app/export/pdfreport.h"
#include "app/history/historyitem.h"
#include "app/history/historyjournal.h"
#include "app/history/historyperiod.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

/// What an export of the history journal is made of: the displayed records in display order, their totals, the
/// period and the account label, and the moment it was generated.
struct HistoryExportInput
{
    QList<HistoryItem> items;
    HistoryTotals totals;
    HistoryPeriod period;
    QString account;
    QDateTime generated;
};

/// The history journal as a CSV file and as the content of the PDF report.
namespace HistoryExport {

/// "quorvex-history-{from}-to-{to}.csv" or ".pdf".
QString fileName(const HistoryPeriod &period, const QString &extension);
QByteArray csv(const HistoryExportInput &input);
/// The report's content; the frame (logo, bands, page numbers) is the export module's.
PdfReportContent pdf(const HistoryExportInput &input);

} // namespace HistoryExport

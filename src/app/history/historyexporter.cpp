/*
 * Writes the two export formats to disk and reports the outcome through signals. The CSV is built
 * and saved within the call. The PDF content is also built within the call, but it is rendered on
 * a worker thread into a temporary file, whose bytes come back to the exporter to be saved. Only
 * one PDF runs at a time.
 */
#include "app/history/historyexporter.h"

#include "app/export/downloadsfolder.h"
#include "app/export/pdfreport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

struct PdfBytes
{
    QByteArray bytes;
    QString error;
};

// Runs on the worker thread and touches no exporter member. The report is read back into memory
// before returning, because the temporary folder is deleted with its QTemporaryDir object.
PdfBytes renderPdf(const PdfReportContent &content)
{
    PdfBytes out;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        out.error = dir.errorString();
        return out;
    }
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    if (!PdfReport::write(content, path, &out.error))
        return out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = file.errorString();
        return out;
    }
    out.bytes = file.readAll();
    return out;
}

} // namespace

HistoryExporter::HistoryExporter(QString downloadsDir, QObject *parent)
    : QObject(parent)
    , m_dir(std::move(downloadsDir))
{
}

HistoryExporter::~HistoryExporter() = default;

// Does not look at the busy flag, so a CSV can be saved while a PDF is still being rendered.
void HistoryExporter::exportCsv(const HistoryExportInput &input)
{
    const QString name = HistoryExport::fileName(input.period, QStringLiteral("csv"));
    const SavedFile file = DownloadsFolder(m_dir).save(name, HistoryExport::csv(input));
    if (file.ok)
        Q_EMIT saved(file.fileName, false);
    else
        Q_EMIT failed(file.error);
}

void HistoryExporter::exportPdf(const HistoryExportInput &input)
{
    // A second request during a running export is dropped without any signal.
    if (m_busy)
        return;
    // Set before the signal, so that a slot calling busy() already sees the new state.
    m_busy = true;
    Q_EMIT busyChanged(true);
    const QString name = HistoryExport::fileName(input.period, QStringLiteral("pdf"));
    const PdfReportContent content = HistoryExport::pdf(input);
    // The worker thread has no owner: it deletes itself when done. What it made reaches this exporter only while
    // the exporter lives (the connection goes with it).
    auto result = std::make_shared<PdfBytes>();
    QThread *worker = QThread::create([content, result] { *result = renderPdf(content); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Using this as context runs the lambda in the exporter's thread, so m_busy needs no lock. The
    // result is read only after the worker has finished writing it.
    connect(worker, &QThread::finished, this, [this, result, name] {
        m_busy = false;
        Q_EMIT busyChanged(false);
        // An empty file without an error message counts as a failure too, and gets a general text.
        if (!result->error.isEmpty() || result->bytes.isEmpty()) {
            Q_EMIT failed(result->error.isEmpty() ? QStringLiteral("Failed to write the PDF report") : result->error);
            return;
        }
        const SavedFile file = DownloadsFolder(m_dir).save(name, result->bytes);
        if (file.ok)
            Q_EMIT saved(file.fileName, true);
        else
            Q_EMIT failed(file.error);
    });
    worker->start();
}

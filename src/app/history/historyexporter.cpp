#include "app/history/historyexporter.h"

#include "app/export/downloadsfolder.h"
#include "app/export/pdfreport.h"

#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

namespace {

struct PdfBytes
{
    QByteArray bytes;
    QString error;
};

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
    if (m_busy)
        return;
    m_busy = true;
    Q_EMIT busyChanged(true);
    const QString name = HistoryExport::fileName(input.period, QStringLiteral("pdf"));
    const PdfReportContent content = HistoryExport::pdf(input, QStringLiteral(":/images/logo.svg"));
    // The watcher belongs to this exporter: when it is destroyed the result is never delivered.
    auto *watcher = new QFutureWatcher<PdfBytes>(this);
    connect(watcher, &QFutureWatcher<PdfBytes>::finished, this, [this, watcher, name] {
        const PdfBytes result = watcher->result();
        watcher->deleteLater();
        m_busy = false;
        Q_EMIT busyChanged(false);
        if (!result.error.isEmpty() || result.bytes.isEmpty()) {
            Q_EMIT failed(result.error.isEmpty() ? QStringLiteral("Failed to write the PDF report") : result.error);
            return;
        }
        const SavedFile file = DownloadsFolder(m_dir).save(name, result.bytes);
        if (file.ok)
            Q_EMIT saved(file.fileName, true);
        else
            Q_EMIT failed(file.error);
    });
    watcher->setFuture(QtConcurrent::run(renderPdf, content));
}

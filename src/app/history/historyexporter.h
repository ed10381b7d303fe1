#pragma once

#include "app/history/historyexport.h"

#include <QObject>
#include <QString>

/// Saves the history journal to the Downloads folder: the CSV at once, the PDF laid out and written on a worker
/// thread so that thousands of rows do not freeze the window. An answer arriving after the exporter is gone is
/// dropped.
class HistoryExporter : public QObject
{
    Q_OBJECT
public:
    explicit HistoryExporter(QString downloadsDir, QObject *parent = nullptr);
    ~HistoryExporter() override;

    void exportCsv(const HistoryExportInput &input);
    void exportPdf(const HistoryExportInput &input);
    /// A PDF is being written.
    bool busy() const { return m_busy; }
    QString downloadsDir() const { return m_dir; }

Q_SIGNALS:
    void busyChanged(bool busy);
    void saved(const QString &fileName, bool pdf);
    void failed(const QString &error);

private:
    QString m_dir;
    bool m_busy = false;
};

#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

/// A table column of the report: its title, width in millimetres (0 = a share of the rest of the width), alignment
/// and whether its body text is bold.
struct PdfColumn
{
    QString title;
    double widthMm = 0;
    bool rightAligned = false;
    bool bold = false;
};

/// A body cell; an invalid colour gives the default body text colour.
struct PdfCell
{
    QString text;
    QColor color;
};

/// One cell of the summary box on the first page: the label (shown in upper case) and the value in its colour.
struct PdfSummaryItem
{
    QString label;
    QString value;
    QColor color;
};

/// What a report shows; the frame around it is the same for every report.
struct PdfReportContent
{
    QString title;       // e.g. "TRADING HISTORY REPORT"
    QString period;      // header line "{period}  |  {account}  |  Page {page} of {pages}"
    QString account;     // shown in that line after the period
    QDateTime generated; // local time, written "Generated: {en-IN date-time}  |  Quorvex Enterprise — Confidential"
    QList<PdfSummaryItem> summary; // the summary box on page 1 (empty = no box, the table starts under the band)
    QList<PdfColumn> columns;
    QList<QList<PdfCell>> rows;
    /// The application logo (PNG); when it cannot be drawn the header band goes on without it.
    QString logoPath = QStringLiteral(":/images/logo.png");
};

/// Lays out and writes the terminal's one PDF report layout (A4 landscape) with QPdfWriter.
///
/// Every page has the blue header band (logo, name, title, period, account, "Page {page} of {pages}") and the grey
/// footer band (generated time, "Page {page} / {pages}"); page 1 carries the summary box; the table runs across as
/// many pages as it needs with its column header row repeated on each. Text is Noto Sans (shipped with the terminal,
/// Noto Sans Devanagari for Indian names) and stays selectable. Needs a QGuiApplication.
class PdfReport
{
public:
    /// Writes the report to `path`, replacing the file there. False with `error` set when it cannot be written.
    static bool write(const PdfReportContent &content, const QString &path, QString *error = nullptr);
    /// The report as the bytes of a PDF file (for DownloadsFolder::save()); empty when it cannot be produced.
    static QByteArray bytes(const PdfReportContent &content);
    /// The pages write() produces.
    static int pageCount(const PdfReportContent &content);
};

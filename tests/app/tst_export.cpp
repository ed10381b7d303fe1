// The export module: CSV bytes and formula-safe cells, saving into the Downloads folder without ever overwriting,
// and the PDF report checked from the outside with poppler (page count, repeated bands and header row, elision,
// selectable text, the band's colour).

#include "app/export/csvwriter.h"
#include "app/export/downloadsfolder.h"
#include "app/export/pdfreport.h"
#include "model/format.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An unreadable file gives the same empty result as an empty one, so the tests compare with
// contents that are not empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a poppler tool; empty output when it fails.
QString run(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(tool), arguments);
    // waitForFinished() returns false both for a tool that could not start and for one still
    // running after 30 s.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Giving the same number as first and last page limits the text to that page, and the final "-"
// sends it to standard output, where run() picks it up.
QString pageText(const QString &pdf, int page)
{
    const QString n = QString::number(page);
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf, QStringLiteral("-")});
}

int pdfinfoPages(const QString &pdf)
{
    // The multiline option lets ^ match at the start of a line inside the output. Without a match
    // the result is -1, so a failed tool cannot pass for a page count.
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(run(QStringLiteral("pdfinfo"), {pdf}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Too long for its column, so that pdfThreePages can look for the cut: "…" has to be there and the
// tail "EXPIRY SERIES" gone.
const QString kLongScript = QStringLiteral("NIFTY 25 DEC 2025 24000 CE WEEKLY EXPIRY SERIES");

// A report shaped like the account history: 17 columns, the eight totals, and `rows` rows.
PdfReportContent historyReport(int rows, bool withSummary = true)
{
    PdfReportContent content;
    content.title = QStringLiteral("TRADING HISTORY REPORT");
    content.period = QStringLiteral("Last 30 Days");
    content.account = QStringLiteral("Ramesh Kumar");
    content.generated = QDateTime(QDate(2026, 1, 5), QTime(14, 30, 15));
    // Leaving out the summary makes room for rows: page 1 then holds 26 instead of 23, as
    // pageCountAgreesWithTheFile_data expects.
    if (withSummary) {
        content.summary = {{QStringLiteral("Deposit"), QStringLiteral("1,25,000.00"), QColor(5, 150, 80)},
                           {QStringLiteral("Withdraw"), QStringLiteral("20,000.00"), QColor(220, 50, 50)},
                           {QStringLiteral("Adjustment"), QStringLiteral("0.00"), QColor(100, 120, 160)},
                           {QStringLiteral("Credit In"), QStringLiteral("5,000.00"), QColor(14, 130, 200)},
                           {QStringLiteral("Credit Out"), QStringLiteral("0.00"), QColor(180, 120, 20)},
                           {QStringLiteral("Comm."), QStringLiteral("-1,240.50"), QColor(220, 50, 50)},
                           {QStringLiteral("Gross PnL"), QStringLiteral("+12,480.00"), QColor(5, 150, 80)},
                           {QStringLiteral("Net PnL"), QStringLiteral("+11,239.50"), QColor(5, 100, 200)}};
    }
    // Widths and titles are paired by index, 17 of each, so a column added to one list needs its
    // partner at the same place in the other. The indexes 1 (Script) and 14 (PnL) used below
    // depend on this order too.
    const QList<double> widths = {26, 24, 10, 11, 20, 16, 18, 16, 16, 26, 14, 18, 18, 14, 18, 12, 0};
    const QStringList titles = {"Time",        "Script", "ID",  "History",   "Type",     "Amount/Qty",
                                "Open Price",  "SL",     "TP",  "Open Time", "Duration", "Close Price",
                                "Commissions", "Open C", "PnL", "Open Tkt",  "Comment"};
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const bool right =
            QStringList{"Amount/Qty", "Open Price", "SL", "TP", "Close Price", "Commissions", "Open C", "PnL"}.contains(
                titles.at(i));
        content.columns.append({titles.at(i), widths.at(i), right, i == 1 || i == 14});
    }
    for (int r = 0; r < rows; ++r) {
        QList<PdfCell> row;
        // The filler text names its column and its row, counted from 0: the first cell of the last
        // of 54 rows reads "Tim 53".
        for (const QString &title : titles)
            row.append({QStringLiteral("%1 %2").arg(title.left(3)).arg(r), QColor()});
        row[1].text = r == 0 ? kLongScript : QStringLiteral("RELIANCE");
        row[14] = {QStringLiteral("+120.50"), QColor(5, 150, 80)};
        content.rows.append(row);
    }
    return content;
}

} // namespace

// The CSV tests compare exact bytes, the folder tests save into temporary directories that are
// removed afterwards, and most PDF tests write a report from historyReport() and let poppler read
// it back. Those tests skip themselves where the tools are not found, so a run without poppler
// says nothing about the page layout.
class TestExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers the quoted format in one piece: a byte order mark, a line feed after each line,
    // quotes around cells and doubled inside them, an empty cell as "". A title from addLine()
    // keeps its leading "=", while addRow() puts an apostrophe before a cell that looks like a
    // formula but leaves "-12.50" and "+3.00" as numbers.
    void csvBytes()
    {
        CsvWriter csv;
        csv.addLine(QStringLiteral("QUORVEX ENTERPRISE"));
        csv.addEmptyLine();
        csv.addLine(QStringLiteral("=== TRADE HISTORY ==="));
        csv.addRow({QStringLiteral("Script"), QStringLiteral("Comment"), QStringLiteral("PnL")});
        csv.addRow({QStringLiteral("RELIANCE \"EQ\""), QString(), QStringLiteral("-12.50")});
        csv.addRow({QStringLiteral("=HYPERLINK(\"http://x.example\",\"y\")"), QStringLiteral("@cmd"),
                    QStringLiteral("+3.00")});
        csv.addRow({QStringLiteral("₹ रमेश — ok")});
        const QByteArray expected =
            "\xEF\xBB\xBF"
            "\"QUORVEX ENTERPRISE\"\n"
            "\n"
            "\"=== TRADE HISTORY ===\"\n"
            "\"Script\",\"Comment\",\"PnL\"\n"
            "\"RELIANCE \"\"EQ\"\"\",\"\",\"-12.50\"\n"
            "\"'=HYPERLINK(\"\"http://x.example\"\",\"\"y\"\")\",\"'@cmd\",\"+3.00\"\n"
            "\"\xE2\x82\xB9 \xE0\xA4\xB0\xE0\xA4\xAE\xE0\xA5\x87\xE0\xA4\xB6 \xE2\x80\x94 ok\"\n";
        QCOMPARE(csv.bytes(), expected);
    }

    void emptyCsvIsTheMarkAlone() { QCOMPARE(CsvWriter().bytes(), QByteArray("\xEF\xBB\xBF")); }

    // Cells added this way come bare and get quotes only where needed: "a,b" for its comma, "10"
    // not. The line feed stays between the lines and is left out after the last.
    void csvWithoutFinalLineFeed()
    {
        CsvWriter csv;
        csv.setFinalLineFeed(false);
        csv.addCells({{QStringLiteral("Client"), false}, {QStringLiteral("Qty"), false}});
        csv.addCells({{QStringLiteral("a,b"), false}, {QStringLiteral("10"), false}});
        // The mark needs a literal of its own: a hex escape takes in all hex digits that follow,
        // so "\xBF" right before the C of Client would be read as one value too large for a char.
        QCOMPARE(csv.bytes(),
                 QByteArray("\xEF\xBB\xBF"
                            "Client,Qty\n"
                            "\"a,b\",10"));
    }

    // The first character decides: =, @, + and - get an apostrophe in front, unless the whole text
    // is a plain signed number. So "-12.50" and "-7" stay, while "+91 98765 43210", "-2+3" and a
    // lone "-" are marked. A sign further in, as in "a=b", does not count.
    void safeCell_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain text") << "RELIANCE"
                                    << "RELIANCE";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("formula") << "=1+2"
                                 << "'=1+2";
        QTest::newRow("hyperlink") << "=HYPERLINK(\"x\")"
                                   << "'=HYPERLINK(\"x\")";
        QTest::newRow("at command") << "@cmd"
                                    << "'@cmd";
        QTest::newRow("plus text") << "+91 98765 43210"
                                   << "'+91 98765 43210";
        QTest::newRow("minus text") << "-2+3"
                                    << "'-2+3";
        QTest::newRow("lone minus") << "-"
                                    << "'-";
        QTest::newRow("negative number") << "-12.50"
                                         << "-12.50";
        QTest::newRow("signed gain") << "+3.00"
                                     << "+3.00";
        QTest::newRow("integer") << "-7"
                                 << "-7";
        QTest::newRow("inner equals") << "a=b"
                                      << "a=b";
        QTest::newRow("exponent is text") << "-1e5"
                                          << "'-1e5";
    }

    // safeCell() only adds the apostrophe. The inner quotes of the hyperlink case stay single here
    // and are doubled when the row is written, as csvBytes shows.
    void safeCell()
    {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(CsvWriter::safeCell(cell), written);
    }

    // The number goes before the extension and starts at 1 with the second file of that name; a
    // name without an extension gets it at the end.
    void downloadsNeverOverwrite()
    {
        QTemporaryDir tmp;
        const DownloadsFolder folder(tmp.filePath(QStringLiteral("Downloads"))); // created on first save
        const SavedFile first = folder.save(QStringLiteral("a.csv"), "one");
        const SavedFile second = folder.save(QStringLiteral("a.csv"), "two");
        const SavedFile third = folder.save(QStringLiteral("a.csv"), "three");
        QVERIFY2(first.ok && second.ok && third.ok, qPrintable(first.error + second.error + third.error));
        QCOMPARE(first.fileName, QStringLiteral("a.csv"));
        QCOMPARE(second.fileName, QStringLiteral("a (1).csv"));
        QCOMPARE(third.fileName, QStringLiteral("a (2).csv"));
        // Read back after all three saves, so it shows that the later ones left the first file
        // alone.
        QCOMPARE(readAll(first.path), QByteArray("one"));
        QCOMPARE(readAll(third.path), QByteArray("three"));
        QCOMPARE(DownloadsFolder::numberedName(QStringLiteral("README"), 1), QStringLiteral("README (1)"));
    }

    // Only the last part of a path is kept as the file name, and a backslash separates parts just
    // as a slash does.
    void downloadsStayInTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("saved");
        QTest::newRow("parent path") << "../../x.csv"
                                     << "x.csv";
        QTest::newRow("windows path") << "..\\..\\x.csv"
                                      << "x.csv";
        QTest::newRow("absolute") << "/etc/x.pdf"
                                  << "x.pdf";
    }

    void downloadsStayInTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, saved);
        QTemporaryDir tmp;
        // The folder lies two levels below the temporary directory: followed literally,
        // "../../x.csv" would land in that directory itself, where the last check looks for stray
        // files. Neither level exists yet, so save() has to create both.
        const QString dir = tmp.filePath(QStringLiteral("in/Downloads"));
        const SavedFile result = DownloadsFolder(dir).save(name, "x");
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.fileName, saved);
        QCOMPARE(QFileInfo(result.path).absolutePath(), QDir(dir).absolutePath());
        QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList()); // nothing escaped upwards
    }

    void downloadsReportFailures()
    {
        QTemporaryDir tmp;
        QFile blocker(tmp.filePath(QStringLiteral("Downloads")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be: not writable, even as root
        blocker.close();
        const SavedFile blocked = DownloadsFolder(blocker.fileName()).save(QStringLiteral("a.csv"), "x");
        QVERIFY(!blocked.ok);
        QVERIFY(!blocked.error.isEmpty());
        // This directory does exist, so the failure comes from the name: "../.." holds no file
        // name to keep.
        const SavedFile nameless = DownloadsFolder(tmp.path()).save(QStringLiteral("../.."), "x");
        QVERIFY(!nameless.ok);
        QVERIFY(!nameless.error.isEmpty());
    }

    void pdfThreePages()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("poppler-utils is not installed");
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("report.pdf"));
        const PdfReportContent content = historyReport(54); // 23 rows below the summary, 26 on page 2, 5 on page 3
        QString error;
        QVERIFY2(PdfReport::write(content, pdf, &error), qPrintable(error));
        // pageCount() works from the content and pdfinfo from the written file, and the two have
        // to agree.
        QCOMPARE(PdfReport::pageCount(content), 3);
        QCOMPARE(pdfinfoPages(pdf), 3);

        const QString first = pageText(pdf, 1);
        QVERIFY2(first.contains(QStringLiteral("Page 1 of 3")), qPrintable(first));
        QVERIFY(first.contains(QStringLiteral("Generated: ") + Format::enInDateTime(content.generated)));
        // The summary prints its labels in capitals, so "Net PnL" is found as "NET PNL".
        QVERIFY(first.contains(QStringLiteral("NET PNL")));
        QVERIFY(first.contains(QStringLiteral("+11,239.50")));
        QVERIFY(first.contains(QStringLiteral("…"))); // the long script name is cut
        // The name is shortened in the text itself; one that was merely clipped when drawn could
        // still be extracted in full.
        QVERIFY(!first.contains(QStringLiteral("EXPIRY SERIES")));
        const QString second = pageText(pdf, 2);
        QVERIFY2(second.contains(QStringLiteral("Page 2 of 3")), qPrintable(second));
        QVERIFY(second.contains(QStringLiteral("Page 2 / 3")));
        QVERIFY(!second.contains(QStringLiteral("NET PNL"))); // the summary is on page 1 only
        const QString third = pageText(pdf, 3);
        QVERIFY(third.contains(QStringLiteral("Page 3 / 3")));
        // Body cells hold only short fillers such as "Ope 53" and "Clo 53", so the full titles
        // show that the header row is repeated on this page.
        QVERIFY(third.contains(QStringLiteral("Open Price")) && third.contains(QStringLiteral("Close Price")));
        QVERIFY(third.contains(QStringLiteral("Tim 53"))); // the last row
    }

    void pdfTextIsInPointsAndTheBandIsBlue()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("poppler-utils is not installed");
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("report.pdf"));
        QVERIFY(PdfReport::write(historyReport(3), pdf));

        // "Quorvex Enterprise" starts 24 mm from the left edge, set in 14 pt (the box is about ascent + descent)
        const QString boxes = run(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                   QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
        // Captures xMin, yMin and yMax in that order, so the height below is the third capture
        // minus the second.
        const QRegularExpression word(QStringLiteral(
            "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">Quorvex</word>"));
        const QRegularExpressionMatch match = word.match(boxes);
        QVERIFY2(match.hasMatch(), qPrintable(boxes.left(2000)));
        // 24 mm is 24 * 72 / 25.4 = 68.03 points, and the word may be off by less than one point.
        QVERIFY(qAbs(match.captured(1).toDouble() - 24 * 72 / 25.4) < 1.0);
        const double height = match.captured(3).toDouble() - match.captured(2).toDouble();
        QVERIFY2(height > 13 && height < 22, qPrintable(QString::number(height)));

        const QString prefix = tmp.filePath(QStringLiteral("page"));
        // This tool writes an image file and no text, so the result of run() is not used; the null
        // check on the image catches a failure.
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), QStringLiteral("-f"),
             QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdf, prefix});
        const QImage page(prefix + QStringLiteral("-1.png"));
        QVERIFY(!page.isNull());
        // A4 landscape at 50 dpi; 150 mm across and 4 mm down lies in the open band
        QVERIFY(qAbs(page.width() - 585) <= 1 && qAbs(page.height() - 413) <= 1);
        // At 50 dpi a millimetre is 50 / 25.4 = 1.97 pixels, so 150 mm and 4 mm give pixel (295,
        // 8), just as 297 by 210 mm give about 585 by 413.
        QCOMPARE(page.pixelColor(295, 8), QColor(0, 102, 204));
        // The check asks only for a colour other than the band's, so it holds for a different logo
        // as long as this spot is not the same blue.
        const QColor logo = page.pixelColor(26, 20); // the logo's face, 13 mm across, 10 mm down
        QVERIFY2(logo != QColor(0, 102, 204), "the logo is drawn on the band");
    }

    // Each limit is tried from both sides: 23 and 24 rows with the summary, 26 and 27 without it.
    // A table with no rows still makes one page.
    void pageCountAgreesWithTheFile_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<int>("pages");
        QTest::newRow("empty table") << 0 << true << 1;
        QTest::newRow("page 1 full") << 23 << true << 1;
        QTest::newRow("one row over") << 24 << true << 2;
        QTest::newRow("no summary, page 1 full") << 26 << false << 1;
        QTest::newRow("no summary, one row over") << 27 << false << 2;
    }

    void pageCountAgreesWithTheFile()
    {
        QFETCH(int, rows);
        QFETCH(bool, summary);
        QFETCH(int, pages);
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("poppler-utils is not installed");
        QTemporaryDir tmp;
        const PdfReportContent content = historyReport(rows, summary);
        // The report comes from bytes() here, while the other PDF tests use write(), so both ways
        // of producing the file are covered.
        const SavedFile saved = DownloadsFolder(tmp.path()).save(QStringLiteral("r.pdf"), PdfReport::bytes(content));
        QVERIFY(saved.ok);
        QCOMPARE(PdfReport::pageCount(content), pages);
        QCOMPARE(pdfinfoPages(saved.path), pages);
    }

    // A logo path that leads nowhere is not an error, and write() still succeeds. Only the "%PDF"
    // at the start of the file is checked, so this test runs without poppler.
    void missingLogoLeavesTheBand()
    {
        QTemporaryDir tmp;
        PdfReportContent content = historyReport(2);
        content.logoPath = tmp.filePath(QStringLiteral("nowhere.png"));
        const QString pdf = tmp.filePath(QStringLiteral("report.pdf"));
        QString error;
        QVERIFY2(PdfReport::write(content, pdf, &error), qPrintable(error));
        QVERIFY(readAll(pdf).startsWith("%PDF"));
    }
};

QTEST_MAIN(TestExport)
#include "tst_export.moc"

/*
 * Draws a report as an A4 landscape PDF and delivers it as bytes or as a file. Both routes go
 * through render(), which asks PdfReportLayout for the page split and lets one PagePainter draw
 * page after page: table, summary box on the first page, then the bands. Positions are held in
 * millimetres and turned into device units just before drawing, while text is measured on the same
 * device so that both can be compared. The page count is known before the first page is drawn,
 * which is why "of N" can be printed straight away.
 */
#include "app/export/pdfreport.h"

#include "app/export/pdfreportlayout.h"
#include "model/format.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

namespace {

using L = PdfReportLayout;

constexpr int kResolution = 1200; // dots per inch of the writer; sizes below are in mm and points regardless

const QColor kBand(0, 102, 204);
const QColor kBandSoftText(200, 225, 255);
const QColor kFooterFace(240, 244, 248);
const QColor kFooterText(120, 130, 145);
const QColor kSummaryFace(248, 250, 252);
const QColor kSummaryEdge(220, 228, 240);
const QColor kSummaryLabel(100, 115, 135);
const QColor kHeadFace(235, 240, 248);
const QColor kHeadText(40, 55, 80);
const QColor kHeadGrid(180, 195, 220);
const QColor kBodyText(30, 41, 59);
const QColor kBodyGrid(220, 228, 240);
const QColor kStripe(248, 250, 253);

constexpr QLatin1String kFamily("Noto Sans");
constexpr QLatin1String kDevanagariFamily("Noto Sans Devanagari");

// The shipped Noto fonts are registered once per application (the kit's Theme may have done it already).
// Noto Sans stands in for Helvetica, which Windows does not have: the same metrics on every machine, and the
// rupee sign, dashes and Indian names all have glyphs.
void registerFonts()
{
    // The list is read once and each family is tested separately, so one that is already
    // registered is not loaded again.
    const QStringList families = QFontDatabase::families();
    if (!families.contains(kFamily)) {
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NotoSans-Regular.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NotoSans-Bold.ttf"));
    }
    if (!families.contains(kDevanagariFamily)) {
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NotoSansDevanagari-Regular.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/NotoSansDevanagari-Bold.ttf"));
    }
}

QFont reportFont(double points, bool bold)
{
    QFont font;
    // The order matters: Noto Sans serves first, and glyphs it lacks, such as Devanagari letters,
    // come from the second family.
    font.setFamilies({QString(kFamily), QString(kDevanagariFamily)});
    font.setStyleHint(QFont::SansSerif);
    // Hinting would snap glyphs to a pixel grid; without it text widths scale evenly with the
    // point size, which the shrinking in cell() relies on.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPointSizeF(points); // resolved against the writer's resolution: true typographic points
    font.setBold(bold);
    return font;
}

/// Paints one page of the report in millimetres on the writer's device units.
class PagePainter
{
public:
    // Painter and content are held by reference and must outlive this object. columnWidths()
    // returns one width per column in the same order, so m_widths can be indexed with any column
    // index of the content.
    PagePainter(QPainter &painter, const PdfReportContent &content, int pages)
        : m_p(painter)
        , m_content(content)
        , m_pages(pages)
        , m_widths(L::columnWidths(content.columns))
        , m_logo(content.logoPath) // read once: the PDF then holds the image once, not once per page
    {
    }

    void table(const L::PageRows &rows, double top);
    void summaryBox();
    void bands(int pageIndex);

private:
    // An inch is 25.4 mm, so 25.4 mm gives 1200 units and 1 mm about 47.2. The factor must use the
    // resolution set on the writer, or the drawing would no longer match the page.
    double dev(double mm) const { return mm * kResolution / 25.4; }
    QRectF devRect(double x, double y, double w, double h) const { return {dev(x), dev(y), dev(w), dev(h)}; }
    // Measured against the painter's own device, so the widths come out in the units of dev() and
    // can be subtracted from them.
    QFontMetricsF metrics(const QFont &font) const { return QFontMetricsF(font, m_p.device()); }
    double textWidth(const QFont &font, const QString &text) const { return metrics(font).horizontalAdvance(text); }

    enum class Anchor { Left, Centre, Right };
    /// Text whose baseline is at y mm, anchored at x mm.
    void write(double x, double y, const QString &text, const QFont &font, const QColor &color, Anchor anchor);
    // How a cell looks and how far its text may give way. With the defaults the minimum size
    // equals the table's full size and both paddings are equal, so a text that is too long is
    // simply cut; table() loosens this for the column titles.
    struct CellStyle
    {
        QFont font;
        QColor text;
        QColor fill; // invalid: none
        QColor grid;
        double gridMm = 0.2;
        double paddingMm = L::cellPaddingH;
        double tightPaddingMm = L::cellPaddingH;
        double minPoints = L::tableFontPt;
    };
    /// One table cell: fill, grid and one line of text, elided to the cell's inner width.
    void cell(const QRectF &mmRect, const QString &text, bool right, const CellStyle &style);
    void headerBand(int page);
    void footerBand(int page);

    QPainter &m_p;
    const PdfReportContent &m_content;
    int m_pages;
    QList<double> m_widths;
    QImage m_logo;
};

// The text is not shortened here, so a caller with text of open length has to fit it first, as
// headerBand() does with the account. For Right and Centre the measured width is taken off x,
// because drawText() starts at the left end of the baseline.
void PagePainter::write(double x, double y, const QString &text, const QFont &font, const QColor &color, Anchor anchor)
{
    const double width = textWidth(font, text);
    double left = dev(x);
    if (anchor == Anchor::Right)
        left -= width;
    else if (anchor == Anchor::Centre)
        left -= width / 2;
    m_p.setFont(font);
    m_p.setPen(color);
    m_p.drawText(QPointF(left, dev(y)), text);
}

// The order is fill, grid, text, so the fill cannot cover the lines or the letters. An empty text
// still gets its fill and grid, which keeps the table's frame closed.
void PagePainter::cell(const QRectF &mmRect, const QString &text, bool right, const CellStyle &style)
{
    const QRectF box = devRect(mmRect.x(), mmRect.y(), mmRect.width(), mmRect.height());
    if (style.fill.isValid())
        m_p.fillRect(box, style.fill);
    m_p.setPen(QPen(style.grid, dev(style.gridMm)));
    m_p.setBrush(Qt::NoBrush);
    m_p.drawRect(box);
    if (text.isEmpty())
        return;

    // A text too long at full size first shrinks (down to minPoints), then takes the tighter padding, then is cut.
    QFont font = style.font;
    double padding = dev(style.paddingMm);
    // Captures font and padding by reference, so each call measures the values the loop below has
    // just set.
    const auto fits = [&] { return metrics(font).horizontalAdvance(text) <= box.width() - 2 * padding; };
    // Each round starts again at full size with its own padding. A title at 6.5 pt is tried at
    // 6.5, 6.25, 6.0, 5.75 and 5.5 pt with 2 mm padding, then through the same sizes with 1 mm. If
    // nothing fits, the smallest size and the tight padding stay in force for the cut below.
    for (const double paddingMm : {style.paddingMm, style.tightPaddingMm}) {
        padding = dev(paddingMm);
        font.setPointSizeF(style.font.pointSizeF());
        while (!fits() && font.pointSizeF() - 0.25 >= style.minPoints - 1e-9)
            font.setPointSizeF(font.pointSizeF() - 0.25);
        if (fits())
            break;
    }
    const double inner = box.width() - 2 * padding;
    // A column narrower than its two paddings, for example a flexible one left with no width,
    // shows only its grid.
    if (inner <= 0)
        return;
    const QFontMetricsF fm = metrics(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, inner);
    if (shown.isEmpty())
        return;
    // Centres the line by its ascent plus descent; the baseline lies one ascent below the top of
    // that block.
    const double baseline = box.top() + (box.height() - fm.ascent() - fm.descent()) / 2 + fm.ascent();
    const double left = right ? box.right() - padding - fm.horizontalAdvance(shown) : box.left() + padding;
    m_p.setFont(font);
    m_p.setPen(style.text);
    m_p.drawText(QPointF(left, baseline), shown);
}

// Draws the title row at `top` and then the given slice of body rows directly beneath it. The row
// height is the one paginate() counted with, so the slice ends above the footer band. Both passes
// advance x by the same widths, which keeps titles and values in line.
void PagePainter::table(const L::PageRows &rows, double top)
{
    const double rowHeight = L::rowHeight();
    // Column titles are the report's own labels: they shrink a little and take less padding before they are cut.
    CellStyle head{reportFont(L::tableFontPt, true), kHeadText, kHeadFace, kHeadGrid, 0.3};
    head.tightPaddingMm = L::headerTightPaddingH;
    head.minPoints = L::headerMinFontPt;
    double x = L::marginLeft;
    for (qsizetype c = 0; c < m_content.columns.size(); ++c) {
        const PdfColumn &column = m_content.columns.at(c);
        cell(QRectF(x, top, m_widths.at(c), rowHeight), column.title, column.rightAligned, head);
        x += m_widths.at(c);
    }

    CellStyle body{reportFont(L::tableFontPt, false), kBodyText, QColor(), kBodyGrid, 0.2};
    const QFont bodyFont = body.font;
    const QFont boldFont = reportFont(L::tableFontPt, true);
    double y = top + rowHeight;
    for (int r = rows.first; r < rows.first + rows.count; ++r) {
        const QList<PdfCell> &cells = m_content.rows.at(r);
        // The stripe follows the row's index in the whole report, not its place on the page, so
        // the alternation carries on across a page break. The fill is reset for even rows because
        // the one style object is reused.
        body.fill = r % 2 == 1 ? kStripe : QColor();
        x = L::marginLeft;
        for (qsizetype c = 0; c < m_content.columns.size(); ++c) {
            const PdfColumn &column = m_content.columns.at(c);
            // A row with fewer cells than there are columns is filled up with empty ones; surplus
            // cells are ignored.
            const PdfCell data = c < cells.size() ? cells.at(c) : PdfCell();
            // Font and colour are set anew for each cell, otherwise a bold or coloured cell would
            // pass its look on to the next.
            body.font = column.bold ? boldFont : bodyFont;
            body.text = data.color.isValid() ? data.color : kBodyText;
            cell(QRectF(x, y, m_widths.at(c), rowHeight), data.text, column.rightAligned, body);
            x += m_widths.at(c);
        }
        y += rowHeight;
    }
}

// Must not be called with an empty summary, since the cell width is divided by the number of
// items; render() checks this. The box spans 24 to 40 mm from the top of the page, and the table
// below it starts at 43 mm.
void PagePainter::summaryBox()
{
    const double width = L::pageWidth - 12;
    QPainterPath box;
    box.addRoundedRect(devRect(6, 24, width, 16), dev(1.5), dev(1.5));
    m_p.setPen(QPen(kSummaryEdge, dev(0.3)));
    m_p.setBrush(kSummaryFace);
    m_p.drawPath(box);
    m_p.setBrush(Qt::NoBrush);

    const QFont labelFont = reportFont(6, true);
    const QFont valueFont = reportFont(9, true);
    const double cellWidth = width / m_content.summary.size();
    for (qsizetype i = 0; i < m_content.summary.size(); ++i) {
        const PdfSummaryItem &item = m_content.summary.at(i);
        // The middle of the i-th equal share: with four items each share is 285 / 4 = 71.25 mm
        // wide, so the first two centres lie at 41.625 and 112.875 mm.
        const double centre = 6 + cellWidth * (i + 0.5);
        write(centre, 29.5, item.label.toUpper(), labelFont, kSummaryLabel, Anchor::Centre);
        write(centre, 37, item.value, valueFont, item.color.isValid() ? item.color : kBodyText, Anchor::Centre);
    }
}

// Lays the name and protocol line out from the left and the title and page line from the right
// edge. Both sides share the baselines at 10 and 15 mm, so on the lower one the account has to fit
// between them.
void PagePainter::headerBand(int page)
{
    const double right = L::pageWidth - 10;
    m_p.fillRect(devRect(0, 0, L::pageWidth, L::headerBandHeight), kBand);
    // A logo that could not be loaded gives a null image; the texts keep their place and the space
    // stays blue.
    if (!m_logo.isNull())
        m_p.drawImage(devRect(6, 3, 14, 14), m_logo);

    const QFont nameFont = reportFont(14, true);
    const QFont smallFont = reportFont(7, false);
    const QString protocol = QStringLiteral("Operational Workspace Protocol");
    write(24, 10, QStringLiteral("Quorvex Enterprise"), nameFont, Qt::white, Anchor::Left);
    write(24, 15, protocol, smallFont, kBandSoftText, Anchor::Left);
    write(right, 10, m_content.title, reportFont(11, true), Qt::white, Anchor::Right);

    // A long account name gives way before it runs into the texts on the left; the page numbers always show.
    const QString pageText = QStringLiteral("  |  Page %1 of %2").arg(page).arg(m_pages);
    const QString lead = m_content.period + QStringLiteral("  |  ");
    // The space between the left text's start at 24 mm and the right edge at 287 mm, less a 6 mm
    // gap, gives 257 mm. The protocol, the period and the page numbers take their widths from
    // that, and the account gets what remains. The result can be negative with a long period,
    // hence the qMax() below.
    const double room = dev(right - 24 - 6) - textWidth(smallFont, protocol) - textWidth(smallFont, lead + pageText);
    const QString account = metrics(smallFont).elidedText(m_content.account, Qt::ElideRight, qMax(0.0, room));
    write(right, 15, lead + account + pageText, smallFont, kBandSoftText, Anchor::Right);
}

// The band covers 202 to 210 mm. The table keeps clear of it because the layout's bottom margin of
// 12 mm ends the rows at 198 mm or higher.
void PagePainter::footerBand(int page)
{
    const double top = L::pageHeight - L::footerBandHeight;
    const double baseline = L::pageHeight - 2.5;
    m_p.fillRect(devRect(0, top, L::pageWidth, L::footerBandHeight), kFooterFace);
    const QFont font = reportFont(6.5, false);
    const QString generated = QStringLiteral("Generated: %1  |  Quorvex Enterprise — Confidential")
                                  .arg(Format::enInDateTime(m_content.generated));
    write(8, baseline, generated, font, kFooterText, Anchor::Left);
    write(L::pageWidth - 8, baseline, QStringLiteral("Page %1 / %2").arg(page).arg(m_pages), font, kFooterText,
          Anchor::Right);
}

void PagePainter::bands(int pageIndex)
{
    // Pages are counted from 0 in the code and from 1 in print.
    headerBand(pageIndex + 1);
    footerBand(pageIndex + 1);
}

// Returns false when painting cannot start or end; `error` may be null and is filled only when the
// start fails. The device must already be open for writing and stay so until this returns, since
// the PDF is completed when painting ends.
bool render(const PdfReportContent &content, QIODevice *device, QString *error)
{
    registerFonts();
    QPdfWriter writer(device);
    writer.setResolution(kResolution);
    // Resolution and layout are set before begin(), so they apply to the first page too. Zero
    // margins put the painter's origin at the corner of the paper, which the layout's coordinates
    // assume.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    writer.setTitle(content.title);
    writer.setCreator(QStringLiteral("Quorvex Enterprise"));

    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("Cannot start the PDF report");
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const bool hasSummary = !content.summary.isEmpty();
    // There is at least one page even without rows, so the loop below draws a title row and bands
    // for an empty report.
    const QList<L::PageRows> pages = L::paginate(int(content.rows.size()), hasSummary);
    PagePainter page(painter, content, int(pages.size()));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // begin() has already opened the first page; calling newPage() for it as well would leave
        // a blank sheet in front.
        if (i > 0)
            writer.newPage();
        // the table first, the bands over it last: they carry the final page count
        const bool withSummary = i == 0 && hasSummary;
        page.table(pages.at(i), withSummary ? L::tableTopWithSummary : L::tableTop);
        if (withSummary)
            page.summaryBox();
        page.bands(int(i));
    }
    return painter.end();
}

} // namespace

// Collects the PDF in memory. The buffer writes straight into `data`, and render() has destroyed
// its writer by the time it returns, so the array is complete before it is handed on.
QByteArray PdfReport::bytes(const PdfReportContent &content)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!render(content, &buffer, nullptr))
        return {};
    buffer.close();
    return data;
}

bool PdfReport::write(const PdfReportContent &content, const QString &path, QString *error)
{
    // The report is built in memory before the target is opened, so a failed render leaves an
    // existing file as it was. Once opened with Truncate the old content is gone.
    const QByteArray data = bytes(content);
    if (data.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot produce the PDF report");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    // QFile buffers what it is given, so a full disk may show only at flush(); checking the byte
    // count alone could miss it.
    if (file.write(data) != data.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        file.close();
        file.remove(); // a cut-off PDF is no report
        return false;
    }
    return true;
}

// Runs the same pagination with the same inputs as render(), so it needs no painter and no font
// and costs little.
int PdfReport::pageCount(const PdfReportContent &content)
{
    return int(L::paginate(int(content.rows.size()), !content.summary.isEmpty()).size());
}

#pragma once

#include <QList>

struct PdfColumn;

/// Where the parts of the PDF report go, in millimetres on an A4 landscape page, and which table rows land on which
/// page. Rows are one line high (longer text is elided), so the pagination needs no font: PdfReport::write() and
/// PdfReport::pageCount() both take it from here and always agree.
class PdfReportLayout
{
public:
    static constexpr double pageWidth = 297;
    static constexpr double pageHeight = 210;
    static constexpr double headerBandHeight = 20;
    static constexpr double footerBandHeight = 8;
    static constexpr double marginLeft = 6;
    static constexpr double marginRight = 6;
    static constexpr double marginBottom = 12;
    /// The table's top on page 1 below the summary box, and on pages without one (4 mm below the header band).
    static constexpr double tableTopWithSummary = 43;
    static constexpr double tableTop = 24;
    static constexpr double tableFontPt = 6.5;
    static constexpr double cellPaddingV = 1.8;
    static constexpr double cellPaddingH = 2;
    static constexpr double lineHeightFactor = 1.15;
    /// A column title too long for its cell shrinks down to 5.5 pt, then takes 1 mm padding, before it is cut.
    static constexpr double headerTightPaddingH = 1;
    static constexpr double headerMinFontPt = 5.5;

    /// The height of a table row (header and body alike): one line of 6.5 pt text and its padding.
    static double rowHeight();
    /// The rows of the body on each page, the header row not counted.
    static int rowsOnPage(int pageIndex, bool hasSummary);

    struct PageRows
    {
        int first = 0;
        int count = 0;
    };
    /// The body rows of each page; always at least one page (an empty table still shows its header row).
    static QList<PageRows> paginate(int rowCount, bool hasSummary);

    /// The column widths: fixed widths as given, the rest of the table width shared by the columns of width 0.
    /// When the fixed widths alone are wider than the table they are scaled down to fit.
    static QList<double> columnWidths(const QList<PdfColumn> &columns);
    static double tableWidth() { return pageWidth - marginLeft - marginRight; }
};

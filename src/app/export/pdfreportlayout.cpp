/*
 * Works out row heights, page breaks and column widths from the constants in the header alone.
 * paginate() asks rowsOnPage() for each page's capacity, which in turn rests on rowHeight();
 * columnWidths() stands apart from that chain.
 */
#include "app/export/pdfreportlayout.h"

#include "app/export/pdfreport.h"

#include <cmath>

namespace {
constexpr double kMmPerPoint = 25.4 / 72.0;
} // namespace

double PdfReportLayout::rowHeight()
{
    // 2 x 1.8 mm padding plus 6.5 pt x 1.15 x 0.3528 mm gives about 6.24 mm.
    return 2 * cellPaddingV + tableFontPt * lineHeightFactor * kMmPerPoint;
}

int PdfReportLayout::rowsOnPage(int pageIndex, bool hasSummary)
{
    const double top = pageIndex == 0 && hasSummary ? tableTopWithSummary : tableTop;
    // The last term is the title row. With the summary 148.8 mm remain for 23 rows, without it
    // 167.8 mm for 26.
    const double bodyHeight = pageHeight - marginBottom - top - rowHeight();
    // a hair of tolerance so a row that fits exactly is not pushed to the next page by rounding
    return qMax(1, int(std::floor(bodyHeight / rowHeight() + 1e-9)));
}

QList<PdfReportLayout::PageRows> PdfReportLayout::paginate(int rowCount, bool hasSummary)
{
    QList<PageRows> pages;
    int next = 0;
    do {
        // 60 rows with a summary split into 23, 26 and 11; the minimum of one row per page
        // guarantees that the loop ends.
        const int count = qMin(rowsOnPage(int(pages.size()), hasSummary), rowCount - next);
        pages.append({next, count});
        next += count;
    } while (next < rowCount);
    return pages;
}

QList<double> PdfReportLayout::columnWidths(const QList<PdfColumn> &columns)
{
    double fixed = 0;
    int flexible = 0;
    for (const PdfColumn &column : columns) {
        if (column.widthMm > 0)
            fixed += column.widthMm;
        else
            ++flexible;
    }
    const double available = tableWidth();
    // Fixed widths of 300 mm are scaled by 285 / 300 = 0.95, leaving flexible columns 0.
    const double scale = fixed > available ? available / fixed : 1.0;
    const double rest = flexible > 0 ? qMax(0.0, available - fixed * scale) / flexible : 0.0;
    QList<double> widths;
    widths.reserve(columns.size());
    for (const PdfColumn &column : columns)
        widths.append(column.widthMm > 0 ? column.widthMm * scale : rest);
    return widths;
}

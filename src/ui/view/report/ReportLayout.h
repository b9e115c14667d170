#pragma once

#include <QList>
#include <QSizeF>

#include "view/report/ReportDocument.h"
#include "view/report/ReportPage.h"

namespace quenvar::ui {

// Lays a report out on A4 portrait pages with 5 mm margins, in the bands of the template: the
// title and the column headings once, one band per line growing to its tallest cell (odd lines
// shaded; a line taller than a page goes on over the next), the chart once after the lines, and
// on every page "<page> of <pages>" below a rule. Two passes: the pages are laid out first, then
// their footers are written with the total known.
class TReportLayout {
public:
    static constexpr QSizeF kPageSize{210, 297};  // mm
    static constexpr double kMargin = 5;
    static constexpr int kMaxBars = 10;  // more lines: the 10 largest and one bar for the others

    static QList<TReportPage> Build(const TReportDocument& document);

    // The chart's bars for these lines (none for a report without lines).
    static void ChartBars(const QList<TReportRow>& rows, QStringList& labels,
                          QList<double>& values);
};

}  // namespace quenvar::ui

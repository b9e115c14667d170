#pragma once

#include <QByteArray>
#include <QList>

#include "view/report/ReportDocument.h"
#include "view/report/ReportPage.h"

namespace quenvar::ui {

// The report as text documents: CSV (the table), HTML and RTF (the pages as laid out).
class TReportTextExport {
public:
    // UTF-8 with a byte order mark, lines ended by CRLF: the title, the headings, then one line
    // per report line; fields separated by ";", quoted when they hold ";", quotes or line breaks.
    static QByteArray Csv(const TReportDocument& document);

    // One HTML file: every page a box of 210 x 297 mm with its cells at their places and in
    // their sizes, the chart as an embedded PNG image, each page's footer as text.
    static QByteArray Html(const QList<TReportPage>& pages, const QString& title);

    // RTF on A4 with 5 mm margins: per page the title, the table rows with the widths of the
    // layout, the chart as a picture, a page break; the page footer "<page> of <pages>" as text
    // with the word processor's page fields.
    static QByteArray Rtf(const QList<TReportPage>& pages, const QString& title);
};

}  // namespace quenvar::ui

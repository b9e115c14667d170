#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "view/report/ReportPage.h"

class QImage;

namespace quenvar::ui {

// Writes prepared pages to files: a PDF, or one image per page. Runs on any thread. Failures
// raise std::runtime_error with a message for the user; a file is written under a temporary
// name and renamed, so a failed export leaves no half-written file.
class TReportExport {
public:
    // Called after each page with the pages done and the total.
    using Progress = std::function<void(int done, int total)>;

    static constexpr const char* kAuthor = "Ostrel";
    static constexpr const char* kPdfSubject = "FastReport PDF export";
    // "Ostrel Software (<home page>)".
    static QString Creator();

    static void WritePdf(const QList<TReportPage>& pages, const QString& path, const QString& title,
                         const Progress& progress = {});

    // format: "BMP", "JPG" or "GIF". One page is written to path; more pages to numbered files
    // (ImageFileName). Returns the files written.
    static QStringList WriteImages(const QList<TReportPage>& pages, const QString& path,
                                   const QString& format, const Progress& progress = {});
    // "report.bmp" for the only page; "report_1.bmp", "report_2.bmp" ... for more.
    static QString ImageFileName(const QString& path, int pageIndex, int pageCount);

    // A GIF image through giflib: the image reduced to a palette of at most 256 colours.
    static void WriteGif(const QImage& image, const QString& path);
};

}  // namespace quenvar::ui

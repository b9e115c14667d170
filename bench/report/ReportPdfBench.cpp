// Prints how long laying out and exporting a report of many lines to PDF takes.
//
//   report_pdf_bench [lines...]   (default 100 1000)
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "view/report/ReportExport.h"
#include "view/report/ReportLayout.h"

using namespace quenvar::ui;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {100, 1000};
    // One temporary folder is shared by all sizes, and each size overwrites report.pdf.
    // QTemporaryDir removes the folder when main returns.
    QTemporaryDir folder;
    for (int lines : sizes) {
        TReportDocument document;
        document.Title =
            QStringLiteral("Top SQL by Total Duration on SRV01 (12/13/26 - 12/13/26 23:59:59)");
        document.Caption0 = QStringLiteral("SQL No.");
        document.Caption1 = QStringLiteral("SQL Statement");
        document.Caption2 = document.ChartTitle = QStringLiteral("Total Duration (sec.)");
        document.YAxisTitle = QStringLiteral("Time (sec.)");
        for (int n = 1; n <= lines; ++n) {
            QString statement = QStringLiteral(
                                    "select o.id, o.total from orders o join customers c on c.id = "
                                    "o.customer_id where o.id = %1")
                                    .arg(n);
            // Every third statement gets a longer tail, so the lines vary in length.
            if (n % 3 == 0)
                statement += QStringLiteral(
                    " and c.region in (select region from regions where active = 1) order by "
                    "o.total desc");
            document.Rows.append({QString::number(n), statement, 100000.0 / n});
        }
        QElapsedTimer timer;
        timer.start();
        const QList<TReportPage> pages = TReportLayout::Build(document);
        const qint64 layout = timer.elapsed();
        TReportExport::WritePdf(pages, folder.filePath(QStringLiteral("report.pdf")),
                                document.Title);
        // The timer keeps running through WritePdf, so the last figure covers layout plus PDF. The
        // PDF alone is the difference between the two figures.
        std::printf("%5d lines, %3lld pages: layout %5lld ms, layout + PDF %5lld ms\n", lines,
                    static_cast<long long>(pages.size()), static_cast<long long>(layout),
                    static_cast<long long>(timer.elapsed()));
    }
    return 0;
}

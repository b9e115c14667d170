// Writes a sample report (the given number of lines, long statements among them) to a PDF, and
// a picture of its preview beside it, for a look at the layout: report_gallery <pdf file> [lines].
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTextStream>
#include <QToolBar>
#include <utility>

#include "view/report/ReportExport.h"
#include "view/report/ReportFindForm.h"
#include "view/report/ReportLayout.h"
#include "view/report/ReportMailForm.h"
#include "view/report/ReportPreview.h"
#include "view/report/ReportTextExport.h"
#include "view/report/ReportingForm.h"
#include "view/report/ReportingPage.h"

using namespace quenvar::ui;

// argv[1] names the PDF and is also the base for the other outputs: .preview.png, .page.png, .rtf,
// .html, .period.png, .mail.png and .find.png.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Without a PDF path it prints the usage and exits with code 2.
    if (argc < 2) {
        QTextStream(stderr) << "usage: report_gallery <pdf file> [lines]\n";
        return 2;
    }
    // The line count defaults to 25; an argument that is not a number gives 0 lines and so an
    // empty table.
    const int lines = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 25;
    // The braces give the title, the column and value headings, and empty Rows, which the loop
    // below fills.
    TReportDocument document{QStringLiteral("Top SQL by Average Duration on SRV01 (12/13/26 "
                                            "00:00:00 - 12/13/26 23:59:59)"),
                             QStringLiteral("SQL No."),
                             QStringLiteral("SQL Statement"),
                             QStringLiteral("Avg. Duration (sec.)"),
                             QStringLiteral("Avg. Duration (sec.)"),
                             QStringLiteral("Time (sec.)"),
                             {}};
    for (int n = 1; n <= lines; ++n) {
        QString statement = QStringLiteral(
                                "update accounts set balance = balance - @amount "
                                "where account_id = @id%1")
                                .arg(n);
        // Rows 1, 5, 9 and so on get a long statement with a line break in it, so the layout has
        // to wrap and split lines.
        if (n % 4 == 1)
            statement += QStringLiteral(
                " and exists (select 1 from ledger l where l.account_id "
                "= accounts.account_id and l.posted >= dateadd(day, -30, "
                "getdate()) group by l.account_id having sum(l.amount) > "
                "1000)\nexec dbo.RecalculateTotals @id");
        // The value falls with the row number: 600 for row 1, 150 for row 4, 24 for row 25.
        document.Rows.append({QString::number(n), statement, 600.0 / n});
    }
    QElapsedTimer timer;
    timer.start();
    const QList<TReportPage> pages = TReportLayout::Build(document);
    // laidOut covers only Build; the timer keeps running and is read again when the figures are
    // printed at the end.
    const qint64 laidOut = timer.elapsed();
    TReportExport::WritePdf(pages, QString::fromLocal8Bit(argv[1]), document.Title);
    // The preview as the page shows it, beside the PDF.
    TReportPreview preview;
    preview.resize(900, 650);
    preview.SetPages(pages);
    preview.show();
    // A search for "@id3" marks a hit, so the saved picture shows the marking too.
    preview.Find(QStringLiteral("@id3"), true, true);
    preview.grab().save(QString::fromLocal8Bit(argv[1]) + QStringLiteral(".preview.png"));
    // The page as the view shows it, its actions on a toolbar above it.
    QMainWindow window;
    // The window owns the page through its parent and deletes it.
    auto* reporting = new TReportingPage(&window);
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Reporting"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A null entry in ToolbarActions stands for a separator.
    for (QAction* action : reporting->ToolbarActions()) {
        if (action)
            toolbar->addAction(action);
        else
            toolbar->addSeparator();
    }
    window.setCentralWidget(reporting);
    reporting->Preview()->SetPages(pages);
    window.resize(1000, 700);
    window.show();
    // Events are processed so the window is laid out and painted before it is grabbed.
    QApplication::processEvents();
    window.grab().save(QString::fromLocal8Bit(argv[1]) + QStringLiteral(".page.png"));

    // The page's dialogs, and the text exports.
    const QString base = QString::fromLocal8Bit(argv[1]);
    // Both exports are built from the same pages and title; a file that cannot be opened is simply
    // skipped.
    for (const auto& [suffix, data] :
         {std::pair{QStringLiteral(".rtf"), TReportTextExport::Rtf(pages, document.Title)},
          std::pair{QStringLiteral(".html"), TReportTextExport::Html(pages, document.Title)}}) {
        QFile file(base + suffix);
        if (file.open(QIODevice::WriteOnly))
            file.write(data);
    }
    TReportingForm period;
    period.show();
    period.grab().save(base + QStringLiteral(".period.png"));
    TReportMailForm mail;
    mail.show();
    mail.grab().save(base + QStringLiteral(".mail.png"));
    TReportFindForm find;
    find.show();
    find.grab().save(base + QStringLiteral(".find.png"));
    QTextStream(stdout) << lines << " lines, " << pages.size() << " pages: layout " << laidOut
                        << " ms, layout and PDF " << timer.elapsed() << " ms\n";
    return 0;
}

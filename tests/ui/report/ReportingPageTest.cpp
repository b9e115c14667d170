/*
 * Runs the reporting page against a history file written once in initTestCase: 25 statements that
 * block 1 to 25 times on the current day. The page, the profile and the two connections to the
 * file are shared by all tests, which run in declaration order, so later tests rely on the report
 * that earlier ones produced. Each dialog is answered through a setNext… hook set before the
 * click, and the work that runs off the UI thread is awaited through the WorkFinished signal. The
 * PDFs are read back with the external pdftotext and pdfinfo tools.
 */
#include <QAction>
#include <QContextMenuEvent>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

#include "SmtpTestServer.h"
#include "TempProfile.h"
#include "engine/history/TraceInfo.h"
#include "view/report/ReportExport.h"
#include "view/report/ReportFindForm.h"
#include "view/report/ReportLayout.h"
#include "view/report/ReportMailForm.h"
#include "view/report/ReportPainter.h"
#include "view/report/ReportPreview.h"
#include "view/report/ReportingForm.h"
#include "view/report/ReportingPage.h"
#include "windows/ExecutingPanel.h"
#include "windows/HelpWindow.h"
#include "windows/MessageBox.h"

using namespace quenvar;
using namespace quenvar::ui;

namespace {

// Today's date at midnight as a TDateTime.
TDateTime Today() {
    const QDate today = QDate::currentDate();
    return EncodeDate(today.year(), today.month(), today.day());
}

// Waits up to 30 seconds and returns whatever the program wrote to standard output as UTF-8; a
// program that fails to start gives an empty string.
QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

class ReportingPageTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempProfile> profile_;
    // Two connections to the same file: writer_ writes the history, and view_ is the one the page
    // reads through.
    std::unique_ptr<TTraceInfo> writer_;
    std::unique_ptr<TTraceInfo> view_;
    std::unique_ptr<TReportingPage> page_;
    // Receives the exported files and is removed together with the test object.
    QTemporaryDir files_;

    // Statement Sn blocks n times today, n = 1..25; one poll at midnight and one at 23:59:59.
    void WriteHistory() {
        // Each poll compares its snapshot with the previous one, so the list is moved into
        // previous for the next call.
        TProcessList previous;
        auto poll = [&](TDateTime ct, const std::string& sql) {
            TProcessList current;
            TProcessItem& item = current.Add();
            item.ct = ct;
            item.spid = 51;
            item.dbname = "sales";
            item.hostname = "app01";
            item.program_name = "Billing";
            item.sqlcommand = sql;
            // Every snapshot holds one process, spid 51, marked as newly blocking.
            item.newblocking = true;
            writer_->WriteSnapshot(previous, current, ct);
            previous = std::move(current);
        };
        poll(Today(), "AtMidnight");
        // Statement Sn is polled n times at 10:n:event; S3, for example, at 10:03:00, 10:03:01 and
        // 10:03:02. That makes 1 + 2 + … + 25 = 325 polls.
        for (int n = 1; n <= 25; ++n)
            for (int event = 0; event < n; ++event)
                poll(Today() + EncodeTime(10, n, event, 0), "S" + std::to_string(n));
        // One more S25 at 23:59:59 brings S25 to 26 events, the top of the frequency report.
        poll(Today() + EncodeTime(23, 59, 59, 0), "S25");
    }

    QAction* Action(const QString& name) { return page_->findChild<QAction*>(name); }

    // Runs a report with the dialog's period as it stands and waits for it.
    void RunReport(int tag) {
        // The dialog is accepted without changes.
        TReportingForm::setNextAnswer([](TReportingForm&) { return true; });
        QSignalSpy finished(page_.get(), &TReportingPage::WorkFinished);
        // The tag selects the report; 0 is Top SQL by Frequency, as the title test shows.
        page_->btnReportClick(tag);
        QVERIFY(finished.wait(30000));
        QVERIFY(!page_->Busy());
    }

    // Returns an empty path when WorkFinished does not arrive within 30 seconds, so the caller's
    // later checks on the file fail.
    QString ExportTo(int tag, const QString& name) {
        const QString path = files_.filePath(name);
        // The path replaces the save dialog's answer.
        TReportingPage::setNextSaveFileName(path);
        QSignalSpy finished(page_.get(), &TReportingPage::WorkFinished);
        page_->btnExportClick(tag);
        if (!finished.wait(30000))
            return QString();
        return path;
    }

private slots:
    void initTestCase() {
        profile_ = std::make_unique<test::TempProfile>();
        // The history file lives in the profile's data folder and is named after the server.
        const std::string path = profile_->DataHome() + "/SRV01.data";
        writer_ = std::make_unique<TTraceInfo>();
        writer_->Open(path);
        view_ = std::make_unique<TTraceInfo>();
        view_->Open(path);
        WriteHistory();
        page_ = std::make_unique<TReportingPage>();
        // The page asks this callback for the history each time it needs it, rather than keeping
        // the pointer.
        page_->SetHistorySource([this] { return view_.get(); });
        page_->SetServerName(QStringLiteral("SRV01"));
        page_->resize(900, 700);
        page_->show();
        MessageBox::clearShown();
    }

    void cleanupTestCase() {
        // The page is released before the view it reads through, and the profile last.
        page_.reset();
        view_.reset();
        writer_.reset();
        profile_.reset();
    }

    // Checks the report menu, the export menu, the popup menu and the toolbar, each against its
    // exact list.
    void theReportMenuHoldsThirtyReportsInThreeSections() {
        QMenu* menu = Action(QStringLiteral("menuReport"))->menu();
        QStringList sections;
        QList<QAction*> reports;
        for (QAction* action : menu->actions())
            (action->isSeparator() ? sections << action->text() : (reports << action, sections));
        QCOMPARE(sections, (QStringList{"Top SQL", "Top Host", "Top Program"}));
        QCOMPARE(reports.size(), 30);
        QCOMPARE(reports[12]->objectName(), QStringLiteral("btnTopHostbyAverageCPUTime"));
        QCOMPARE(reports[12]->text(), QStringLiteral("Top Host by Average CPU Time"));
        // The action's data holds the report's number, 12 for the thirteenth entry.
        QCOMPARE(reports[12]->data().toInt(), 12);
        QCOMPARE(reports[29]->objectName(), QStringLiteral("btnTopProgrambyMaximalIO"));

        QStringList exports;
        for (QAction* action : Action(QStringLiteral("btnExport"))->menu()->actions())
            exports << action->text();
        QCOMPARE(exports,
                 (QStringList{"Export to PDF", "Export to BMP", "Export to JPG", "Export to GIF",
                              "Export to RTF", "Export to HTML", "Export to CVS"}));
        QStringList popup;
        for (QAction* action : page_->PopupReporting()->actions())
            popup << action->text();
        QCOMPARE(popup, (QStringList{"Print", "Export", "Send by E-mail", "Find"}));
        QStringList toolbar;
        for (QAction* action : page_->ToolbarActions())
            toolbar << (action ? action->objectName() : QStringLiteral("|"));
        QCOMPARE(toolbar, (QStringList{"btnPrint", "btnExport", "btnSend", "btnFind", "|",
                                       "btnZoomIn", "btnZoomOut", "|", "menuReport"}));
    }

    void theRightButtonOnThePreviewOpensPopupReporting() {
        QWidget* viewport = page_->Preview()->viewport();
        // The context menu event is sent straight to the preview's viewport at (20, 20), with its
        // global position to match.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20),
                                viewport->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(viewport, &event);
        QTRY_VERIFY(page_->PopupReporting()->isVisible());
        page_->PopupReporting()->hide();
    }

    // The default period runs from 00:00:00.001 to 23:59:59, so the poll at midnight falls outside
    // it and the one at 23:59:59 falls inside.
    void theDialogProposesTodayFromOneMillisecondPastMidnight() {
        TReportingForm& form = TReportingForm::Instance();
        QCOMPARE(form.windowTitle(), QStringLiteral("Report configuration"));
        QCOMPARE(form.PeriodStart(), Today() + EncodeTime(0, 0, 0, 1));
        QCOMPARE(form.PeriodEnd(), Today() + EncodeTime(23, 59, 59, 0));
        QVERIFY(form.findChild<QWidget*>(QStringLiteral("btnGenerateReport")));
    }

    void f1OpensTheReportingHelpPage() {
        TReportingForm& form = TReportingForm::Instance();
        form.show();
        // The button has to hold focus before the key is sent.
        QTRY_COMPARE(QApplication::focusWidget(),
                     form.findChild<QWidget*>(QStringLiteral("btnGenerateReport")));
        QTest::keyRelease(&form, Qt::Key_F1);
        HelpWindow* help = nullptr;
        // The visible HelpWindow is looked for among all top-level widgets; if there is more than
        // one, the last one found is kept.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<HelpWindow*>(widget); window && window->isVisible())
                help = window;
        QVERIFY(help);
        QCOMPARE(QFileInfo(help->Browser()->source().toLocalFile()).fileName(),
                 QStringLiteral("Reporting.htm"));
        help->close();
        form.hide();
    }

    // A frequency report over the default period has 25 rows: S25 with 26 events, then S24 down to
    // S1 with one fewer each, and AtMidnight left out.
    void aReportOfTwentyFiveLinesHasElevenBars() {
        RunReport(0);
        const TReportDocument& document = page_->Document();
        QCOMPARE(document.Rows.size(), 25);  // midnight is left out, 23:59:59 is in
        QCOMPARE(document.Rows[0].text, QStringLiteral("S25"));
        QCOMPARE(document.Rows[0].value.value(), 26.0);
        for (int n = 1; n <= 25; ++n)
            QCOMPARE(document.Rows[n - 1].rank, QString::number(n));
        QCOMPARE(page_->frxReportGetValue(QStringLiteral("caption1")),
                 QStringLiteral("SQL Statement"));
        QCOMPARE(page_->frxReportGetValue(QStringLiteral("CHARTTITLE")),
                 QStringLiteral("Frequency"));
        // A name the report does not know gives an empty string.
        QCOMPARE(page_->frxReportGetValue(QStringLiteral("Other")), QString());

        const QList<TReportPage>& pages = page_->Preview()->Pages();
        QVERIFY(!pages.isEmpty());
        const TReportElement* chart = nullptr;
        for (const TReportElement& element : pages.last().elements)
            if (element.kind == TReportElement::Kind::Chart)
                chart = &element;
        QVERIFY(chart);
        // Ten bars for ranks 1 to 10 (S25 down to S16), and an eleventh with no label adding up
        // the rest, S15 down to S1: 15 + 14 + … + 1 = 120.
        QCOMPARE(chart->barValues.size(), 11);
        QCOMPARE(chart->barLabels.first(), QStringLiteral("1"));
        QCOMPARE(chart->barLabels.last(), QString());
        QCOMPARE(chart->barValues.first(), 26.0);
        QCOMPARE(chart->barValues.last(), 15.0 * 16 / 2);  // 1 + 2 + ... + 15
    }

    void theTitleNamesReportServerAndPeriod() {
        const QString expected =
            QStringLiteral("Top SQL by Frequency on SRV01 (%1 - %2)")
                .arg(TReportingPage::MomentText(Today() + EncodeTime(0, 0, 0, 1)),
                     TReportingPage::MomentText(Today() + EncodeTime(23, 59, 59, 0)));
        QCOMPARE(page_->Document().Title, expected);
        // Midnight itself does not appear in the title, but its time is formatted either as
        // 00:00:00 or as 12:00:00, depending on whether the locale uses a 24-hour clock.
        QVERIFY(expected.contains(QStringLiteral("00:00:00")) ||
                expected.contains(QStringLiteral("12:00:00")));
        const QString midnight = TReportingPage::MomentText(Today());
        // A moment at exactly midnight is shown as the short date alone, without a time.
        QCOMPARE(midnight, QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    }

    // A statement taller than a page goes on over the next pages, whole and inside the bodies.
    void aLineTallerThanAPageContinuesOnTheNextPages() {
        QString statement;
        // 900 assignments make one statement far taller than a page.
        for (int i = 0; i < 900; ++i)
            statement += QStringLiteral("column%1 = @value%1, ").arg(i);
        TReportDocument document;
        document.Title = QStringLiteral("Long");
        document.Rows = {{"1", "short", 1.0}, {"2", statement, 2.0}, {"3", "after", 3.0}};
        const QList<TReportPage> pages = TReportLayout::Build(document);
        QVERIFY(pages.size() >= 3);
        QString pieces;
        QStringList ranks;
        for (const TReportPage& page : pages) {
            for (const TReportElement& element : page.elements) {
                // No element ends below the page height less a 5-unit margin; the 1e-6 allows for
                // floating-point rounding.
                QVERIFY(element.rect.bottom() <= TReportLayout::kPageSize.height() - 5 + 1e-6);
                // Only framed text cells are counted; the headings and other elements are skipped.
                if (element.kind != TReportElement::Kind::Text || !element.frame.isValid())
                    continue;
                // Cells whose left edge is at 5 form the rank column; the statement column starts
                // further right and is 131 wide.
                if (element.rect.left() == 5 && !element.text.isEmpty())
                    ranks << element.text;
                if (element.rect.left() > 5 && element.rect.width() == 131)
                    pieces += element.text;
            }
        }
        QCOMPARE(ranks, (QStringList{"1", "2", "3"}));  // the rank only on a line's first piece
        // The pieces joined again give back the statements exactly, so splitting neither loses nor
        // repeats text.
        QCOMPARE(pieces, QStringLiteral("short") + statement + QStringLiteral("after"));
    }

    // Zoom stops at 2.0 going up and at 0.2 going down; extra clicks leave it where it is.
    void zoomStaysWithinItsLimits() {
        TReportPreview* preview = page_->Preview();
        preview->SetZoom(1.0);
        for (int i = 0; i < 5; ++i)
            page_->btnZoomInClick();
        QCOMPARE(preview->Zoom(), 2.0);
        page_->btnZoomInClick();
        QCOMPARE(preview->Zoom(), 2.0);
        preview->SetZoom(0.3);
        page_->btnZoomOutClick();
        QCOMPARE(preview->Zoom(), 0.2);
        page_->btnZoomOutClick();
        QCOMPARE(preview->Zoom(), 0.2);
        // The zoom is reset to 1.0 for the tests that follow.
        preview->SetZoom(1.0);
    }

    void findMarksTheNextCellThatHoldsTheText() {
        // Each search answers the find dialog with the given text, case sensitivity and start
        // point, then clicks Find.
        auto find = [&](const QString& text, bool caseSensitive, bool fromTop) {
            TReportFindForm::setNextAnswer([=](TReportFindForm& form) {
                form.SetText(text);
                form.SetCaseSensitive(caseSensitive);
                form.SetSearchFromTop(fromTop);
                return true;
            });
            page_->btnFindClick();
        };
        TReportPreview* preview = page_->Preview();
        find(QStringLiteral("S1"), true, true);
        const int first = preview->HitElement();
        // Going down the ranks, S25 to S20 do not contain "S1", so the first hit is S19.
        QCOMPARE(preview->Pages()[preview->HitPage()].elements[first].text, QStringLiteral("S19"));
        // Searching on from the current hit finds the next row, S18.
        find(QStringLiteral("S1"), true, false);
        QCOMPARE(preview->Pages()[preview->HitPage()].elements[preview->HitElement()].text,
                 QStringLiteral("S18"));
        // Starting from the top again gives the first hit once more.
        find(QStringLiteral("S1"), true, true);
        QCOMPARE(preview->HitElement(), first);
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        // A case-sensitive search for "s25" finds nothing and says so in a message box.
        find(QStringLiteral("s25"), true, true);
        QCOMPARE(MessageBox::lastText(), QStringLiteral("Text not found."));
        find(QStringLiteral("s25"), false, true);
        QCOMPARE(preview->Pages()[preview->HitPage()].elements[preview->HitElement()].text,
                 QStringLiteral("S25"));
    }

    // Tag 1 writes the PDF; pdftotext checks the title, headings, a count and the page numbering,
    // which reads "1 of N".
    void thePdfShowsTitleHeadingsRanksAndPageNumbers() {
        const QString path = ExportTo(1, QStringLiteral("report.pdf"));
        QVERIFY(QFile::exists(path));
        const QString text = Run(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Top SQL by Frequency on SRV01")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("SQL Statement")));
        QVERIFY(text.contains(QStringLiteral("Frequency")));
        QVERIFY(text.contains(QStringLiteral("25")));
        const int pages = static_cast<int>(page_->Preview()->Pages().size());
        QVERIFY(text.contains(QStringLiteral("1 of %1").arg(pages)));
        // pdfinfo checks the author, creator and producer fields, the page count and the A4 page
        // size.
        const QString info = Run(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Ostrel\\n"))),
                 qPrintable(info));
        QVERIFY(info.contains(QStringLiteral("Ostrel Software (https://")));
        QVERIFY(info.contains(QStringLiteral("FastReport PDF export")));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))));
        QVERIFY(info.contains(QStringLiteral("A4")));
    }

    // Tag 7 writes the CSV file: a UTF-8 byte-order mark, the title, then semicolon-separated rows
    // ending in CR LF.
    void theCsvHoldsTheTableExactly() {
        const QString path = ExportTo(7, QStringLiteral("report.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray csv = file.readAll();
        QByteArray expected = "\xEF\xBB\xBF" + page_->Document().Title.toUtf8() +
                              "\r\nSQL No.;SQL Statement;Frequency\r\n";
        for (int n = 1; n <= 25; ++n)
            expected += QByteArray::number(n) + ";S" + QByteArray::number(26 - n) + ";" +
                        QByteArray::number(n == 1 ? 26 : 26 - n) + "\r\n";
        QCOMPARE(csv, expected);
    }

    void imageExportsHoldOnePageImageEach_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        // The last column is the format name as QImageReader reports it.
        QTest::newRow("BMP") << 2 << "report.bmp" << QByteArray("bmp");
        QTest::newRow("JPG") << 3 << "report.jpg" << QByteArray("jpeg");
        QTest::newRow("GIF") << 4 << "report.gif" << QByteArray("gif");
    }

    void imageExportsHoldOnePageImageEach() {
        QFETCH(int, tag);
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        const QString path = ExportTo(tag, name);
        const int pages = static_cast<int>(page_->Preview()->Pages().size());
        for (int i = 0; i < pages; ++i) {
            // Each page goes to its own file, named from the path, the page index and the page
            // count.
            QImageReader reader(TReportExport::ImageFileName(path, i, pages));
            QCOMPARE(reader.format(), format);
            QImage image = reader.read();
            QCOMPARE(image.size(), TReportPainter::PageSizeInPixels(96));
            // 794 × 1123 pixels is an A4 page at 96 dpi (210 mm and 297 mm at 96 / 25.4 pixels per
            // mm, rounded).
            QCOMPARE(image.size(), QSize(794, 1123));
        }
        // No file is written for the index one past the last page.
        QVERIFY(!QFile::exists(TReportExport::ImageFileName(path, pages, pages + 1)));
    }

    void anExportThatCannotBeWrittenSaysWhy_data() {
        QTest::addColumn<int>("tag");
        QTest::newRow("PDF") << 1;
        QTest::newRow("BMP") << 2;
        QTest::newRow("GIF") << 4;
        QTest::newRow("CSV") << 7;
    }

    void anExportThatCannotBeWrittenSaysWhy() {
        QFETCH(int, tag);
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        // The file name lies in a folder that does not exist, so writing must fail.
        const QString path = ExportTo(tag, QStringLiteral("no such folder/report.out"));
        // Exactly one message box is shown, an error that starts with "Cannot write the file"; no
        // file is left and the page is idle again.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
        QVERIFY2(MessageBox::lastText().startsWith(QStringLiteral("Cannot write the file")),
                 qPrintable(MessageBox::lastText()));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!page_->Busy());
    }

    void rtfAndHtmlCarryTheReport() {
        QFile rtf(ExportTo(5, QStringLiteral("report.rtf")));
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        const QByteArray rtfText = rtf.readAll();
        // The RTF starts with its header, carries a NUMPAGES field for the page count and embeds a
        // PNG picture.
        QVERIFY(rtfText.startsWith("{\\rtf1"));
        QVERIFY(rtfText.contains("Top SQL by Frequency on SRV01"));
        QVERIFY(rtfText.contains("\\fldinst NUMPAGES"));
        QVERIFY(rtfText.contains("\\pngblip"));
        QFile html(ExportTo(6, QStringLiteral("report.html")));
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QByteArray htmlText = html.readAll();
        QVERIFY(htmlText.contains("Top SQL by Frequency on SRV01"));
        QVERIFY(htmlText.contains(">S25</div>"));
        // The HTML holds the S25 cell and an inline base64 PNG.
        QVERIFY(htmlText.contains("data:image/png;base64,"));
    }

    void printingPaintsEveryPage() {
        const QString path = files_.filePath(QStringLiteral("printed.pdf"));
        // The printer answer sends the printout to a PDF file instead of a printer.
        TReportingPage::setNextPrinterAnswer([path](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        });
        page_->btnPrintClick();
        // The file is read back right after the click, so printing is expected to be finished when
        // btnPrintClick returns.
        const QString text = Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY(text.contains(QStringLiteral("Top SQL by Frequency on SRV01")));
    }

    void theMailCarriesThePdf() {
        test::SmtpTestServer server;
        QString proposedPort;
        // The dialog answer fills in the recipient, the subject and the local test server's host
        // and port, and records the port the dialog proposed, which should be 25.
        TReportMailForm::setNextAnswer([&](TReportMailForm& form) {
            form.findChild<QLineEdit*>(QStringLiteral("EditAddress"))
                ->setText(QStringLiteral("dba@example.com"));
            form.findChild<QLineEdit*>(QStringLiteral("EditSubject"))
                ->setText(QStringLiteral("Blocking today"));
            form.findChild<QLineEdit*>(QStringLiteral("EditHost"))
                ->setText(QStringLiteral("127.0.0.1"));
            proposedPort = form.findChild<QLineEdit*>(QStringLiteral("EditPort"))->text();
            form.findChild<QLineEdit*>(QStringLiteral("EditPort"))
                ->setText(QString::number(server.Port()));
            return true;
        });
        QSignalSpy finished(page_.get(), &TReportingPage::WorkFinished);
        MessageBox::clearShown();
        // Tag 0 of the export button sends the report by mail.
        page_->btnExportClick(0);
        QVERIFY(finished.wait(60000));
        QCOMPARE(proposedPort, QStringLiteral("25"));
        // No message box may be shown; if one is, its text is printed.
        QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::lastText()));
        QVERIFY(server.WaitForMessages(1));
        const test::CapturedMail mail = server.Messages().front();
        QCOMPARE(mail.rcpt_tos, (std::vector<std::string>{"dba@example.com"}));
        QCOMPARE(mail.attachments.size(), size_t(1));
        const std::string& pdf = mail.attachments[0].data;
        QCOMPARE(mail.attachments[0].content_type, std::string("application/pdf"));
        // The single attachment must be a PDF, starting with "%PDF-"; it is written out below so
        // pdftotext can read it.
        QVERIFY(pdf.rfind("%PDF-", 0) == 0);
        const QString received = files_.filePath(QStringLiteral("received.pdf"));
        QFile file(received);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf.data(), static_cast<qint64>(pdf.size()));
        file.close();
        const QString text = Run(QStringLiteral("pdftotext"), {received, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Top SQL by Frequency on SRV01")), qPrintable(text));

        // The addresses are remembered for the next mail; the dialog starts with them.
        TReportMailForm again;
        QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("EditAddress"))->text(),
                 QStringLiteral("dba@example.com"));
        QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("EditPassword"))->text(), QString());
    }

    // Refusing the dialog starts no work and leaves the pages, and the Frequency heading of the
    // report already shown, as they were.
    void cancellingTheDialogKeepsThePreviousReport() {
        const int pages = static_cast<int>(page_->Preview()->Pages().size());
        TReportingForm::setNextAnswer([](TReportingForm&) { return false; });
        page_->btnReportClick(5);
        QVERIFY(!page_->Busy());
        QCOMPARE(page_->Preview()->Pages().size(), pages);
        QCOMPARE(page_->Document().Caption2, QStringLiteral("Frequency"));
    }

    void aFailedReportLeavesTheClearedPreviewAndSaysWhy() {
        // A second page reads through a connection that was never opened, so the report fails.
        TTraceInfo closed;  // no file open: every statement fails
        TReportingPage page;
        page.SetHistorySource([&closed] { return &closed; });
        // The preview is filled beforehand so the check at the end shows that the failure cleared
        // it.
        page.Preview()->SetPages(page_->Preview()->Pages());
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        TReportingForm::setNextAnswer([](TReportingForm&) { return true; });
        QSignalSpy finished(&page, &TReportingPage::WorkFinished);
        page.btnReportClick(1);
        QVERIFY(finished.wait(30000));
        QVERIFY(!page.Busy());
        // After the failure the executing panel is hidden again and exactly one error message was
        // shown.
        QVERIFY(page.findChild<TExecutingPanel*>()->isHidden());
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().kind, MessageBox::Kind::Error);
        QVERIFY(page.Preview()->Pages().isEmpty());
    }

    // Monitoring switched off or the file replaced closes the view's connection on the UI
    // thread; a report running meanwhile reads through its own and is not disturbed.
    void closingTheViewsConnectionDuringAReportLeavesItWhole() {
        TReportingForm::setNextAnswer([](TReportingForm&) { return true; });
        MessageBox::clearShown();
        QSignalSpy finished(page_.get(), &TReportingPage::WorkFinished);
        page_->btnReportClick(0);
        // The path is saved before closing so the view can be reopened for the tests that follow.
        const std::string path = view_->FileName();
        // The view's connection is closed while the report that was just started is still running.
        view_->Close();
        QVERIFY(finished.wait(30000));
        view_->Open(path);
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(page_->Document().Rows.size(), 25);
    }

    // Both dates move back three days, to a day with no polls, using report tag 27.
    void anEmptyPeriodShowsOneEmptyLineAndAnEmptyChart() {
        TReportingForm& form = TReportingForm::Instance();
        TReportingForm::setNextAnswer([](TReportingForm& dialog) {
            auto* date = dialog.findChild<QDateEdit*>(QStringLiteral("DateTimePickerStartDate"));
            date->setDate(date->date().addDays(-3));
            auto* end = dialog.findChild<QDateEdit*>(QStringLiteral("DateTimePickerEndDate"));
            end->setDate(end->date().addDays(-3));
            return true;
        });
        QSignalSpy finished(page_.get(), &TReportingPage::WorkFinished);
        page_->btnReportClick(27);
        QVERIFY(finished.wait(30000));
        // An empty result shows a single row with no rank.
        QCOMPARE(page_->Document().Rows.size(), 1);
        QCOMPARE(page_->Document().Rows[0].rank, QString());
        // The dialog keeps the changed date, again starting 1 ms past midnight.
        QCOMPARE(form.PeriodStart(), Today() - 3 + EncodeTime(0, 0, 0, 1));
        for (const TReportElement& element : page_->Preview()->Pages().first().elements)
            if (element.kind == TReportElement::Kind::Chart)
                QVERIFY(element.barValues.isEmpty());
    }
};

// QTEST_MAIN makes the application and runs the slots; the moc include is needed for the Q_OBJECT
// class in this file.
QTEST_MAIN(ReportingPageTest)
#include "ReportingPageTest.moc"

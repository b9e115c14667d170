/*
 * Drives the reporting page: its toolbar and popup actions, the period dialog, and background jobs
 * that rank and lay out a report, export it or mail it. btnReportClick asks TReportingForm for a
 * period and fills the document's texts on the UI thread. RunJob then ranks rows and builds pages
 * on the worker, and the done callback installs the pages in the preview before FinishWork clears
 * the busy state and emits WorkFinished. Print, export and mail read the preview's pages and
 * document_, and busy_ keeps a new report, print or export from starting while a job runs. Static
 * one-shot hooks replace the save-file and printer dialogs.
 */
#include "view/report/ReportingPage.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/history/ReportDefinitions.h"
#include "engine/history/ReportRanking.h"
#include "engine/history/TraceInfo.h"
#include "engine/notify/MailSender.h"
#include "view/report/ReportExport.h"
#include "view/report/ReportFindForm.h"
#include "view/report/ReportLayout.h"
#include "view/report/ReportMailForm.h"
#include "view/report/ReportPainter.h"
#include "view/report/ReportPreview.h"
#include "view/report/ReportTextExport.h"
#include "view/report/ReportingForm.h"
#include "windows/ExecutingPanel.h"
#include "windows/Icons.h"
#include "windows/MessageBox.h"

namespace quenvar::ui {

namespace {

// Shown by the preview when it has no pages; ShowBusy blanks it so it does not show beneath the
// progress panel, and HideBusy restores it.
const QString kChooseReportHint = QStringLiteral("Choose a report under Report on the toolbar.");

// One-shot file name for AskFileName: nullopt means ask the user, while any stored value, even an
// empty one, is used once instead of the dialog, and an empty one cancels.
std::optional<QString>& NextSaveFileName() {
    static std::optional<QString> name;
    return name;
}

// One-shot replacement for the print dialog, consumed by the next btnPrintClick.
TReportingPage::PrinterAnswer& NextPrinterAnswer() {
    static TReportingPage::PrinterAnswer answer;
    return answer;
}

// name is the action's object name, caption its text, fileFilter the save dialog's filter, and
// suffix what AskFileName appends to a name that has none.
struct ExportFilter {
    const char* name;
    const char* caption;
    const char* fileFilter;
    const char* suffix;
};

// By tag, 1 to 7; the CSV export keeps its historic caption.
const ExportFilter kExports[] = {
    {"btnExportToPDF", "Export to PDF", "PDF file (*.pdf)", "pdf"},
    {"btnExportToBMP", "Export to BMP", "BMP image (*.bmp)", "bmp"},
    {"btnExportToJPG", "Export to JPG", "JPEG image (*.jpg)", "jpg"},
    {"btnExportToGIF", "Export to GIF", "GIF image (*.gif)", "gif"},
    {"btnExportToRTF", "Export to RTF", "Rich Text file (*.rtf)", "rtf"},
    {"ExportToHTML", "Export to HTML", "HTML file (*.html)", "html"},
    {"ExportToCVS", "Export to CVS", "CSV file (*.csv)", "csv"},
};

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves any existing file as it was; every failing step throws with the path and Qt's error text,
// which RunJob turns into the message shown.
void WriteFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("Cannot write the file %1: %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
}

// Strips the time-zone letter 't' from the locale's long time format and trims the space left
// behind, e.g. "HH:mm:ss t" becomes "HH:mm:ss".
QString LongTimeFormat() {
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

}  // namespace

TReportingPage::TReportingPage(QWidget* parent) : TViewPage(parent) {
    setObjectName(QStringLiteral("PageReporting"));
    preview_ = new TReportPreview(this);
    preview_->SetEmptyText(kChooseReportHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview_);
    progressPanel_ = new TExecutingPanel(preview_, -10);
    progressPanel_->setObjectName(QStringLiteral("ProgressPanel"));
    // Actions are built before the context-menu connection, because ShowPopup uses popup_, which
    // BuildActions creates.
    BuildActions();
    connect(preview_, &TReportPreview::ContextMenuRequested, this, &TReportingPage::ShowPopup);
    // The dialog proposes the day it was made: the first server view's, that is the start's.
    TReportingForm::Instance();
}

TReportingPage::~TReportingPage() = default;

// Every action gets an object name so it can be looked up with findChild.
QAction* TReportingPage::NewAction(const QString& name, const QString& caption) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    return action;
}

void TReportingPage::BuildActions() {
    QAction* print = NewAction(QStringLiteral("btnPrint"), QStringLiteral("Print"));
    print->setIcon(Icons::Get(Icons::Id::Print));
    connect(print, &QAction::triggered, this, &TReportingPage::btnPrintClick);

    exportMenu_ = new QMenu(this);
    exportMenu_->setObjectName(QStringLiteral("menuExportItems"));
    // Action data and the tag passed to btnExportClick are one-based (kExports index + 1), leaving
    // tag 0 for sending by e-mail.
    for (int i = 0; i < 7; ++i) {
        QAction* action = NewAction(QString::fromLatin1(kExports[i].name),
                                    QString::fromLatin1(kExports[i].caption));
        action->setData(i + 1);
        connect(action, &QAction::triggered, this, [this, i] { btnExportClick(i + 1); });
        exportMenu_->addAction(action);
        exportActions_ << action;
    }
    // No caption: the export button shows only its icon and tooltip.
    QAction* exportButton = NewAction(QStringLiteral("btnExport"), QString());
    exportButton->setIcon(Icons::Get(Icons::Id::ExportReport));
    exportButton->setToolTip(QStringLiteral("Export"));
    exportButton->setMenu(exportMenu_);
    // A click on the button itself, not only on its arrow, opens the menu.
    connect(exportButton, &QAction::triggered, exportMenu_,
            [this] { exportMenu_->popup(QCursor::pos()); });

    QAction* send = NewAction(QStringLiteral("btnSend"), QStringLiteral("Send by E-mail"));
    send->setIcon(Icons::Get(Icons::Id::SendMail));
    send->setData(0);
    connect(send, &QAction::triggered, this, [this] { btnExportClick(0); });
    QAction* find = NewAction(QStringLiteral("btnFind"), QStringLiteral("Find"));
    find->setIcon(Icons::Get(Icons::Id::Find));
    connect(find, &QAction::triggered, this, &TReportingPage::btnFindClick);
    QAction* zoomIn = NewAction(QStringLiteral("btnZoomIn"), QStringLiteral("Zoom In"));
    zoomIn->setIcon(Icons::Get(Icons::Id::ZoomIn));
    connect(zoomIn, &QAction::triggered, this, &TReportingPage::btnZoomInClick);
    QAction* zoomOut = NewAction(QStringLiteral("btnZoomOut"), QStringLiteral("Zoom Out"));
    zoomOut->setIcon(Icons::Get(Icons::Id::ZoomOut));
    connect(zoomOut, &QAction::triggered, this, &TReportingPage::btnZoomOutClick);

    reportMenu_ = new QMenu(this);
    reportMenu_->setObjectName(QStringLiteral("menuReportItems"));
    // A section header opens every group of kReportMeasureCount tags, so each subject's reports
    // sit under its caption; the tag stored as data is also the value btnReportClick receives.
    for (int tag = 0; tag < kReportCount; ++tag) {
        if (tag % kReportMeasureCount == 0)
            reportMenu_->addSection(QString::fromLatin1(ReportSubjectOf(tag).caption));
        QAction* report = NewAction(QString::fromStdString(ReportButtonName(tag)),
                                    QString::fromStdString(ReportCaption(tag)));
        report->setData(tag);
        connect(report, &QAction::triggered, this, [this, tag] { btnReportClick(tag); });
        reportMenu_->addAction(report);
    }
    QAction* reportButton = NewAction(QStringLiteral("menuReport"), QStringLiteral("Report"));
    reportButton->setIcon(Icons::Get(Icons::Id::Report));
    reportButton->setMenu(reportMenu_);
    connect(reportButton, &QAction::triggered, reportMenu_,
            [this] { reportMenu_->popup(QCursor::pos()); });

    // The list keeps nullptr entries between the print-to-find group, the zoom pair and the report
    // button; ToolbarActions returns it unchanged.
    toolbar_ = {print, exportButton, send, find, nullptr, zoomIn, zoomOut, nullptr, reportButton};

    // The popup reuses the same QAction objects as the toolbar, so a click in either runs the same
    // slot; the export submenu and its menu action both carry the object name menuExport.
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupReporting"));
    popup_->addAction(print);
    QMenu* exportSubmenu = popup_->addMenu(QStringLiteral("Export"));
    exportSubmenu->setObjectName(QStringLiteral("menuExport"));
    exportSubmenu->menuAction()->setObjectName(QStringLiteral("menuExport"));
    exportSubmenu->addActions(exportActions_);
    popup_->addAction(send);
    popup_->addAction(find);
}

QList<QAction*> TReportingPage::ToolbarActions() const {
    return toolbar_;
}

void TReportingPage::ShowPopup(const QPoint& globalPosition) {
    popup_->popup(globalPosition);
}

void TReportingPage::ShowBusy(const QString& text) {
    // busy_ is raised before the job starts, so clicks arriving while the panel is up are ignored
    // by the guarded slots.
    busy_ = true;
    preview_->SetEmptyText(QString());
    progressPanel_->SetText(text);
    progressPanel_->SetActive(true);
}

void TReportingPage::HideBusy() {
    progressPanel_->SetActive(false);
    busy_ = false;
    preview_->SetEmptyText(kChooseReportHint);
}

// The busy panel goes before any error box appears; WorkFinished is emitted on success and failure
// alike.
void TReportingPage::FinishWork(const QString& error) {
    HideBusy();
    if (!error.isEmpty())
        MessageBox::error(this, error);
    emit WorkFinished();
}

void TReportingPage::RunJob(std::function<void()> work, std::function<void(const QString&)> done) {
    // work runs in job_ off the UI thread; a std::exception's message becomes the error, an empty
    // what() becomes "Unknown error", and done is posted back with QueuedConnection. The page is
    // checked both before posting and again when the call runs, since it may be destroyed in
    // between.
    QPointer<TReportingPage> guard(this);
    job_.Run([guard, work = std::move(work), done = std::move(done)] {
        QString error;
        try {
            work();
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
            if (error.isEmpty())
                error = QStringLiteral("Unknown error");
        }
        if (QObject* page = guard.data()) {
            QMetaObject::invokeMethod(
                page,
                [guard, done, error] {
                    if (guard)
                        done(error);
                },
                Qt::QueuedConnection);
        }
    });
}

QString TReportingPage::MomentText(TDateTime moment) {
    const DateTimeParts parts = DecodeDateTime(moment);
    const QDate date(parts.year, parts.month, parts.day);
    const QLocale locale = QLocale::system();
    QString text = locale.toString(date, QLocale::ShortFormat);
    // The time is added only when any part is non-zero: midnight gives the short date alone, while
    // the default start 00:00:00.001 has millisecond 1 and so shows its time too.
    if (parts.hour || parts.minute || parts.second || parts.millisecond) {
        const QTime time(parts.hour, parts.minute, parts.second, parts.millisecond);
        text += QLatin1Char(' ') + locale.toString(time, LongTimeFormat());
    }
    return text;
}

QString TReportingPage::ReportTitle(const QString& caption, const QString& serverName,
                                    TDateTime start, TDateTime end) {
    return caption + QStringLiteral(" on ") + serverName + QStringLiteral(" (") +
           MomentText(start) + QStringLiteral(" - ") + MomentText(end) + QLatin1Char(')');
}

QString TReportingPage::frxReportGetValue(const QString& name) const {
    // Matching is on the lower-cased name, so "Title" and "TITLE" both give document_.Title;
    // document_ carries the texts from the moment a report starts and its rows once the job
    // succeeds.
    const QString key = name.toLower();
    if (key == QLatin1String("title"))
        return document_.Title;
    if (key == QLatin1String("charttitle"))
        return document_.ChartTitle;
    if (key == QLatin1String("yaxistitle"))
        return document_.YAxisTitle;
    if (key == QLatin1String("caption0"))
        return document_.Caption0;
    if (key == QLatin1String("caption1"))
        return document_.Caption1;
    if (key == QLatin1String("caption2"))
        return document_.Caption2;
    return QString();
}

void TReportingPage::btnReportClick(int tag) {
    // Ignored while a job runs or for a tag outside 0 to kReportCount - 1; cancelling the period
    // dialog leaves the current preview untouched.
    if (busy_ || tag < 0 || tag >= kReportCount)
        return;
    TReportingForm& form = TReportingForm::Instance();
    if (!form.Execute(this))
        return;
    preview_->Clear();
    ShowBusy(QStringLiteral("Report is being generated"));
    // The period is kept even if there is no history to read, so ReportStart and ReportEnd always
    // give the last period chosen.
    reportStart_ = form.PeriodStart();
    reportEnd_ = form.PeriodEnd();
    TTraceInfo* history = History();
    // Without a history the busy state is dropped silently: no message, no WorkFinished, and the
    // preview stays cleared.
    if (!history) {
        HideBusy();
        return;
    }
    // Without a name from the view, the history file's name stands for the server.
    const QString serverName =
        serverName_.isEmpty()
            ? QFileInfo(QString::fromStdString(history->FileName())).completeBaseName()
            : serverName_;

    const TReportSubject& subject = ReportSubjectOf(tag);
    const TReportMeasure& measure = ReportMeasureOf(tag);
    TReportDocument document;
    document.Title = ReportTitle(QString::fromStdString(ReportCaption(tag)), serverName,
                                 reportStart_, reportEnd_);
    document.Caption0 = QString::fromLatin1(subject.caption0);
    document.Caption1 = QString::fromLatin1(subject.caption1);
    document.Caption2 = QString::fromLatin1(measure.caption2);
    document.ChartTitle = document.Caption2;
    document.YAxisTitle = QString::fromLatin1(measure.yAxisTitle);
    // document_ takes the new title and captions before ranking, so its variables already name the
    // new report while the rows are computed; the rows reach document_ only in the done callback.
    document_ = document;

    struct Outcome {
        TReportDocument document;
        QList<TReportPage> pages;
    };
    // The worker and the done callback share one Outcome through shared_ptr: the worker fills it,
    // and the UI thread reads it only after done is posted.
    auto outcome = std::make_shared<Outcome>(Outcome{document, {}});
    // The worker gets copies of the period, not the members.
    const TDateTime start = reportStart_;
    const TDateTime end = reportEnd_;
    // The ranking reads through a connection of its own: the view's connection stays the UI
    // thread's, which may close or reopen it (monitoring switched off, the file replaced)
    // while the report runs.
    const std::string fileName = history->FileName();
    RunJob(
        [fileName, outcome, tag, start, end] {
            TTraceInfo reportHistory;
            // reportHistory lives only for the job.
            reportHistory.Open(fileName);
            // Each ranked line becomes a row of rank, text and value in ranking order.
            for (const TReportLine& line : TReportRanking(reportHistory).Rank(tag, start, end)) {
                outcome->document.Rows.append({QString::fromStdString(line.rank),
                                               QString::fromStdString(line.text), line.value});
            }
            // The pages are laid out on the worker as well, from the document with its rows added.
            outcome->pages = TReportLayout::Build(outcome->document);
        },
        [this, outcome](const QString& error) {
            // On failure the preview stays cleared and document_ keeps its texts without rows.
            if (error.isEmpty()) {
                document_ = outcome->document;
                preview_->SetPages(outcome->pages);
            }
            FinishWork(error);
        });
}

void TReportingPage::btnZoomInClick() {
    // Clamped to kMaxZoom, so repeated clicks stop at the limit instead of going past it.
    preview_->SetZoom(
        std::min(preview_->Zoom() + TReportPreview::kZoomStep, TReportPreview::kMaxZoom));
}

void TReportingPage::btnZoomOutClick() {
    // Clamped to kMinZoom, the lower limit.
    preview_->SetZoom(
        std::max(preview_->Zoom() - TReportPreview::kZoomStep, TReportPreview::kMinZoom));
}

void TReportingPage::btnFindClick() {
    // Find needs laid-out pages; it runs even while a job is busy.
    if (preview_->Pages().isEmpty())
        return;
    TReportFindForm form(this);
    if (!form.Execute())
        return;
    // The case and from-top choices are passed straight to the preview's search.
    if (!preview_->Find(form.Text(), form.CaseSensitive(), form.SearchFromTop()))
        MessageBox::information(this, QStringLiteral("Text not found."));
}

void TReportingPage::setNextSaveFileName(const QString& fileName) {
    NextSaveFileName() = fileName;
}

void TReportingPage::setNextPrinterAnswer(PrinterAnswer answer) {
    NextPrinterAnswer() = std::move(answer);
}

QString TReportingPage::AskFileName(const QString& filter, const QString& suffix) {
    QString fileName;
    // A stored name is used once and cleared; otherwise the user picks a file, and a cancelled
    // dialog gives an empty name that the caller treats as a cancel.
    if (std::optional<QString> next = std::exchange(NextSaveFileName(), std::nullopt))
        fileName = *next;
    else
        fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), QString(), filter);
    // A suffix is added only when there is none: "report" with pdf becomes "report.pdf", but
    // "report.v1" keeps its own suffix.
    if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + suffix;
    return fileName;
}

void TReportingPage::btnPrintClick() {
    if (busy_ || preview_->Pages().isEmpty())
        return;
    // High resolution, A4 and full page, with the print range preset to every page of the preview.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setFullPage(true);
    printer.setDocName(document_.Title);
    printer.setFromTo(1, static_cast<int>(preview_->Pages().size()));
    bool accepted = false;
    // The hook gets the printer in place of the dialog and may change its settings, including the
    // range, before returning whether to print.
    if (PrinterAnswer answer = std::exchange(NextPrinterAnswer(), PrinterAnswer())) {
        accepted = answer(printer);
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setMinMax(1, static_cast<int>(preview_->Pages().size()));
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return;
    int first = 1;
    int last = static_cast<int>(preview_->Pages().size());
    // A range is used only when PageRange is chosen and fromPage is positive, and toPage is capped
    // at the page count; with 3 pages, a range of 2 to 9 prints pages 2 and 3.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage();
        last = std::min(last, printer.toPage());
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        MessageBox::error(this, QStringLiteral("The printer cannot be used."));
        return;
    }
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // The scale is the paper's width in device pixels divided by the layout's page width, so each
    // page fills the paper's width.
    const double perMm = paper.width() / TReportLayout::kPageSize.width();
    for (int page = first; page <= last; ++page) {
        // newPage runs only between pages, so no blank sheet comes before the first.
        if (page > first)
            printer.newPage();
        TReportPainter::PaintPage(painter, preview_->Pages()[page - 1], perMm);
    }
    painter.end();
}

void TReportingPage::btnExportClick(int tag) {
    // Needs laid-out pages and no running job; tags above 7 or below 0 do nothing.
    if (busy_ || preview_->Pages().isEmpty() || tag < 0 || tag > 7)
        return;
    if (tag == 0)
        SendByMail();
    else
        Export(tag);
}

void TReportingPage::Export(int tag) {
    // tag - 1 is within kExports, because btnExportClick lets only 1 to 7 reach here.
    const ExportFilter& filter = kExports[tag - 1];
    const QString fileName =
        AskFileName(QString::fromLatin1(filter.fileFilter), QString::fromLatin1(filter.suffix));
    if (fileName.isEmpty())
        return;
    // The panel starts at "page 0 of N" until the first progress call arrives.
    ShowBusy(QStringLiteral("Exporting page 0 of %1").arg(preview_->Pages().size()));
    // The job gets copies of the pages and document, so it never touches the preview or document_.
    const QList<TReportPage> pages = preview_->Pages();
    const TReportDocument document = document_;
    QPointer<TExecutingPanel> panel = progressPanel_;
    // progress is called on the worker thread; it posts each update to the panel's thread and
    // checks the QPointer both before posting and when the update runs, since the panel may be
    // gone by then.
    auto progress = [panel](int done, int total) {
        if (panel.isNull())
            return;
        QMetaObject::invokeMethod(
            panel.data(),
            [panel, done, total] {
                if (!panel)
                    return;
                // The panel takes its text when shown; its label shows the progress meanwhile.
                panel->SetText(QStringLiteral("Exporting page %1 of %2").arg(done).arg(total));
                if (auto* label = panel->findChild<QLabel*>(QStringLiteral("ExecutingLabel")))
                    label->setText(panel->Text());
            },
            Qt::QueuedConnection);
    };
    RunJob(
        [tag, fileName, pages, document, progress] {
            // Only the PDF and image writers report progress; the RTF, HTML and CSV exports build
            // the whole file in memory and write it with WriteFile.
            switch (tag) {
                case 1:
                    TReportExport::WritePdf(pages, fileName, document.Title, progress);
                    break;
                case 2:
                    TReportExport::WriteImages(pages, fileName, QStringLiteral("BMP"), progress);
                    break;
                case 3:
                    TReportExport::WriteImages(pages, fileName, QStringLiteral("JPG"), progress);
                    break;
                case 4:
                    TReportExport::WriteImages(pages, fileName, QStringLiteral("GIF"), progress);
                    break;
                case 5:
                    WriteFile(fileName, TReportTextExport::Rtf(pages, document.Title));
                    break;
                case 6:
                    WriteFile(fileName, TReportTextExport::Html(pages, document.Title));
                    break;
                case 7:
                    WriteFile(fileName, TReportTextExport::Csv(document));
                    break;
            }
        },
        [this](const QString& error) { FinishWork(error); });
}

void TReportingPage::SendByMail() {
    TReportMailForm form(this);
    if (form.Execute() == false)
        return;
    // The mail form's values are copied before the job; content is captured mutable so the job can
    // add the attachment to its own copy.
    const TMailSettings settings = form.Settings();
    TMailContent content = form.Content();
    ShowBusy(QStringLiteral("Sending the report"));
    const QList<TReportPage> pages = preview_->Pages();
    const QString title = document_.Title;
    RunJob(
        [settings, content, pages, title]() mutable {
            // QTemporaryDir removes the folder, and the PDF in it, when the job ends.
            QTemporaryDir folder;
            if (!folder.isValid())
                throw std::runtime_error("Cannot create a temporary folder for the report.");
            const QString path = folder.filePath(QStringLiteral("Report.pdf"));
            TReportExport::WritePdf(pages, path, title);
            QFile pdf(path);
            if (!pdf.open(QIODevice::ReadOnly))
                throw std::runtime_error(pdf.errorString().toStdString());
            const QByteArray bytes = pdf.readAll();
            // The whole PDF is read into memory and attached as "Report.pdf" with type
            // application/pdf.
            content.Attachments.push_back(
                {"Report.pdf", "application/pdf", std::string(bytes.constData(), bytes.size())});
            const TMailResult result = SendMail(settings, content);
            // A failed send throws its own text, which FinishWork then shows as the error.
            if (!result.Sent)
                throw std::runtime_error(result.Text);
        },
        [this](const QString& error) { FinishWork(error); });
}

}  // namespace quenvar::ui

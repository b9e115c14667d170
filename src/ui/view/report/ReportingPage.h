#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "platform/DateTime.h"
#include "update/BackgroundJob.h"
#include "view/ViewPage.h"
#include "view/report/ReportDocument.h"

class QAction;
class QMenu;
class QPrinter;

namespace quenvar::ui {

class TExecutingPanel;
class TReportPreview;

// The Reporting page: the 30 reports (Top SQL, Top Host and Top Program by frequency, duration,
// CPU time or physical I/O) ranked over a chosen period from the server's history, shown in a
// preview that prints, exports to seven formats, goes by e-mail, finds text and zooms.
//
// The ranking and the layout run off the UI thread with the busy panel over the preview; the
// exports and the mail too.
class TReportingPage : public TViewPage {
    Q_OBJECT
public:
    explicit TReportingPage(QWidget* parent = nullptr);
    ~TReportingPage() override;

    QList<QAction*> ToolbarActions() const override;

    // The server's ServerName, which report titles name (without it, the history file's name).
    void SetServerName(const QString& serverName) { serverName_ = serverName; }

    // Produces the report of a button's tag (10 x subject + measure): asks for the period, ranks,
    // lays out and shows it.
    void btnReportClick(int tag);
    void btnPrintClick();
    // 0 mail, 1 PDF, 2 BMP, 3 JPG, 4 GIF, 5 RTF, 6 HTML, 7 CSV; other tags do nothing.
    void btnExportClick(int tag);
    void btnFindClick();
    void btnZoomInClick();
    void btnZoomOutClick();
    // The report's variables by name, ignoring case; an empty string for other names.
    QString frxReportGetValue(const QString& name) const;

    bool Busy() const { return busy_; }
    TReportPreview* Preview() const { return preview_; }
    QMenu* PopupReporting() const { return popup_; }
    const TReportDocument& Document() const { return document_; }
    TDateTime ReportStart() const { return reportStart_; }
    TDateTime ReportEnd() const { return reportEnd_; }

    // The title: caption + " on " + server + " (" + start + " - " + end + ")", each moment in the
    // system's short date and long time formats, midnight as the date alone.
    static QString ReportTitle(const QString& caption, const QString& serverName, TDateTime start,
                               TDateTime end);
    static QString MomentText(TDateTime moment);

    // Test hooks for the page's own questions: the next file to save to (an empty name
    // cancels), and the printer choice (return false to cancel).
    static void setNextSaveFileName(const QString& fileName);
    using PrinterAnswer = std::function<bool(QPrinter&)>;
    static void setNextPrinterAnswer(PrinterAnswer answer);

signals:
    // A report, an export or a mail has finished (successfully or not).
    void WorkFinished();

private:
    void BuildActions();
    QAction* NewAction(const QString& name, const QString& caption);
    void ShowBusy(const QString& text);
    void HideBusy();
    void ShowPopup(const QPoint& globalPosition);
    QString AskFileName(const QString& filter, const QString& suffix);
    void Export(int tag);
    void SendByMail();
    void FinishWork(const QString& error);
    // Runs work on the page's worker thread; done gets its failure's message (empty on success)
    // back on the UI thread.
    void RunJob(std::function<void()> work, std::function<void(const QString&)> done);

    TReportPreview* preview_;
    TExecutingPanel* progressPanel_;
    QMenu* popup_;
    QMenu* exportMenu_;
    QMenu* reportMenu_;
    QList<QAction*> toolbar_;
    QList<QAction*> exportActions_;
    QString serverName_;
    TReportDocument document_;
    TDateTime reportStart_ = 0;
    TDateTime reportEnd_ = 0;
    bool busy_ = false;
    // Last, so that it is destroyed first: the destructor waits for a running job, which may
    // still use the page's history connection.
    BackgroundJob job_;
};

}  // namespace quenvar::ui

#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>

#include "engine/process/ProcessList.h"
#include "platform/DateTime.h"

class QAction;
class QStackedWidget;
class QToolBar;

namespace quenvar {
class TServerInfo;
class TTraceInfo;
}  // namespace quenvar

namespace quenvar::ui {

class TAlertsPage;
class TExecutingPanel;
class THistoryPage;
class TLiveChart;
class TMonitorPage;
class TProcessBlockingPage;
class TReportingPage;
class TServerLiveRecord;
class TViewPage;

// One server's view on its own sheet of the main window: the pages Monitor, Process Blocking,
// History, Reporting and Alerts (0 to 4), chosen by the server's page nodes in the tree. Above
// them one toolbar shows the items of the page in front (none on the Monitor and Process Blocking
// pages). The view reads the history file through a connection of its own (ViewHistory), opened
// when a page that reads it comes to front, and shows every poll's snapshot whatever page is in
// front.
class TInterfaceForm : public QWidget {
    Q_OBJECT
public:
    enum Page { Monitor, ProcessBlocking, History, Reporting, Alerts, PageCount };

    static const QStringList& PageNames();

    explicit TInterfaceForm(QWidget* parent = nullptr);
    ~TInterfaceForm() override;

    // The server shown; it outlives the view (the main window frees the view first).
    void SetServer(TServerInfo* server);
    TServerInfo* Server() const { return server_; }

    int PageIndex() const;
    // Prepares page i (the pages that read the history get a freshly opened connection; the
    // Alerts page reads its alerts again), then UpdateToolbar(i). When the history file cannot
    // be opened the user is told why and the page does not come to front.
    void ShowPage(int pageIndex);
    // Shows exactly page i's toolbar items (the bar itself only on pages 2 to 4), then page i.
    void UpdateToolbar(int pageIndex);
    // For the History page: loads the day it should show when it has not yet.
    void EnsureHistoryLoaded(int pageIndex);
    // Lets go of the view's own connection to the history file (monitoring went off, or the file
    // is about to be replaced or cleared).
    void CloseHistory();
    // The history file was replaced or cleared: the pages forget what they read, and the page in
    // front is shown and loaded again.
    void ResetHistory();
    // The newest poll's snapshot (from the release timer): a point on the live chart, and the
    // snapshot merged into the process grid.
    void ShowSnapshot(const TProcessList& snapshot);
    void ShowSnapshot(const TProcessList& snapshot, TDateTime localTime);
    // What the server's polls left before the view was built: the chart's newest points and the
    // newest snapshot.
    void ShowRecord(const TServerLiveRecord& record);

    // Opens the options dialog on one of its pages ("Setting" on the Alerts page asks for 3, its
    // Alerts page); set by the main window.
    std::function<void(int optionsPage)> OpenOptions;
    static constexpr int kOptionsAlertsPage = 3;

    // The view's own connection to the server's history file, opened on demand; nullptr (after
    // an error box) when the file cannot be opened.
    TTraceInfo* ViewHistory();
    bool ViewHistoryOpen() const;

    TViewPage* Page(int pageIndex) const;
    TMonitorPage* MonitorPage() const { return monitorPage_; }
    TProcessBlockingPage* ProcessBlockingPage() const { return blockingPage_; }
    THistoryPage* HistoryPage() const { return historyPage_; }
    TAlertsPage* AlertsPage() const { return alertsPage_; }
    TLiveChart* ChartMonitor() const;
    QToolBar* Toolbar() const { return toolbar_; }
    TExecutingPanel* ProgressPanel() const { return progressPanel_; }

private:
    void BuildToolbar();
    bool OpenViewHistory();
    std::string HistoryFileName() const;
    void JumpToMoment(TDateTime moment);
    void SetBusy(bool busy);

    TServerInfo* server_ = nullptr;
    QToolBar* toolbar_;
    QStackedWidget* pages_;
    TMonitorPage* monitorPage_;
    TProcessBlockingPage* blockingPage_;
    THistoryPage* historyPage_;
    TReportingPage* reportingPage_;
    TAlertsPage* alertsPage_;
    TExecutingPanel* progressPanel_;
    // Each toolbar entry (separators included) with the page it belongs to.
    QList<std::pair<QAction*, int>> toolbarItems_;
    std::unique_ptr<TTraceInfo> viewHistory_;
};

}  // namespace quenvar::ui

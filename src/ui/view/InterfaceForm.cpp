/*
 * Builds one server's view as five pages stacked at the indexes of the Page enum, under one
 * toolbar that gathers the History, Reporting and Alerts pages' actions and shows only those of
 * the page in front. Every page reads the history through ViewHistory, which opens the view's own
 * TTraceInfo on demand and shows an error box when opening fails. ShowPage prepares a page
 * (opening the history, reading the alerts again, taking the server name) before UpdateToolbar
 * brings it to front, so with a server set a page whose history cannot be opened stays behind.
 * Poll snapshots go to the live chart and the process grid whatever page is in front.
 */
#include "InterfaceForm.h"

#include <QAction>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <exception>

#include "engine/history/TraceInfo.h"
#include "engine/monitor/ServerInfo.h"
#include "view/ServerLiveRecord.h"
#include "view/history/AlertsPage.h"
#include "view/history/HistoryPage.h"
#include "view/live/LiveChart.h"
#include "view/live/MonitorPage.h"
#include "view/live/ProcessBlockingPage.h"
#include "view/report/ReportingPage.h"
#include "windows/ExecutingPanel.h"
#include "windows/MessageBox.h"

namespace quenvar::ui {

namespace {

constexpr int kProgressPanelOffset = -10;

// Pages 2 to 4 read the history file; this decides both whether ShowPage opens it first and
// whether the toolbar is shown at all.
bool ReadsHistory(int pageIndex) {
    return pageIndex == TInterfaceForm::History || pageIndex == TInterfaceForm::Reporting ||
           pageIndex == TInterfaceForm::Alerts;
}

}  // namespace

// The names are by position, so name i belongs to Page value i.
const QStringList& TInterfaceForm::PageNames() {
    static const QStringList names{QStringLiteral("Monitor"), QStringLiteral("Process Blocking"),
                                   QStringLiteral("History"), QStringLiteral("Reporting"),
                                   QStringLiteral("Alerts")};
    return names;
}

TInterfaceForm::TInterfaceForm(QWidget* parent)
    : QWidget(parent),
      toolbar_(new QToolBar(QStringLiteral("Reporting"), this)),
      pages_(new QStackedWidget(this)),
      monitorPage_(new TMonitorPage(pages_)),
      blockingPage_(new TProcessBlockingPage(pages_)),
      historyPage_(new THistoryPage(pages_)),
      reportingPage_(new TReportingPage(pages_)),
      alertsPage_(new TAlertsPage(pages_)),
      progressPanel_(new TExecutingPanel(pages_, kProgressPanelOffset)),
      viewHistory_(std::make_unique<TTraceInfo>()) {
    setObjectName(QStringLiteral("InterfaceForm"));
    pages_->setObjectName(QStringLiteral("PageControl"));
    progressPanel_->setObjectName(QStringLiteral("ProgressPanel"));
    // The pages must be added in the Page enum's order, since Page(i) and ShowPage(i) go by stack
    // index; the progress panel is a child of the stack but not one of its pages.
    for (TViewPage* page :
         {static_cast<TViewPage*>(monitorPage_), static_cast<TViewPage*>(blockingPage_),
          static_cast<TViewPage*>(historyPage_), static_cast<TViewPage*>(reportingPage_),
          static_cast<TViewPage*>(alertsPage_)}) {
        pages_->addWidget(page);
        // All five pages share this one connection, which is opened only when a page asks for it.
        page->SetHistorySource([this] { return ViewHistory(); });
    }

    // This must come after the pages are in the stack, because BuildToolbar finds them through
    // Page(i).
    BuildToolbar();
    // With no server set, the blocking page gets default-constructed connection properties.
    blockingPage_->SetSettingsSource(
        [this] { return server_ ? server_->Settings : TConnectionProperties{}; });
    connect(blockingPage_, &TProcessBlockingPage::BusyChanged, this, &TInterfaceForm::SetBusy);
    connect(alertsPage_, &TAlertsPage::JumpToMoment, this, &TInterfaceForm::JumpToMoment);
    connect(alertsPage_, &TAlertsPage::SettingRequested, this, [this] {
        // OpenOptions is set by the owner; while it is unset the request is dropped.
        if (OpenOptions)
            OpenOptions(kOptionsAlertsPage);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(pages_, 1);
    // UpdateToolbar rather than ShowPage, so nothing opens the history at construction; the bar
    // starts hidden because Monitor does not read it.
    UpdateToolbar(Monitor);
}

TInterfaceForm::~TInterfaceForm() = default;

void TInterfaceForm::BuildToolbar() {
    toolbar_->setObjectName(QStringLiteral("dxBarManagerBarReporting"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Monitor and Process Blocking add no items. Each item, separators included, is stored with
    // its page so that UpdateToolbar can show one page's set.
    for (int page = History; page <= Alerts; ++page) {
        for (QAction* action : Page(page)->ToolbarActions()) {
            // A null action stands for a separator, and the separator's own QAction is what gets
            // stored.
            QAction* item = action ? action : toolbar_->addSeparator();
            if (action)
                toolbar_->addAction(action);
            toolbarItems_.append({item, page});
        }
    }
}

TViewPage* TInterfaceForm::Page(int pageIndex) const {
    // Gives nullptr for an index outside the stack.
    return qobject_cast<TViewPage*>(pages_->widget(pageIndex));
}

TLiveChart* TInterfaceForm::ChartMonitor() const {
    return monitorPage_->ChartMonitor();
}

void TInterfaceForm::SetServer(TServerInfo* server) {
    server_ = server;
}

int TInterfaceForm::PageIndex() const {
    return pages_->currentIndex();
}

void TInterfaceForm::ShowPage(int pageIndex) {
    // Without a server the open is skipped and the page comes to front anyway.
    if (ReadsHistory(pageIndex) && server_ && !OpenViewHistory())
        return;
    if (pageIndex == Alerts)
        alertsPage_->RefreshAlerts();
    if (pageIndex == Reporting && server_)  // the name may have changed in the server dialog
        reportingPage_->SetServerName(QString::fromStdString(server_->Settings.ServerName));
    UpdateToolbar(pageIndex);
}

void TInterfaceForm::UpdateToolbar(int pageIndex) {
    // Updates are held off so that switching many items repaints once.
    toolbar_->setUpdatesEnabled(false);
    // On other pages the items keep their visibility, since the whole bar is hidden.
    const bool barVisible = ReadsHistory(pageIndex);
    if (barVisible)
        for (const auto& [item, page] : toolbarItems_)
            item->setVisible(page == pageIndex);
    toolbar_->setVisible(barVisible);
    toolbar_->setUpdatesEnabled(true);
    // An out-of-range index hides the bar and leaves the current page as it was.
    if (pageIndex >= 0 && pageIndex < pages_->count())
        pages_->setCurrentIndex(pageIndex);
}

void TInterfaceForm::EnsureHistoryLoaded(int pageIndex) {
    if (pageIndex == History)
        historyPage_->EnsureLoaded();
}

void TInterfaceForm::CloseHistory() {
    viewHistory_->Close();
}

void TInterfaceForm::ResetHistory() {
    // Every page forgets what it read before the current one is shown and loaded again.
    for (int page = 0; page < PageCount; ++page)
        Page(page)->Reset();
    const int current = PageIndex();
    ShowPage(current);
    EnsureHistoryLoaded(current);
}

void TInterfaceForm::ShowSnapshot(const TProcessList& snapshot) {
    ShowSnapshot(snapshot, NowLocal());
}

void TInterfaceForm::ShowSnapshot(const TProcessList& snapshot, TDateTime localTime) {
    ChartMonitor()->AddValue(snapshot.Count(), localTime);
    blockingPage_->FillProcessGrid(snapshot);
}

void TInterfaceForm::ShowRecord(const TServerLiveRecord& record) {
    // The points are replayed oldest first, so the chart ends on the newest one.
    for (const TServerLiveRecord::Point& point : record.Recent())
        ChartMonitor()->AddValue(point.value, point.time);
    blockingPage_->FillProcessGrid(record.Latest());
}

std::string TInterfaceForm::HistoryFileName() const {
    return server_ ? TServerInfo::HistoryFileName(server_->Settings.ServerName) : std::string();
}

bool TInterfaceForm::OpenViewHistory() {
    try {
        viewHistory_->Open(HistoryFileName());
        return true;
    } catch (const std::exception& failure) {
        // The connection is closed before the box, and false keeps ShowPage from switching.
        viewHistory_->Close();
        MessageBox::error(this, QString::fromStdString(failure.what()));
        return false;
    }
}

TTraceInfo* TInterfaceForm::ViewHistory() {
    if (!server_)
        return nullptr;
    // An open connection is reused; otherwise a new open is tried, so every call made while the
    // file cannot be opened shows its own error box.
    if (viewHistory_->IsOpen() || OpenViewHistory())
        return viewHistory_.get();
    return nullptr;
}

bool TInterfaceForm::ViewHistoryOpen() const {
    return viewHistory_->IsOpen();
}

void TInterfaceForm::JumpToMoment(TDateTime moment) {
    ShowPage(History);
    // ShowPage may refuse to switch, so the moment is shown only if History really came to front.
    if (PageIndex() == History)
        historyPage_->ShowMoment(moment);
}

void TInterfaceForm::SetBusy(bool busy) {
    // The whole stack is disabled while busy, not only the blocking page.
    pages_->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

}  // namespace quenvar::ui

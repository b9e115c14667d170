/*
 * The main window of the server monitor: a tree of groups, servers and their pages on the left,
 * and on the right a path bar above a stack holding either a list of the selected node's children
 * or a server's page view. The constructor builds widgets, menus and popups, then wires actions
 * and the server event relay; FirstActivation later loads the server list, registers each server
 * and starts connecting. Server events arrive through relay_ and are looked up by server ID, so a
 * server deleted meanwhile is just not found. Slow work goes through WhenReady and RunInBackground
 * under a nesting busy counter that disables the tree and most actions. Exit pauses monitored
 * servers, waits on timerRelease_ until none is busy, then saves the list and emits Closed.
 */
#include "MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWindowStateChangeEvent>

#include "BackgroundTask.h"
#include "MainActions.h"
#include "PathBar.h"
#include "ServerEventRelay.h"
#include "ServerTreeModel.h"
#include "ServerTreeView.h"
#include "engine/history/TraceInfo.h"
#include "engine/monitor/ServerInfo.h"
#include "engine/serverlist/ServerListError.h"
#include "engine/servertree/ServerTreeQueries.h"
#include "engine/servertree/TreeImages.h"
#include "engine/update/UpdateAddress.h"
#include "platform/Guid.h"
#include "platform/Version.h"
#include "view/InterfaceForm.h"
#include "view/ServerLiveRecord.h"
#include "windows/AboutForm.h"
#include "windows/HelpTopics.h"
#include "windows/Icons.h"
#include "windows/InfoForm.h"
#include "windows/MessageBox.h"
#include "windows/TrayIcon.h"
#include "windows/WaitForCloseForm.h"

namespace quenvar::ui {

const char* const TMainForm::kHomePage = kHomePageAddress;

namespace {

// Upper bound for the first window size, and the size used when there is no primary screen.
constexpr int kDesignWidth = 960;
constexpr int kDesignHeight = 720;
// Initial width of the tree pane in the splitter; the right pane gets the rest of the design
// width.
constexpr int kTreeWidth = 240;
// How often WhenReady re-tests its condition while waiting.
constexpr int kPauseCheckMs = 50;

const QString kExitQuestion =
    QStringLiteral("The Monitor still running. Are you sure you want to close the application?");
const QString kDeleteGroupQuestion = QStringLiteral(
    "Delete this group and all that it contains? Any SQL Server registrations and groups within "
    "this group will be delete.");
const QString kBadImport = QStringLiteral("Inavalid file format or file is corrupt!");
const QString kClearQuestion = QStringLiteral("Do you want to clear all data?");
const QString kHistoryFilter = QStringLiteral("Monitor DB (*.dat)");

QString MajorVersion() {
    const QString version = QString::fromStdString(FileVersion());
    return version.section('.', 0, 0);
}

// A null entry stands for a separator, so each menu can be written as one list.
void AddItems(QMenu* menu, std::initializer_list<QAction*> actions) {
    for (QAction* action : actions) {
        if (action)
            menu->addAction(action);
        else
            menu->addSeparator();
    }
}

}  // namespace

// servers_ takes relay_.get(), so relay_ must be declared, and thus constructed, before servers_
// for that pointer to be valid.
TMainForm::TMainForm(EngineClock& clock, std::string serverListPath, QWidget* parent)
    : QMainWindow(parent),
      clock_(clock),
      file_(std::move(serverListPath)),
      relay_(std::make_unique<ServerEventRelay>()),
      actions_(std::make_unique<MainActions>(this)),
      servers_(clock, relay_.get()) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Ostrel Quenvar ") + MajorVersion());
    setWindowIcon(Icons::Get(Icons::Id::Application));
    // The order matters: BuildWindow creates tree_, treeModel_ and trayIcon_, which BuildPopups
    // and ConnectActions use, and UpdateActions reads tree_ and actions_.
    BuildWindow();
    BuildMenus();
    BuildPopups();
    ConnectActions();
    ConnectServerEvents();
    UpdateActions();
    trayIcon_->SetActive(true);
}

TMainForm::~TMainForm() {
    // Stopped first so ReleaseTimerTick cannot fire during teardown.
    timerRelease_->stop();
    // The servers' threads end before the views and the tree they are shown in go.
    for (const TTreeNode* node : nodes_.AllNodes())
        const_cast<TTreeNode*>(node)->Data = nullptr;
    // Each node's Data pointer is already cleared at this point, so no tree node keeps pointing
    // into servers_ while it is cleared.
    servers_.Clear();
}

void TMainForm::SetDialogs(MainFormDialogs dialogs) {
    // Several actions are enabled only when their dialog callback is set, so the enabling is
    // evaluated again right away.
    dialogs_ = std::move(dialogs);
    UpdateActions();
}

void TMainForm::BuildWindow() {
    const QSize screen = QApplication::primaryScreen()
                             ? QApplication::primaryScreen()->availableSize()
                             : QSize(kDesignWidth, kDesignHeight);
    // The design size clamped to the available screen area: 1366x728 available keeps 960x720,
    // while 800x600 gives 800x600.
    resize(std::min(kDesignWidth, screen.width()), std::min(kDesignHeight, screen.height()));
    if (QApplication::primaryScreen())
        move(QApplication::primaryScreen()->availableGeometry().center() - rect().center());
    setMinimumSize(520, 360);

    treeModel_ = new ServerTreeModel(nodes_, this);
    // A negative image index means the node has no icon.
    treeModel_->SetIconProvider([](int image) { return image < 0 ? QIcon() : Icons::Tree(image); });
    tree_ = new ServerTreeView;
    tree_->setModel(treeModel_);
    // True only for server nodes whose server is NotSysadmin or Failed, the two states for which
    // ShowServerProblem opens a window.
    tree_->SetProblemTest([this](const TTreeNode* node) {
        const TServerInfo* server = GetNodeKind(node) == TNodeKind::Server ? node->Data : nullptr;
        return server && (server->State() == TServerState::NotSysadmin ||
                          server->State() == TServerState::Failed);
    });

    pathBar_ = new PathBar;
    auto* pathStrip = new QWidget;
    pathStrip->setObjectName(QStringLiteral("PageControlTip"));
    pathStrip->setFixedHeight(33);
    auto* pathLayout = new QHBoxLayout(pathStrip);
    pathLayout->setContentsMargins(6, 0, 6, 0);
    pathLayout->addWidget(pathBar_);

    listView_ = new QListWidget;
    listView_->setObjectName(QStringLiteral("ListView"));
    listView_->setIconSize(QSize(16, 16));
    // Right clicks reach ListViewMouseDown instead of a default menu.
    listView_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* defaultSheet = new QWidget;
    defaultSheet->setObjectName(QStringLiteral("cxTabDefault"));
    auto* sheetLayout = new QHBoxLayout(defaultSheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->addWidget(listView_);

    pageControl_ = new QStackedWidget;
    pageControl_->setObjectName(QStringLiteral("PageControl"));
    // The sheet holding the list is page 0; ShowSelection falls back to widget(0) for every
    // selection that is not a page with a view, and server views are added after it.
    pageControl_->addWidget(defaultSheet);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(pathStrip);
    rightLayout->addWidget(pageControl_, 1);

    auto* splitter = new QSplitter;
    splitter->setObjectName(QStringLiteral("SplitterLeft"));
    splitter->addWidget(tree_);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kTreeWidth, kDesignWidth - kTreeWidth});
    setCentralWidget(splitter);

    statusTasks_ = new QLabel;
    statusTasks_->setObjectName(QStringLiteral("StatusPanelTasks"));
    statusTasks_->setMinimumWidth(95);
    statusText_ = new QLabel;
    statusBar()->setObjectName(QStringLiteral("dxStatusBar"));
    statusBar()->addWidget(statusTasks_);
    statusBar()->addWidget(statusText_, 1);

    // Drives ReleaseTimerTick, which pushes the servers' latest data to the screen and checks the
    // exit wait; it is started by FirstActivation and again by ExitProcedure.
    timerRelease_ = new QTimer(this);
    timerRelease_->setObjectName(QStringLiteral("TimerRelease"));
    timerRelease_->setInterval(kReleaseInterval);
    connect(timerRelease_, &QTimer::timeout, this, &TMainForm::ReleaseTimerTick);

    trayIcon_ = new TTrayIcon(this);
    trayIcon_->setObjectName(QStringLiteral("TrayIcon"));
    trayIcon_->SetIcon(Icons::Get(Icons::Id::Application));
    trayIcon_->SetToolTip(windowTitle());
    infoForm_ = new TInfoForm(this);
    waitForClose_ = new TWaitForCloseForm(this);
}

void TMainForm::BuildMenus() {
    const MainActions& a = *actions_;
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    AddItems(file, {a.actAddGroup, a.actAddServer, nullptr, a.actEdit, a.actDelete, nullptr,
                    a.actFileExit});
    QMenu* action = menuBar()->addMenu(QStringLiteral("&Action"));
    AddItems(action, {a.actImport, a.actExport, a.actClear, nullptr, a.actStart, a.actStop});
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    AddItems(tools, {a.actOption});
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    AddItems(help, {a.actHelpContents, nullptr, a.actHelpHomePage, a.actHelpSupport, nullptr,
                    a.actHelpUpdate, nullptr, a.actHelpAbout});
    menuBar()->setObjectName(QStringLiteral("Main Menu"));

    QToolBar* standard = addToolBar(QStringLiteral("Standard"));
    standard->setObjectName(QStringLiteral("Standard"));
    standard->setMovable(false);
    standard->setIconSize(QSize(16, 16));
    standard->setToolButtonStyle(Qt::ToolButtonIconOnly);
    standard->addAction(a.actAddServer);
    standard->addSeparator();
    // The toolbar shows icons only, but Import, Export, Start and Stop also show their text; the
    // style is set on each action's button widget.
    for (QAction* withCaption : {a.actImport, a.actExport}) {
        standard->addAction(withCaption);
        standard->widgetForAction(withCaption)
            ->setProperty("toolButtonStyle", Qt::ToolButtonTextBesideIcon);
    }
    standard->addSeparator();
    for (QAction* withCaption : {a.actStart, a.actStop}) {
        standard->addAction(withCaption);
        standard->widgetForAction(withCaption)
            ->setProperty("toolButtonStyle", Qt::ToolButtonTextBesideIcon);
    }
    standard->addSeparator();
    standard->addAction(a.actHelpContents);
}

void TMainForm::BuildPopups() {
    const MainActions& a = *actions_;
    // The popups reuse the main menu's QAction objects, so enabling an action in one place enables
    // it in every menu and on the toolbar.
    popupMenuGroup_ = new QMenu(this);
    popupMenuGroup_->setObjectName(QStringLiteral("PopupMenuGroup"));
    AddItems(popupMenuGroup_, {a.actAddGroup, a.actAddServer, nullptr, a.actDelete});
    popupMenuServer_ = new QMenu(this);
    popupMenuServer_->setObjectName(QStringLiteral("PopupMenuServer"));
    AddItems(popupMenuServer_, {a.actEdit, a.actDelete, nullptr, a.actImport, a.actExport,
                                a.actClear, nullptr, a.actStart, a.actStop});
    // Used for page nodes, where only Start and Stop apply.
    popupMenuCustom_ = new QMenu(this);
    popupMenuCustom_->setObjectName(QStringLiteral("PopupMenuCustom"));
    AddItems(popupMenuCustom_, {a.actStart, a.actStop});
    popupMenuSystem_ = new QMenu(this);
    popupMenuSystem_->setObjectName(QStringLiteral("PopupMenuSystem"));
    QMenu* showWindow = popupMenuSystem_->addMenu(QStringLiteral("Show Window"));
    AddItems(showWindow, {a.actOpenMainWindow, a.actShowMonitorWindow});
    AddItems(popupMenuSystem_, {nullptr, a.actHelpHomePage, a.actHelpSupport, nullptr,
                                a.actHelpUpdate, nullptr, a.actFileExit});
    // The system popup is the tray icon's menu; it can show the main window and the monitor strip,
    // or exit.
    trayIcon_->SetPopupMenu(popupMenuSystem_);
}

void TMainForm::ConnectActions() {
    const MainActions& a = *actions_;
    connect(a.actAddGroup, &QAction::triggered, this, &TMainForm::AddGroupExecute);
    connect(a.actAddServer, &QAction::triggered, this, &TMainForm::AddServerExecute);
    connect(a.actEdit, &QAction::triggered, this, &TMainForm::EditExecute);
    connect(a.actDelete, &QAction::triggered, this, &TMainForm::DeleteSelected);
    connect(a.actStart, &QAction::triggered, this, [this] { StartStop(true); });
    connect(a.actStop, &QAction::triggered, this, [this] { StartStop(false); });
    connect(a.actExport, &QAction::triggered, this, [this] {
        TServerInfo* server = SelectedServer();
        if (!server)
            return;
        // Backslashes in the server name are replaced to propose a file name; ExportHistory later
        // forces the .dat extension.
        const QString proposed = ProposedExportName(server->Settings.ServerName);
        const QString name =
            QFileDialog::getSaveFileName(this, QString(), proposed, kHistoryFilter);
        if (!name.isEmpty())
            ExportHistory(name);
    });
    connect(a.actImport, &QAction::triggered, this, [this] {
        const QString name =
            QFileDialog::getOpenFileName(this, QString(), QString(), kHistoryFilter);
        if (!name.isEmpty())
            ImportHistory(name);
    });
    connect(a.actClear, &QAction::triggered, this, &TMainForm::ClearHistory);
    connect(a.actOption, &QAction::triggered, this, [this] {
        // Page 0 of the options dialog; a server view passes its own page through OpenOptions.
        if (dialogs_.Options)
            dialogs_.Options(this, 0);
    });
    connect(a.actHelpContents, &QAction::triggered, this,
            [this] { ShowHelpTopic(this, HelpTopics::HelpPath()); });
    connect(a.actHelpHomePage, &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHomePage))); });
    connect(a.actHelpSupport, &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHomePage) + "/support")); });
    connect(a.actHelpUpdate, &QAction::triggered, this, [this] {
        if (dialogs_.CheckForUpdates)
            dialogs_.CheckForUpdates(this);
    });
    connect(a.actHelpAbout, &QAction::triggered, this, [this] {
        TAboutForm about(this);
        about.exec();
    });
    connect(a.actFileExit, &QAction::triggered, this, [this] { ExitProcedure(); });
    // down is the action's new checked state: checking it brings the window back, unchecking it
    // hides or minimises it.
    connect(a.actOpenMainWindow, &QAction::triggered, this, [this](bool down) {
        if (down)
            TrayIconDblClick();
        else
            MinimizeActionExecute();
    });
    connect(a.actShowMonitorWindow, &QAction::triggered, this, [this](bool down) {
        if (dialogs_.ShowMonitorWindow)
            dialogs_.ShowMonitorWindow(down);
    });

    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // A changed current node is shown and the actions are enabled for it.
        ShowSelection(false);
        UpdateActions();
    });
    // A click on the tree re-runs ShowSelection even when the current node is unchanged, which
    // then only refreshes the page view's toolbar.
    connect(tree_, &ServerTreeView::MouseTouched, this, [this] {
        if (tree_->SelectedNode())
            ShowSelection(false);
    });
    connect(tree_, &ServerTreeView::ProblemImageClicked, this, [this](TTreeNode* node) {
        if (node->Data)
            ShowServerProblem(*node->Data);
    });
    connect(tree_, &ServerTreeView::NodeDoubleClicked, this,
            &TMainForm::TreeViewServerListDblClick);
    connect(tree_, &ServerTreeView::PopupRequested, this, &TMainForm::OpenPopup);
    connect(treeModel_, &ServerTreeModel::NodeDropped, this, [this](TTreeNode*, TTreeNode* group) {
        // After a drag and drop, the target group is expanded, the list saved and the path redrawn
        // for the new position.
        tree_->expand(treeModel_->IndexOf(group));
        SaveServerList();
        DrawSelectedPath();
    });
    connect(listView_, &QListWidget::customContextMenuRequested, this,
            &TMainForm::ListViewMouseDown);
    connect(listView_, &QListWidget::itemDoubleClicked, this, &TMainForm::ListViewDblClick);
    connect(trayIcon_, &TTrayIcon::DblClick, this, &TMainForm::TrayIconDblClick);
    connect(waitForClose_, &TWaitForCloseForm::cancelled, this, [this] {
        // Cancelling the exit wait resets the pause requests that ExitProcedure set to 1, so the
        // servers keep monitoring.
        for (int i = 0; i < servers_.Count(); ++i)
            if (servers_.Items(i)->Monitoring())
                servers_.Items(i)->SetPauseRequest(0);
        statusTasks_->clear();
    });
    // The enabling rules are evaluated when the window is idle, as an action framework does.
    auto* idle = new QTimer(this);
    // Runs every kReleaseInterval milliseconds for as long as the window exists.
    connect(idle, &QTimer::timeout, this, &TMainForm::UpdateActions);
    idle->start(kReleaseInterval);
}

void TMainForm::ConnectServerEvents() {
    // Queued connections run these slots on this window's thread, whichever thread emits, and
    // carry server IDs, not pointers.
    connect(relay_.get(), &ServerEventRelay::NodeChanged, this, &TMainForm::RefreshServerNode,
            Qt::QueuedConnection);
    connect(
        relay_.get(), &ServerEventRelay::ConnectDone, this,
        [this](const QString& id) {
            if (TServerInfo* server = FindServer(id))
                ServerConnectDone(*server);
        },
        Qt::QueuedConnection);
    connect(
        relay_.get(), &ServerEventRelay::MonitoringChanged, this, [this] { UpdateActions(); },
        Qt::QueuedConnection);
    connect(
        relay_.get(), &ServerEventRelay::PagesNeeded, this,
        [this](const QString& id) {
            // Page nodes are added once per server: a server node that already has children is
            // left alone. Page i gets image PageMonitor + i, which PageIndexOfNode reverses.
            TServerInfo* server = FindServer(id);
            TTreeNode* node = ServerNode(server);
            if (!node || node->HasChildren())
                return;
            const QStringList& names = TInterfaceForm::PageNames();
            for (int page = 0; page < names.size(); ++page)
                treeModel_->AddNode(node, names[page].toStdString(), TreeImage::PageMonitor + page);
        },
        Qt::QueuedConnection);
    connect(
        relay_.get(), &ServerEventRelay::CloseHistory, this,
        [this](const QString& id) {
            if (TInterfaceForm* view = BuiltViewOf(FindServer(id)))
                view->CloseHistory();
        },
        Qt::QueuedConnection);
    connect(
        relay_.get(), &ServerEventRelay::Snapshot, this,
        [this](const QString& id, const TProcessList& snapshot) {
            // Only registered servers have a live record. The point is always added; a built view
            // shows the snapshot, otherwise the record keeps it so a view created later by ViewOf
            // can show it.
            const TServerInfo* server = FindServer(id);
            const auto record = liveRecords_.find(server);
            if (record == liveRecords_.end())
                return;
            const TDateTime now = NowLocal();
            record->second.AddPoint(snapshot.Count(), now);
            if (TInterfaceForm* view = BuiltViewOf(server))
                view->ShowSnapshot(snapshot, now);
            else
                record->second.KeepLatest(snapshot);
        },
        Qt::DirectConnection);
}

TServerInfo* TMainForm::FindServer(const QString& id) const {
    // An unknown ID gives index -1 and so a null server.
    const int index = servers_.IndexOfID(id.toStdString());
    return index < 0 ? nullptr : servers_.Items(index);
}

void TMainForm::RefreshServerNode(const QString& id, const QString& text, int image) {
    TServerInfo* server = FindServer(id);
    TTreeNode* node = ServerNode(server);
    if (!node)
        return;
    treeModel_->SetNodeText(node, text.toStdString());
    treeModel_->SetNodeImage(node, image);
    // The path is redrawn when the selected node is this server's node or one of its pages.
    if (tree_->SelectedNode() &&
        (tree_->SelectedNode() == node || node->Contains(tree_->SelectedNode())))
        DrawSelectedPath();
    // The list shows the selected node's children, so the entry is refreshed only when the node's
    // parent is selected.
    if (tree_->SelectedNode() == node->Parent())
        RefreshListItem(node);
    trayIcon_->SetToolTip(windowTitle());
}

// ---- Start and end -------------------------------------------------------------------------

void TMainForm::FirstActivation() {
    // Runs once. processEvents lets the window finish showing before the list is read.
    if (!firstActivation_)
        return;
    firstActivation_ = false;
    QCoreApplication::processEvents();
    TServerListLoad load;
    try {
        // On a load failure the tree still shows whatever nodes_ holds, but nothing is registered
        // or connected and timerRelease_ is never started.
        load = file_.LoadServerListFile(servers_.Factory(), nodes_);
    } catch (const std::exception& error) {
        treeModel_->Reload();
        MessageBox::error(this, QString::fromStdString(error.what()));
        return;
    }
    treeModel_->Reload();
    for (const TLoadedServer& loaded : load.Servers)
        RegisterServer(loaded.Server->ID);
    if (!load.Problems.empty()) {
        QStringList problems;
        for (const std::string& problem : load.Problems)
            problems << QString::fromStdString(problem);
        // All load problems are reported together, one per line, in a single warning.
        MessageBox::warning(this, problems.join('\n'));
    }
    for (TServerInfo* server : load.ServersToConnect())
        server->Connect(false);
    // The monitor strip is told how many servers to show bands for.
    if (dialogs_.SetRowCount)
        dialogs_.SetRowCount(servers_.Count());
    for (int i = 0; i < nodes_.TopCount(); ++i)
        tree_->expand(treeModel_->IndexOf(nodes_.TopItem(i)));
    // The first node is selected; DrawSelectedPath then covers the case where there is none.
    if (TTreeNode* first = nodes_.GetFirstNode())
        tree_->SelectNode(first);
    DrawSelectedPath();
    timerRelease_->start();
}

// A server counts as busy while it refreshes or while its pause request is still 1. The names fill
// the wait window, and their count is shown in the status bar.
QStringList TMainForm::BusyTasks() const {
    QStringList tasks;
    for (int i = 0; i < servers_.Count(); ++i) {
        const TServerInfo* server = servers_.Items(i);
        if (server->Refreshing() || server->PauseRequest() == 1)
            tasks << QString::fromStdString(server->DisplayName());
    }
    return tasks;
}

void TMainForm::ReleaseTimerTick() {
    // releaseBusy_ keeps a tick from running again before the previous one has finished.
    if (releaseBusy_)
        return;
    releaseBusy_ = true;
    // Each server pushes its latest data to its view, from the last server to the first.
    for (int i = servers_.Count() - 1; i >= 0; --i)
        servers_.Items(i)->ShowLatest();
    int running = 0;
    if (waitForClose_->Waiting()) {
        const QStringList tasks = BusyTasks();
        running = tasks.size();
        waitForClose_->SetTasks(tasks);
        // While waiting to exit and no task remains, the wait ends. The timer is stopped and the
        // flag cleared before FinalStep runs.
        if (tasks.isEmpty()) {
            waitForClose_->FinishWaiting();
            timerRelease_->stop();
            releaseBusy_ = false;
            FinalStep();
            return;
        }
    }
    releaseBusy_ = false;
    // Example: two busy servers show "2 tasks running."; outside the exit wait running stays 0 and
    // the panel is cleared.
    statusTasks_->setText(running ? QString::number(running) + QStringLiteral(" tasks running.")
                                  : QString());
}

void TMainForm::ExitProcedure(bool unattended) {
    // Repeated requests are ignored once the exit has finished or is already waiting.
    if (finished_ || waitForClose_->Waiting())
        return;
    bool monitoring = false;
    for (int i = 0; i < servers_.Count(); ++i)
        monitoring = monitoring || servers_.Items(i)->Monitoring();
    // The question is asked only when some server is monitoring and the exit is not unattended;
    // any answer but Yes cancels.
    if (monitoring && !unattended && MessageBox::question(this, kExitQuestion) != QMessageBox::Yes)
        return;
    timerRelease_->stop();
    QCoreApplication::processEvents();
    // Every monitored server is asked to pause; BusyTasks counts it until its pause request leaves
    // 1.
    for (int i = 0; i < servers_.Count(); ++i)
        if (servers_.Items(i)->Monitoring())
            servers_.Items(i)->SetPauseRequest(1);
    // With nothing busy the program ends at once; otherwise the wait window lists the tasks and
    // ReleaseTimerTick finishes the exit.
    if (BusyTasks().isEmpty()) {
        FinalStep();
        return;
    }
    waitForClose_->SetTasks(BusyTasks());
    timerRelease_->start();
    waitForClose_->BeginWaiting();
}

void TMainForm::FinalStep() {
    // finished_ makes this run once, whether reached from ExitProcedure or from ReleaseTimerTick.
    if (finished_)
        return;
    finished_ = true;
    timerRelease_->stop();
    SaveServerList();
    emit Closed(0);
}

bool TMainForm::SaveServerList() {
    // Returns false after showing an error that names the list's path and the failure; callers go
    // on either way.
    try {
        file_.SaveServerListFile(nodes_);
        return true;
    } catch (const std::exception& error) {
        MessageBox::error(this, QStringLiteral("The server list could not be saved to %1: %2")
                                    .arg(QString::fromStdString(file_.Path()),
                                         QString::fromStdString(error.what())));
        return false;
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A close goes through only after FinalStep has run; any earlier close is refused and starts
    // the exit procedure.
    if (finished_) {
        event->accept();
        return;
    }
    event->ignore();
    ExitProcedure();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The state change is handled first and the hide runs later from the event loop.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TTrayIcon::IsAvailable()) {
        // Minimising hides the window into the tray; without a tray it stays on the taskbar.
        QTimer::singleShot(0, this, &TMainForm::MinimizeActionExecute);
    }
}

void TMainForm::MinimizeActionExecute() {
    // Without a tray the window only minimises to the taskbar, and Main stays checked because the
    // window remains reachable there.
    if (!TTrayIcon::IsAvailable()) {
        showMinimized();
        actions_->actOpenMainWindow->setChecked(true);
        return;
    }
    hide();
    actions_->actOpenMainWindow->setChecked(false);
}

void TMainForm::TrayIconDblClick() {
    // Restores, raises and focuses the window, and checks Main so the tray menu matches.
    showNormal();
    raise();
    activateWindow();
    actions_->actOpenMainWindow->setChecked(true);
}

// ---- Servers and nodes ---------------------------------------------------------------------

TServerInfo* TMainForm::NodeServer(const TTreeNode* node) const {
    // A page node belongs to its parent server node; group nodes and a null node have no server.
    switch (GetNodeKind(node)) {
        case TNodeKind::Server:
            return node->Data;
        case TNodeKind::Page:
            return node->Parent() ? node->Parent()->Data : nullptr;
        default:
            return nullptr;
    }
}

QString TMainForm::ProposedExportName(const std::string& serverName) {
    // Example: "HOST\INST" is proposed as "HOST_INST".
    return QString::fromStdString(serverName).replace('\\', '_');
}

TServerInfo* TMainForm::SelectedServer() const {
    return NodeServer(tree_->SelectedNode());
}

int TMainForm::PageIndexOfNode(const TTreeNode* node) {
    // Returns -1 for anything but a page; for a page, its image minus PageMonitor, for example
    // PageMonitor + 2 gives 2.
    if (GetNodeKind(node) != TNodeKind::Page)
        return -1;
    return node->ImageIndex - TreeImage::PageMonitor;
}

TTreeNode* TMainForm::ServerNode(const TServerInfo* server) const {
    // A linear search over all nodes that matches only the server node itself, never its page
    // nodes.
    if (!server)
        return nullptr;
    for (TTreeNode* node : nodes_.AllNodes())
        if (node->Data == server && GetNodeKind(node) == TNodeKind::Server)
            return node;
    return nullptr;
}

TInterfaceForm* TMainForm::BuiltViewOf(const TServerInfo* server) const {
    // Finds a view that already exists and never creates one; ViewOf builds views on demand.
    const auto found = views_.find(server);
    return found == views_.end() ? nullptr : found->second;
}

TInterfaceForm* TMainForm::ViewOf(const TServerInfo* server) {
    if (TInterfaceForm* view = BuiltViewOf(server))
        return view;
    // A view is built only for a server that has a live record, that is one registered through
    // RegisterServer.
    const auto record = liveRecords_.find(server);
    if (record == liveRecords_.end())
        return nullptr;
    // The server is looked up again by ID to obtain the non-const pointer held in servers_.
    TServerInfo* registered = servers_.Items(servers_.IndexOfID(server->ID));
    auto* view = new TInterfaceForm;
    view->SetServer(registered);
    view->OpenOptions = [this](int optionsPage) {
        if (dialogs_.Options)
            dialogs_.Options(this, optionsPage);
    };
    view->ShowRecord(record->second);
    record->second.KeepLatest({});  // the view's grid holds it from now on
    pageControl_->addWidget(view);
    // Views are keyed by server; RemoveServer deletes them before their server goes.
    views_[server] = view;
    return view;
}

const TServerLiveRecord* TMainForm::LiveRecordOf(const TServerInfo* server) const {
    const auto found = liveRecords_.find(server);
    return found == liveRecords_.end() ? nullptr : &found->second;
}

TServerInfo* TMainForm::RegisterServer(const std::string& id) {
    const int index = servers_.IndexOfID(id);
    // Calling this twice with the same ID reuses the existing server, and try_emplace leaves an
    // existing live record untouched.
    TServerInfo* server = index >= 0 ? servers_.Items(index) : servers_.Add(id);
    liveRecords_.try_emplace(server);
    return server;
}

void TMainForm::ShowSelection(bool force) {
    const TTreeNode* selected = tree_->SelectedNode();
    TServerInfo* server = SelectedServer();
    // With the same node selected and no force, only a page view's toolbar is refreshed.
    const bool changed = force || selected != lastShown_;
    if (!changed) {
        if (server && GetNodeKind(selected) == TNodeKind::Page)
            if (TInterfaceForm* view = ViewOf(server))
                view->UpdateToolbar(PageIndexOfNode(selected));
        return;
    }
    // A changed selection is remembered, and the right pane switches to that server's page view,
    // or to the refilled list for any other node.
    lastShown_ = selected;
    DrawSelectedPath();
    QWidget* target = pageControl_->widget(0);
    int page = -1;
    TInterfaceForm* view = GetNodeKind(selected) == TNodeKind::Page ? ViewOf(server) : nullptr;
    if (view) {
        page = PageIndexOfNode(selected);
        view->ShowPage(page);
        target = view;
    } else {
        FillListView();
    }
    if (pageControl_->currentWidget() != target)
        pageControl_->setCurrentWidget(target);
    // The page's history is loaded only after its view has become the current widget.
    if (page >= 0)
        view->EnsureHistoryLoaded(page);
}

void TMainForm::DrawSelectedPath() {
    // An empty tree draws no path, even if a stale node is still selected.
    pathBar_->DrawSelectedPath(nodes_.Empty() ? nullptr : tree_->SelectedNode());
}

void TMainForm::FillListView() {
    const TTreeNode* selected = tree_->SelectedNode();
    if (!selected)
        return;
    listView_->setUpdatesEnabled(false);
    listView_->clear();
    // Children whose server is refreshing are left out. Each item stores its node pointer, which
    // RefreshListItem and ListViewDblClick compare against.
    for (int i = 0; i < selected->Count(); ++i) {
        TTreeNode* child = selected->Item(i);
        const TServerInfo* server = NodeServer(child);
        if (server && server->Refreshing())
            continue;
        auto* item =
            new QListWidgetItem(child->ImageIndex < 0 ? QIcon() : Icons::Tree(child->ImageIndex),
                                QString::fromStdString(child->Text), listView_);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(child)));
    }
    listView_->setUpdatesEnabled(true);
}

// One node's entry in the list view, changed in place: a poll's busy mark changes a node's image
// many times a second across many servers, and refilling the whole list each time would stall.
void TMainForm::RefreshListItem(TTreeNode* node) {
    const TServerInfo* server = NodeServer(node);
    // Same rule as FillListView: a refreshing server is not listed.
    const bool listed = !(server && server->Refreshing());
    for (int row = 0; row < listView_->count(); ++row) {
        QListWidgetItem* item = listView_->item(row);
        if (item->data(Qt::UserRole).value<void*>() != node)
            continue;
        if (!listed) {
            FillListView();  // the node leaves the list
            return;
        }
        item->setIcon(node->ImageIndex < 0 ? QIcon() : Icons::Tree(node->ImageIndex));
        item->setText(QString::fromStdString(node->Text));
        return;
    }
    // A node that should be listed but has no entry causes a full refill.
    if (listed)
        FillListView();  // the node comes into the list
}

void TMainForm::ServerConnectDone(TServerInfo& server) {
    // The right pane is redrawn by force when the server that finished connecting is the selected
    // one.
    ShowSelection(&server == SelectedServer());
    tree_->viewport()->update();
    if (TTreeNode* node = ServerNode(&server); node && tree_->SelectedNode() == node->Parent())
        RefreshListItem(node);
    UpdateActions();
    if (server.Interactive())
        ShowServerProblem(server);
}

void TMainForm::ShowServerProblem(TServerInfo& server) {
    const QString name = QString::fromStdString(server.DisplayName());
    QString title;
    int image = 0;
    // Only NotSysadmin and Failed open the info window, titled with the server's name and showing
    // its last error; every other state returns without showing anything.
    switch (server.State()) {
        case TServerState::NotSysadmin:
            title = QStringLiteral("Login Failure with ") + name;
            image = 10;
            break;
        case TServerState::Failed:
            title = QStringLiteral("Server Problem with ") + name;
            image = 9;
            break;
        default:
            return;
    }
    infoForm_->ShowInfo(title, title, TInfoForm::kDefaultMessage, image,
                        QString::fromStdString(server.LastError()));
}

void TMainForm::UpdateActions() {
    MainActions& a = *actions_;
    const TTreeNode* selected = tree_->SelectedNode();
    const TServerInfo* server = SelectedServer();
    const TNodeKind kind = GetNodeKind(selected);
    // While busy, every action that changes servers or the tree is disabled; Options, Check for
    // Updates and Monitor depend only on their callbacks.
    const bool idle = !Busy();
    const bool ready = server && server->State() == TServerState::Ready;
    a.actEdit->setEnabled(idle && server && dialogs_.EditServer);
    a.actDelete->setEnabled(idle && (kind == TNodeKind::Group || kind == TNodeKind::Server));
    a.actImport->setEnabled(idle && server);
    a.actExport->setEnabled(idle && server);
    a.actClear->setEnabled(idle && server);
    // Start needs a Ready server that is not monitoring and Stop the reverse. server is tested in
    // ready first, so Monitoring() is never called on null.
    a.actStart->setEnabled(idle && ready && !server->Monitoring());
    a.actStop->setEnabled(idle && ready && server->Monitoring());
    a.actAddServer->setEnabled(idle && static_cast<bool>(dialogs_.AddServer));
    a.actAddGroup->setEnabled(idle && static_cast<bool>(dialogs_.AddGroup));
    a.actOption->setEnabled(static_cast<bool>(dialogs_.Options));
    a.actHelpUpdate->setEnabled(static_cast<bool>(dialogs_.CheckForUpdates));
    a.actShowMonitorWindow->setEnabled(static_cast<bool>(dialogs_.ShowMonitorWindow));
}

void TMainForm::OpenPopup(TTreeNode* node, const QPoint& at) {
    // Enabling is refreshed right before the menu opens; otherwise it only runs on timer ticks.
    UpdateActions();
    switch (GetNodeKind(node)) {
        case TNodeKind::Group:
            popupMenuGroup_->popup(at);
            break;
        case TNodeKind::Server:
            popupMenuServer_->popup(at);
            break;
        case TNodeKind::Page:
            popupMenuCustom_->popup(at);
            break;
        default:
            break;
    }
}

void TMainForm::ListViewMouseDown(const QPoint& at) {
    // The menu follows the kind of the node selected in the tree, not the list item under the
    // cursor; pages open no menu here.
    const TNodeKind kind = GetNodeKind(tree_->SelectedNode());
    if (kind == TNodeKind::Group)
        popupMenuGroup_->popup(listView_->viewport()->mapToGlobal(at));
    else if (kind == TNodeKind::Server)
        popupMenuServer_->popup(listView_->viewport()->mapToGlobal(at));
}

void TMainForm::ListViewDblClick(QListWidgetItem* item) {
    // The stored node may have been deleted since the list was filled, so it is used only if it is
    // still among the live nodes.
    auto* node = static_cast<TTreeNode*>(item->data(Qt::UserRole).value<void*>());
    for (TTreeNode* live : nodes_.AllNodes())
        if (live == node) {
            tree_->SelectNode(node);
            ShowSelection(true);
            return;
        }
}

void TMainForm::TreeViewServerListDblClick(TTreeNode* node) {
    // A double click opens Edit only for a server that is not Ready, and only while Edit is
    // enabled.
    const TServerInfo* server = GetNodeKind(node) == TNodeKind::Server ? node->Data : nullptr;
    if (server && server->State() != TServerState::Ready && actions_->actEdit->isEnabled())
        EditExecute();
}

// ---- Add, edit, delete ----------------------------------------------------------------------

void TMainForm::AddGroupExecute() {
    // The dialog fills in the name and the parent group. The new group is selected and the list
    // saved; cancelling changes nothing.
    if (!dialogs_.AddGroup)
        return;
    std::string name;
    TTreeNode* parentGroup = nullptr;
    if (!dialogs_.AddGroup(this, nodes_, tree_->SelectedNode(), name, parentGroup))
        return;
    TTreeNode* node = treeModel_->AddNode(parentGroup, name, TreeImage::Group);
    tree_->SelectNode(node);
    DrawSelectedPath();
    SaveServerList();
}

void TMainForm::AddServerExecute() {
    if (!dialogs_.AddServer)
        return;
    TConnectionProperties settings;
    TTreeNode* group = nullptr;
    if (!dialogs_.AddServer(this, nodes_, tree_->SelectedNode(), servers_, settings, group))
        return;
    // A new server gets a fresh GUID as its ID. It is added to the tree, marked Unverified,
    // selected and saved before its first connection.
    TServerInfo* server = RegisterServer(NewGuidString());
    server->Settings = settings;
    TTreeNode* node = treeModel_->AddNode(group, server->DisplayName(), TreeImage::None, server);
    server->SetState(TServerState::Unverified);
    tree_->SelectNode(node);
    SaveServerList();
    server->Connect(true);
    if (dialogs_.SetRowCount)
        dialogs_.SetRowCount(servers_.Count());
}

void TMainForm::EditExecute() {
    TTreeNode* node = tree_->SelectedNode();
    if (GetNodeKind(node) != TNodeKind::Server || !node->Data || !dialogs_.EditServer)
        return;
    TServerInfo* server = node->Data;
    // A server in the middle of a refresh cannot be edited; the dialog works on a copy of its
    // settings, which replace the server's only when it is accepted.
    if (server->Refreshing())
        return;
    TConnectionProperties settings = server->Settings;
    if (!dialogs_.EditServer(this, nodes_, node, servers_, settings))
        return;
    server->Settings = settings;
    treeModel_->SetNodeText(node, server->DisplayName());
    SaveServerList();
    // The connect attempt waits for a poll in progress and applies the new settings.
    server->Connect(true);
}

void TMainForm::DeleteSelected() {
    // Deleting waits while a busy operation is running; a group is deleted only after an Ok.
    if (Busy())
        return;
    TTreeNode* node = tree_->SelectedNode();
    switch (GetNodeKind(node)) {
        case TNodeKind::Server:
            DeleteServerNode(node);
            break;
        case TNodeKind::Group:
            if (MessageBox::question(this, kDeleteGroupQuestion,
                                     QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
                DeleteGroupNode(node);
            break;
        default:
            break;
    }
}

void TMainForm::DeleteServerNode(TTreeNode* node) {
    TServerInfo* server = node->Data;
    // A refreshing server, or one that is not in servers_, is not deleted.
    if (!server || server->Refreshing() || servers_.IndexOfID(server->ID) < 0)
        return;
    if (server->Monitoring())
        server->SetPauseRequest(1);
    const std::string id = server->ID;
    // The wait ends when the pause request has left 1 and no refresh runs. Both steps look the
    // server up by ID, so a server already removed ends the wait and makes the deletion a no-op.
    WhenReady(
        [this, id] {
            const int index = servers_.IndexOfID(id);
            if (index < 0)
                return true;
            const TServerInfo* waiting = servers_.Items(index);
            return waiting->PauseRequest() != 1 && !waiting->Refreshing();
        },
        [this, id] {
            const int index = servers_.IndexOfID(id);
            if (index < 0)
                return;
            TServerInfo* doomed = servers_.Items(index);
            TTreeNode* doomedNode = ServerNode(doomed);
            // Monitoring is switched off and the node cut from its server before the server is
            // removed, then the node itself is deleted.
            doomed->SetMonitoring(false);
            if (doomedNode)
                doomedNode->Data = nullptr;
            RemoveServer(doomed);
            treeModel_->DeleteNode(doomedNode);
            AfterDelete();
        });
}

void TMainForm::DeleteGroupNode(TTreeNode* group) {
    std::vector<TTreeNode*> below;
    // Every server node with a server anywhere under the group is collected, and its ID is kept so
    // the wait can check the servers by ID later.
    group->CollectSubtree(below);
    std::vector<std::string> ids;
    for (TTreeNode* node : below)
        if (GetNodeKind(node) == TNodeKind::Server && node->Data) {
            ids.push_back(node->Data->ID);
            // A monitored server is paused before it is freed.
            if (node->Data->Monitoring())
                node->Data->SetPauseRequest(1);
        }
    WhenReady(
        [this, ids] {
            for (const std::string& id : ids) {
                const int index = servers_.IndexOfID(id);
                if (index >= 0 && (servers_.Items(index)->PauseRequest() == 1 ||
                                   servers_.Items(index)->Refreshing()))
                    return false;
            }
            return true;
        },
        [this, group, ids] {
            for (const std::string& id : ids) {
                const int index = servers_.IndexOfID(id);
                if (index < 0)
                    continue;
                TServerInfo* doomed = servers_.Items(index);
                if (TTreeNode* node = ServerNode(doomed))
                    node->Data = nullptr;
                RemoveServer(doomed);
            }
            // The group node is deleted only if it is still in the tree when the wait ends.
            for (TTreeNode* node : nodes_.AllNodes())
                if (node == group) {
                    treeModel_->DeleteNode(group);
                    break;
                }
            AfterDelete();
        });
}

void TMainForm::RemoveServer(TServerInfo* server) {
    // The view, its live record and the server are removed together.
    if (TInterfaceForm* view = BuiltViewOf(server)) {
        views_.erase(server);
        pageControl_->removeWidget(view);
        delete view;  // the view goes before its server
    }
    liveRecords_.erase(server);
    // Cleared so that the next ShowSelection sees a change instead of comparing against a node
    // that may be gone.
    lastShown_ = nullptr;
    servers_.Delete(servers_.IndexOfID(server->ID));
}

void TMainForm::AfterDelete() {
    // After any deletion the selection is re-shown by force, the list is saved and the strip gets
    // the new server count.
    tree_->viewport()->update();
    if (nodes_.Empty()) {
        listView_->clear();
        DrawSelectedPath();
    }
    ShowSelection(true);
    SaveServerList();
    if (dialogs_.SetRowCount)
        dialogs_.SetRowCount(servers_.Count());
}

void TMainForm::StartStop(bool start) {
    // Without a selected server nothing starts or stops, but the selection and the actions are
    // still refreshed.
    if (TServerInfo* server = SelectedServer())
        server->SetMonitoring(start);
    ShowSelection(true);
    UpdateActions();
}

// ---- History files ---------------------------------------------------------------------------

void TMainForm::ExportHistory(const QString& fileName) {
    TServerInfo* server = SelectedServer();
    if (!server)
        return;
    // The extension is forced to .dat: "D:/x/report.txt" becomes "D:/x/report.dat", and "a.b.c"
    // becomes "a.b.dat" because only the last suffix goes.
    const QFileInfo chosen(fileName);
    const std::string target =
        QDir(chosen.absolutePath()).filePath(chosen.completeBaseName() + ".dat").toStdString();
    // The window stays busy until the copy on the worker thread reports back; a failure's message
    // is shown.
    BeginBusy();
    TTraceInfo* history = &server->History();
    RunInBackground(
        this, [history, target] { history->CopyTo(target); },
        [this](const QString& error) {
            EndBusy();
            if (!error.isEmpty())
                MessageBox::error(this, error);
        });
}

void TMainForm::ImportHistory(const QString& fileName) {
    TServerInfo* server = SelectedServer();
    if (!server)
        return;
    const std::string source = fileName.toStdString();
    // The file is opened on the UI thread as a probe first; any exception shows the bad-format
    // message and the current history is kept.
    try {
        TTraceInfo probe;
        probe.Open(source);
        probe.OpenIntervals();
    } catch (const std::exception&) {
        MessageBox::error(this, kBadImport);
        return;
    }
    ReplaceHistory(server, [source](TServerInfo& s) { s.History().ReplaceFrom(source); });
}

void TMainForm::ClearHistory() {
    TServerInfo* server = SelectedServer();
    // Nothing is cleared unless the user answers Ok.
    if (!server || MessageBox::question(this, kClearQuestion,
                                        QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    ReplaceHistory(server, [](TServerInfo& s) { s.History().ClearHistory(); });
}

// Monitoring is switched off and the poll in progress (if any) allowed to end before the file is
// replaced or cleared on a worker thread; then monitoring is restored as it was.
void TMainForm::ReplaceHistory(TServerInfo* server, std::function<void(TServerInfo&)> change) {
    const bool wasMonitoring = server->Monitoring();
    const std::string id = server->ID;
    server->SetMonitoring(false);
    WhenReady(
        [this, id] {
            const int index = servers_.IndexOfID(id);
            // Ready when the server is gone or no poll is running.
            return index < 0 || !servers_.Items(index)->Polling();
        },
        [this, id, wasMonitoring, change] {
            TServerInfo* target = FindServer(QString::fromStdString(id));
            if (!target)
                return;
            // The view lets go of the history before it is changed on the worker thread, and
            // resets it once the worker has finished.
            if (TInterfaceForm* view = BuiltViewOf(target))
                view->CloseHistory();
            BeginBusy();
            RunInBackground(
                this, [target, change] { change(*target); },
                [this, id, wasMonitoring](const QString& error) {
                    EndBusy();
                    TServerInfo* done = FindServer(QString::fromStdString(id));
                    if (done) {
                        if (TInterfaceForm* view = BuiltViewOf(done))
                            view->ResetHistory();
                        // Monitoring is restored even when the change failed; the error is shown
                        // afterwards.
                        done->SetMonitoring(wasMonitoring);
                    }
                    if (!error.isEmpty())
                        MessageBox::error(this, error);
                });
        });
}

// ---- Waiting without freezing ----------------------------------------------------------------

void TMainForm::WhenReady(std::function<bool()> ready, std::function<void()> then) {
    // A condition that already holds runs then at once, with no busy state and no timer.
    if (ready()) {
        then();
        return;
    }
    // Otherwise the window is busy while a timer checks ready every kPauseCheckMs; once it holds,
    // the timer is deleted and the busy state ends before then runs, so then may begin its own
    // busy state.
    BeginBusy();
    auto* poll = new QTimer(this);
    poll->setInterval(kPauseCheckMs);
    connect(poll, &QTimer::timeout, this, [this, poll, ready, then] {
        if (!ready())
            return;
        poll->stop();
        poll->deleteLater();
        EndBusy();
        then();
    });
    poll->start();
}

void TMainForm::BeginBusy() {
    // A nesting counter: only the first BeginBusy sets the wait cursor and disables the tree, and
    // the matching last EndBusy undoes that.
    if (busy_++ == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        tree_->setEnabled(false);
        UpdateActions();
    }
}

void TMainForm::EndBusy() {
    // An EndBusy with the counter already at zero does nothing.
    if (busy_ > 0 && --busy_ == 0) {
        QApplication::restoreOverrideCursor();
        tree_->setEnabled(true);
        UpdateActions();
    }
}

}  // namespace quenvar::ui

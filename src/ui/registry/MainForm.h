#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/monitor/ServerList.h"
#include "engine/serverlist/ServerListFile.h"
#include "engine/servertree/TreeNodes.h"
#include "engine/sqlserver/ConnectionProperties.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QStackedWidget;
class QTimer;

namespace quenvar {
class EngineClock;
class TServerInfo;
class TTreeNode;
}  // namespace quenvar

namespace quenvar::ui {

struct MainActions;
class PathBar;
class ServerEventRelay;
class ServerTreeModel;
class ServerTreeView;
class TInfoForm;
class TInterfaceForm;
class TServerLiveRecord;
class TTrayIcon;
class TWaitForCloseForm;

// The windows the main window opens that live elsewhere (server, group and options dialogs, the
// drop zone strip, the update check). Each is optional: an action whose window is not there is
// disabled, never faked.
struct MainFormDialogs {
    // Adds a server: fills settings and the chosen group (none: top level); false on Cancel.
    std::function<bool(QWidget* parent, TTreeNodes& nodes, TTreeNode* selected,
                       const TServerList& servers, TConnectionProperties& settings,
                       TTreeNode*& group)>
        AddServer;
    // Edits a registered server's settings; false on Cancel.
    std::function<bool(QWidget* parent, TTreeNodes& nodes, TTreeNode* node,
                       const TServerList& servers, TConnectionProperties& settings)>
        EditServer;
    // Adds a group: its name and parent (none: top level); false on Cancel.
    std::function<bool(QWidget* parent, TTreeNodes& nodes, TTreeNode* selected, std::string& name,
                       TTreeNode*& parentGroup)>
        AddGroup;
    std::function<void(QWidget* parent, int page)> Options;
    std::function<void(QWidget* parent)> CheckForUpdates;
    // The drop zone strip: the number of servers changed / show or hide it / its opacity.
    std::function<void(int servers)> SetRowCount;
    std::function<void(bool show)> ShowMonitorWindow;
    std::function<void(int opacity)> SetMonitorOpacity;
};

// The main window: the tree of groups and servers with each server's state as its image, the
// path bar, the list of the selected node's children or the selected server's view, menus,
// toolbar, popups, the tray icon, and the program's orderly start and end.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kReleaseInterval = 200;  // ms
    static const char* const kHomePage;

    TMainForm(EngineClock& clock, std::string serverListPath, QWidget* parent = nullptr);
    ~TMainForm() override;

    void SetDialogs(MainFormDialogs dialogs);

    // Loads the server list, selects the first node and starts the release timer; only the
    // first call does anything.
    void FirstActivation();
    // Asks (when a server is monitored), pauses every monitor, waits for running tasks in the
    // wait window, saves the server list and ends the program. unattended: no question (the
    // desktop session is ending).
    void ExitProcedure(bool unattended = false);
    // True once the final step ran (the program is ending).
    bool Finished() const { return finished_; }

    TServerList& Servers() { return servers_; }
    TTreeNodes& Nodes() { return nodes_; }
    ServerTreeModel& TreeModel() { return *treeModel_; }
    ServerTreeView& Tree() { return *tree_; }
    const MainActions& Actions() const { return *actions_; }
    TWaitForCloseForm& WaitForCloseForm() { return *waitForClose_; }
    const std::string& ServerListPath() const { return file_.Path(); }

    TServerInfo* NodeServer(const TTreeNode* node) const;
    TServerInfo* SelectedServer() const;
    static int PageIndexOfNode(const TTreeNode* node);
    // The export's proposed file name: the server name with every "\" as "_".
    static QString ProposedExportName(const std::string& serverName);
    TTreeNode* ServerNode(const TServerInfo* server) const;
    // The server's view, built the first time it is asked for (a view per registered server
    // would cost the start-up a few milliseconds each); nullptr for a server not registered.
    TInterfaceForm* ViewOf(const TServerInfo* server);
    // What the server's polls left for its view and the drop zone strip; nullptr for a server
    // not registered.
    const TServerLiveRecord* LiveRecordOf(const TServerInfo* server) const;

    void ShowSelection(bool force);
    void DrawSelectedPath();
    void FillListView();
    void ServerConnectDone(TServerInfo& server);
    // Shows and restores the window and brings it to the front (a double click on the tray icon
    // or on the drop zone strip).
    void TrayIconDblClick();
    void ShowServerProblem(TServerInfo& server);

    // Whole-window operations, also run by the actions.
    void DeleteSelected();
    void StartStop(bool start);
    void ExportHistory(const QString& fileName);
    void ImportHistory(const QString& fileName);
    void ClearHistory();
    // Saves the server list file; false (and an error box) on failure.
    bool SaveServerList();
    // True while a deletion, import or clear waits for a monitor to pause.
    bool Busy() const { return busy_ > 0; }

signals:
    // The final step ran; the program ends with this code.
    void Closed(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildWindow();
    void BuildMenus();
    void BuildPopups();
    void ConnectActions();
    void ConnectServerEvents();
    void UpdateActions();
    void ReleaseTimerTick();
    void FinalStep();
    QStringList BusyTasks() const;

    void AddServerExecute();
    void EditExecute();
    void AddGroupExecute();
    void DeleteServerNode(TTreeNode* node);
    void DeleteGroupNode(TTreeNode* node);
    void RemoveServer(TServerInfo* server);
    void AfterDelete();
    TServerInfo* RegisterServer(const std::string& id);
    void ReplaceHistory(TServerInfo* server, std::function<void(TServerInfo&)> change);
    void OpenPopup(TTreeNode* node, const QPoint& at);
    void ListViewMouseDown(const QPoint& at);
    void ListViewDblClick(QListWidgetItem* item);
    void TreeViewServerListDblClick(TTreeNode* node);
    void MinimizeActionExecute();
    // Runs then() on the UI thread once ready() holds, without blocking the event loop; the
    // window is busy (hourglass, tree held) meanwhile.
    void WhenReady(std::function<bool()> ready, std::function<void()> then);
    void BeginBusy();
    void EndBusy();
    void RefreshServerNode(const QString& id, const QString& text, int image);
    void RefreshListItem(TTreeNode* node);
    TServerInfo* FindServer(const QString& id) const;
    // The server's view if it has been built.
    TInterfaceForm* BuiltViewOf(const TServerInfo* server) const;

    EngineClock& clock_;
    TServerListFile file_;
    MainFormDialogs dialogs_;
    bool firstActivation_ = true;
    bool releaseBusy_ = false;
    bool finished_ = false;
    int busy_ = 0;
    const TTreeNode* lastShown_ = nullptr;

    std::unique_ptr<ServerEventRelay> relay_;
    TTreeNodes nodes_;
    std::unique_ptr<MainActions> actions_;
    ServerTreeModel* treeModel_;
    ServerTreeView* tree_;
    PathBar* pathBar_;
    QStackedWidget* pageControl_;
    QListWidget* listView_;
    QLabel* statusTasks_;
    QLabel* statusText_;
    QTimer* timerRelease_;
    QMenu* popupMenuGroup_;
    QMenu* popupMenuServer_;
    QMenu* popupMenuCustom_;
    QMenu* popupMenuSystem_;
    TTrayIcon* trayIcon_;
    TInfoForm* infoForm_;
    TWaitForCloseForm* waitForClose_;
    std::map<const TServerInfo*, TInterfaceForm*> views_;
    std::map<const TServerInfo*, TServerLiveRecord> liveRecords_;
    // Last: its servers (and their threads) end before anything they report to.
    TServerList servers_;
};

}  // namespace quenvar::ui

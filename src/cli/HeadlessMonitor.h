#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "MonitorEventQueue.h"
#include "engine/sqlserver/ConnectionProperties.h"
#include "engine/monitor/ServerList.h"
#include "engine/serverlist/ServerListFile.h"
#include "engine/servertree/TreeNodes.h"

namespace quenvar {

class EngineClock;

// The monitor without windows: the server tree and list, as the main window holds them, driven
// from the program's main thread. Servers report through a MonitorEventQueue; Tick prints what
// they reported and reacts to it as the desktop program's user would have to: a server that
// became Ready is monitored, and (when asked for) a failed server is connected again later.
//
// Stopping follows the desktop program's exit: BeginStop asks every monitored server to pause,
// BusyServers is polled until it is empty, then SaveServerList; destroying the object ends the
// servers' threads.
class HeadlessMonitor {
public:
    // reconnectSeconds 0: a failed server stays failed.
    HeadlessMonitor(EngineClock& clock, std::ostream& out, std::string serverListPath,
                    int reconnectSeconds);
    ~HeadlessMonitor();
    HeadlessMonitor(const HeadlessMonitor&) = delete;
    HeadlessMonitor& operator=(const HeadlessMonitor&) = delete;

    const std::string& ServerListPath() const { return file_.Path(); }

    // Loads the server list file and starts a connect attempt for every server that needs no
    // password. Returns the problems the load reported (the rest was loaded). Throws
    // TServerListError when the file cannot be read.
    std::vector<std::string> LoadServerList();

    // Registers a server at the end of the first top-level group (created when there is none) and
    // starts its connect attempt.
    TServerInfo& AddServer(const TConnectionProperties& settings);

    int ServerCount() const { return servers_.Count(); }

    // Prints what the servers reported since the last call, one line each, and acts on it. Call
    // it from the main thread every 200 ms or so.
    void Tick();

    // Asks every monitored server to pause; from now on no server is started or reconnected.
    void BeginStop();
    // Display names of the servers still busy: a connect attempt is running, or the ticker of a
    // monitored server has not answered its pause request yet.
    std::vector<std::string> BusyServers();

    // Writes the tree into the server list file. Throws TServerListError.
    void SaveServerList();

private:
    // The server that reported the event; none when it has been deleted since.
    TServerInfo* Reporter(const RunEvent& event) const;
    void Print(const RunEvent& event, const TServerInfo& server);
    bool IsRepeat(const RunEvent& event);
    void React(const RunEvent& event, TServerInfo& server);
    void ReconnectFailedServers();
    TTreeNode& FirstGroup();

    EngineClock& clock_;
    std::ostream& out_;
    int reconnectSeconds_;
    bool stopping_ = false;

    MonitorEventQueue events_;
    TTreeNodes nodes_;
    TServerListFile file_;
    // Last: its servers (and their threads) end before the queue they report to.
    TServerList servers_;

    // Main thread only; by server ID.
    std::map<std::string, TServerState> shownState_;
    std::map<std::string, bool> shownMonitoring_;
    std::map<std::string, TDateTime> failedAt_;
};

}  // namespace quenvar

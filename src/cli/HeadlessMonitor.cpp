/*
 * Drives the server list without a window. Servers report through a queue that Tick drains on the
 * main thread, printing new events and reacting to them. shownState_ and shownMonitoring_ remember
 * what was last printed for each server ID. failedAt_ holds when each server last failed, which
 * feeds the delayed reconnect. Once stopping_ is set, neither React nor ReconnectFailedServers
 * starts anything new.
 */
#include "HeadlessMonitor.h"

#include "engine/clock/EngineClock.h"
#include "engine/monitor/ServerInfo.h"
#include "engine/servertree/TreeImages.h"
#include "platform/Guid.h"

namespace quenvar {

namespace {

constexpr const char* kDefaultGroup = "Microsoft SQL Server";

}  // namespace

// Members are built in declaration order, so events_ exists before servers_ is given its address.
HeadlessMonitor::HeadlessMonitor(EngineClock& clock, std::ostream& out, std::string serverListPath,
                                 int reconnectSeconds)
    : clock_(clock),
      out_(out),
      reconnectSeconds_(reconnectSeconds),
      events_(clock),
      file_(std::move(serverListPath)),
      servers_(clock, &events_) {}

HeadlessMonitor::~HeadlessMonitor() {
    // Waits for connect attempts and polls in progress; their last events are not printed.
    servers_.Clear();
}

std::vector<std::string> HeadlessMonitor::LoadServerList() {
    // Only the servers the load selects are connected; the others stay as loaded.
    const TServerListLoad load = file_.LoadServerListFile(servers_.Factory(), nodes_);
    for (TServerInfo* server : load.ServersToConnect())
        server->Connect(false);
    return load.Problems;
}

TServerInfo& HeadlessMonitor::AddServer(const TConnectionProperties& settings) {
    // A fresh GUID string becomes the server's ID, which is also the key of the maps used below.
    TServerInfo& server = *servers_.Add(NewGuidString());
    server.Settings = settings;
    nodes_.AddChild(&FirstGroup(), server.DisplayName(), TreeImage::None, &server);
    server.SetState(TServerState::Unverified);
    server.Connect(false);
    return server;
}

TTreeNode& HeadlessMonitor::FirstGroup() {
    // The first top-level node with the group image wins; later groups are never chosen.
    for (int i = 0; i < nodes_.TopCount(); ++i)
        if (nodes_.TopItem(i)->ImageIndex == TreeImage::Group)
            return *nodes_.TopItem(i);
    return *nodes_.AddChild(nullptr, kDefaultGroup, TreeImage::Group);
}

void HeadlessMonitor::Tick() {
    for (const RunEvent& event : events_.Take()) {
        // Events from a server removed since it reported are dropped.
        TServerInfo* server = Reporter(event);
        if (!server)
            continue;
        if (!IsRepeat(event))
            Print(event, *server);
        // A repeat is only left unprinted; it is still reacted to.
        React(event, *server);
    }
    // There is one flush per batch. Reconnects run after the batch so that failures just reported
    // are already recorded.
    out_.flush();
    ReconnectFailedServers();
}

// A state or monitoring report that changes nothing is not printed again.
bool HeadlessMonitor::IsRepeat(const RunEvent& event) {
    switch (event.kind) {
        case RunEvent::Kind::State: {
            auto [shown, added] = shownState_.try_emplace(event.serverId, event.state);
            if (added || shown->second != event.state) {
                shown->second = event.state;
                return false;
            }
            return true;
        }
        case RunEvent::Kind::Monitoring: {
            // A server's first monitoring report is printed only when monitoring is on. A first
            // false is stored silently, a later true is printed, and a false after that is printed
            // too.
            auto [shown, added] = shownMonitoring_.try_emplace(event.serverId, event.monitoring);
            if (added ? event.monitoring : shown->second != event.monitoring) {
                shown->second = event.monitoring;
                return false;
            }
            return true;
        }
        case RunEvent::Kind::ConnectDone:
            return true;  // the state lines tell how it went
        case RunEvent::Kind::Poll:
            return false;
    }
    return false;
}

TServerInfo* HeadlessMonitor::Reporter(const RunEvent& event) const {
    const int index = servers_.IndexOfID(event.serverId);
    return index < 0 ? nullptr : servers_.Items(index);
}

void HeadlessMonitor::Print(const RunEvent& event, const TServerInfo& server) {
    out_ << FormatRunEvent(event, server.DisplayName()) << '\n';
}

void HeadlessMonitor::React(const RunEvent& event, TServerInfo& server) {
    if (event.kind == RunEvent::Kind::State && event.state == TServerState::Failed)
        failedAt_[server.ID] = event.time;
    if (event.kind == RunEvent::Kind::ConnectDone && !stopping_ &&
        event.state == TServerState::Ready && !server.Monitoring())
        server.SetMonitoring(true);
}

void HeadlessMonitor::ReconnectFailedServers() {
    if (stopping_ || reconnectSeconds_ <= 0)
        return;
    const TDateTime now = clock_.Now();
    for (int i = 0; i < servers_.Count(); ++i) {
        TServerInfo& server = *servers_.Items(i);
        auto failed = failedAt_.find(server.ID);
        // Skips servers with no recorded failure, servers no longer failed, and servers still
        // connecting or being monitored.
        if (failed == failedAt_.end() || server.State() != TServerState::Failed ||
            server.Refreshing() || server.Monitoring())
            continue;
        // With reconnectSeconds 30, a failure at time t is retried at the first Tick at t+30 or
        // later. Erasing the entry means another Failed event is needed before the next attempt.
        if (SecondsDiff(now, failed->second) >= reconnectSeconds_) {
            failedAt_.erase(failed);
            server.Connect(false);
        }
    }
}

void HeadlessMonitor::BeginStop() {
    stopping_ = true;
    // A value of 1 is the pending pause request that BusyServers waits on.
    for (int i = 0; i < servers_.Count(); ++i)
        if (servers_.Items(i)->Monitoring())
            servers_.Items(i)->SetPauseRequest(1);
}

std::vector<std::string> HeadlessMonitor::BusyServers() {
    std::vector<std::string> busy;
    for (int i = 0; i < servers_.Count(); ++i) {
        TServerInfo& server = *servers_.Items(i);
        // A connect attempt that ended after BeginStop may have switched monitoring on.
        if (server.Monitoring() && server.PauseRequest() == 0)
            server.SetPauseRequest(1);
        // A server counts as busy while it is connecting or while its pause request is still 1.
        if (server.Refreshing() || server.PauseRequest() == 1)
            busy.push_back(server.DisplayName());
    }
    return busy;
}

void HeadlessMonitor::SaveServerList() {
    file_.SaveServerListFile(nodes_);
}

}  // namespace quenvar

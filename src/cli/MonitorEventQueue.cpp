#include "MonitorEventQueue.h"

#include <optional>
#include <utility>

#include "NewestAlert.h"
#include "engine/clock/EngineClock.h"
#include "engine/monitor/ServerInfo.h"

namespace quenvar {

namespace {

PollSummary Summarize(const TProcessList& snapshot) {
    PollSummary summary;
    summary.processes = snapshot.Count();
    for (const TProcessItem& item : snapshot)
        if (item.newblocking)
            ++summary.newEvents;
    return summary;
}

}  // namespace

MonitorEventQueue::MonitorEventQueue(EngineClock& clock) : clock_(clock) {}

void MonitorEventQueue::Watch(const TServerInfo& server) {
    std::string file = TServerInfo::HistoryFileName(server.Settings.ServerName);
    std::lock_guard<std::mutex> lock(mutex_);
    historyFiles_[&server] = std::move(file);
}

std::vector<RunEvent> MonitorEventQueue::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(events_, {});
}

void MonitorEventQueue::OnStateChanged(TServerInfo& server, TServerState state) {
    RunEvent event = NewEvent(RunEvent::Kind::State, server);
    event.state = state;
    if (state == TServerState::Failed || state == TServerState::NotSysadmin)
        event.error = server.LastError();
    Push(std::move(event));
}

void MonitorEventQueue::OnConnectDone(TServerInfo& server) {
    Push(NewEvent(RunEvent::Kind::ConnectDone, server));
}

void MonitorEventQueue::OnMonitoringChanged(TServerInfo& server, bool on) {
    RunEvent event = NewEvent(RunEvent::Kind::Monitoring, server);
    event.monitoring = on;
    Push(std::move(event));
}

void MonitorEventQueue::OnPollDone(TServerInfo& server) {
    RunEvent event = NewEvent(RunEvent::Kind::Poll, server);
    // The poll has ended and the next one waits for this call to return: the hand-over copy is
    // the snapshot of exactly this poll.
    if (std::optional<TProcessList> snapshot = server.TakeLatest())
        event.poll = Summarize(*snapshot);
    event.poll.failed = server.State() == TServerState::Failed && !server.Monitoring();
    if (AlertWasRaised(server)) {
        event.poll.alert = ReadNewestAlert(HistoryFile(server)).value_or(AlertOutcome{});
    }
    Push(std::move(event));
}

RunEvent MonitorEventQueue::NewEvent(RunEvent::Kind kind, TServerInfo& server) const {
    RunEvent event;
    event.kind = kind;
    event.server = &server;
    event.time = clock_.Now();
    return event;
}

bool MonitorEventQueue::AlertWasRaised(TServerInfo& server) {
    const bool raised = server.AlertRaised();
    std::lock_guard<std::mutex> lock(mutex_);
    const bool before = std::exchange(alertRaised_[&server], raised);
    return raised && !before;
}

std::string MonitorEventQueue::HistoryFile(const TServerInfo& server) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = historyFiles_.find(&server);
    return found == historyFiles_.end() ? std::string() : found->second;
}

void MonitorEventQueue::Push(RunEvent event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
}

}  // namespace quenvar

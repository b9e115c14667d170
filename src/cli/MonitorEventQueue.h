#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "RunEvent.h"
#include "engine/monitor/ServerListener.h"

namespace quenvar {

class EngineClock;

// The headless monitor's listener: what the servers report on their own threads is queued, with
// the time it happened, for the main thread to print and act on (Take). A finished poll is
// summed up on the ticker thread right away, from the snapshot that the poll handed over, so
// every poll gets its own event however late the main thread looks.
class MonitorEventQueue : public TServerListener {
public:
    explicit MonitorEventQueue(EngineClock& clock);

    // Notes the history file of a server (its Settings belong to the caller's thread): call it
    // before the server's first connect attempt.
    void Watch(const TServerInfo& server);

    // The events queued since the last call, oldest first.
    std::vector<RunEvent> Take();

    void OnStateChanged(TServerInfo& server, TServerState state) override;
    void OnConnectDone(TServerInfo& server) override;
    void OnMonitoringChanged(TServerInfo& server, bool on) override;
    void OnPollDone(TServerInfo& server) override;

private:
    RunEvent NewEvent(RunEvent::Kind kind, TServerInfo& server) const;
    // True when the poll just finished raised the server's alert: the flag went from clear to set.
    bool AlertWasRaised(TServerInfo& server);
    std::string HistoryFile(const TServerInfo& server);
    void Push(RunEvent event);

    EngineClock& clock_;
    std::mutex mutex_;  // guards the three below
    std::vector<RunEvent> events_;
    std::map<const TServerInfo*, bool> alertRaised_;
    std::map<const TServerInfo*, std::string> historyFiles_;
};

}  // namespace quenvar

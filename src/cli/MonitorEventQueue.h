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
// the time it happened and the server's ID, for the main thread to print and act on (Take). A
// finished poll is summed up on the ticker thread right away, from the snapshot the report
// carries, so every poll gets its own event however late the main thread looks.
class MonitorEventQueue : public TServerListener {
public:
    explicit MonitorEventQueue(EngineClock& clock);

    // The events queued since the last call, oldest first.
    std::vector<RunEvent> Take();

    void OnStateChanged(const std::string& id, TServerState state,
                        const std::string& lastError) override;
    void OnConnectDone(const std::string& id, TServerState state, const std::string& lastError,
                       bool interactive) override;
    void OnMonitoringChanged(const std::string& id, bool on) override;
    void OnAlert(const std::string& id, const TPollAlert& alert) override;
    void OnPollDone(const std::string& id, const TPollOutcome& outcome,
                    const TProcessList& snapshot) override;

private:
    RunEvent NewEvent(RunEvent::Kind kind, const std::string& id) const;
    void Push(RunEvent event);

    EngineClock& clock_;
    std::mutex mutex_;  // guards the two below
    std::vector<RunEvent> events_;
    // The alert of a poll in progress, by server ID, until its OnPollDone.
    std::map<std::string, TPollAlert> pendingAlerts_;
};

}  // namespace quenvar

#pragma once

#include <map>
#include <mutex>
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
    void Push(RunEvent event);

    EngineClock& clock_;
    std::mutex mutex_;  // guards events_ and alertRaised_
    std::vector<RunEvent> events_;
    std::map<const TServerInfo*, bool> alertRaised_;
};

}  // namespace quenvar

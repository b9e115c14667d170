/*
 * Collects what the servers report on their own threads into a mutex-guarded list of RunEvents,
 * which the main thread empties with Take. Each report callback builds its event through NewEvent,
 * which stamps it with the server ID and the clock's current time, and then appends it through
 * Push. Alerts are not queued as events of their own. OnAlert parks the alert under the server ID,
 * and the next OnPollDone for that server moves it into its poll event. The alert therefore has to
 * arrive before the OnPollDone of the same poll, or it waits for a later one.
 */
#include "MonitorEventQueue.h"

#include <utility>

#include "engine/clock/EngineClock.h"

namespace quenvar {

namespace {

// Counts every item and those flagged newblocking; for example, five items with two flagged give
// processes 5 and newEvents 2. Counting here, on the reporting thread, fixes the numbers to this
// snapshot.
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

std::vector<RunEvent> MonitorEventQueue::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // std::exchange moves the whole vector out and leaves an empty one in its place. Each event is
    // therefore returned exactly once, in push order, and the lock is held only for the swap.
    return std::exchange(events_, {});
}

void MonitorEventQueue::OnStateChanged(const std::string& id, TServerState state,
                                       const std::string& lastError) {
    RunEvent event = NewEvent(RunEvent::Kind::State, id);
    event.state = state;
    // Only these two states carry the error text; every other state leaves event.error empty.
    if (state == TServerState::Failed || state == TServerState::NotSysadmin)
        event.error = lastError;
    Push(std::move(event));
}

void MonitorEventQueue::OnConnectDone(const std::string& id, TServerState state,
                                      const std::string& /*lastError*/, bool /*interactive*/) {
    RunEvent event = NewEvent(RunEvent::Kind::ConnectDone, id);
    event.state = state;
    Push(std::move(event));
}

void MonitorEventQueue::OnMonitoringChanged(const std::string& id, bool on) {
    RunEvent event = NewEvent(RunEvent::Kind::Monitoring, id);
    event.monitoring = on;
    Push(std::move(event));
}

void MonitorEventQueue::OnAlert(const std::string& id, const TPollAlert& alert) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second alert for the same ID before that poll is done overwrites the first, so only the
    // last one reaches the poll event.
    pendingAlerts_[id] = alert;
}

void MonitorEventQueue::OnPollDone(const std::string& id, const TPollOutcome& outcome,
                                   const TProcessList& snapshot) {
    RunEvent event = NewEvent(RunEvent::Kind::Poll, id);
    event.poll = Summarize(snapshot);
    // failed only reflects whether the outcome holds a Failure; the counts are still filled from
    // the snapshot either way.
    event.poll.failed = outcome.Failure.has_value();
    {
        // The lock is released at the end of this block, before Push takes it again; std::mutex is
        // not recursive.
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto alert = pendingAlerts_.find(id); alert != pendingAlerts_.end()) {
            // Taking the alert out of the map means a later poll without its own OnAlert reports
            // no alert.
            event.poll.alert = std::move(alert->second);
            pendingAlerts_.erase(alert);
        }
    }
    Push(std::move(event));
}

RunEvent MonitorEventQueue::NewEvent(RunEvent::Kind kind, const std::string& id) const {
    RunEvent event;
    event.kind = kind;
    event.serverId = id;
    // The time is when the report arrived, not when the main thread takes the event.
    event.time = clock_.Now();
    return event;
}

void MonitorEventQueue::Push(RunEvent event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
}

}  // namespace quenvar

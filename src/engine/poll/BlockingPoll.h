#pragma once

#include <atomic>
#include <string>

#include "engine/poll/PollOutcome.h"
#include "engine/process/ProcessList.h"
#include "platform/DateTime.h"

namespace quenvar {

class EngineClock;
class TOption;
class TSqlQuery;
class TTraceInfo;

// The blocking poll of one server and the event tracking across polls: runs the blocking query,
// matches each row with the previous snapshot by (spid, last_batch), fetches the statement of new
// events, measures durations on the local clock, raises at most one alert per blocking episode
// (mailed when configured), writes the snapshot into the history and purges it every second day.
//
// Run is called by one thread at a time (the server's ticker, under the connection lock); the
// flag accessors may be read from any thread.
class TBlockingPoll {
public:
    explicit TBlockingPoll(EngineClock& clock);

    // The next Run starts afresh: both snapshots emptied, an interval left open closed.
    void Restart() { started_ = false; }

    // One poll with the given options on the query's connection: the error that stops
    // monitoring, with the stage it came from, and the alert stored, if any. Never raises.
    TPollOutcome Run(TSqlQuery& query, TTraceInfo& history, const TOption& options,
                     const std::string& serverName);

    // The last statement of a process ("dbcc inputbuffer(<spid>)", third column), or empty when
    // the server cannot give it. Raises when the server is out of reach (the link was lost or the
    // statement timed out): fetching on would wait on it once more per row, and the next
    // statement would log in again.
    static std::string FetchInputBuffer(TSqlQuery& query, int spid);

    const TProcessList& Previous() const { return previous_; }
    const TProcessList& Current() const { return current_; }
    bool AlertRaised() const { return alertRaised_; }
    TDateTime NextPurge() const { return nextPurge_; }
    // The poll time of the last Run (0 when it had none).
    TDateTime PollTime() const { return pollTime_; }

private:
    void Begin(TTraceInfo& history);
    bool RunBlockingQuery(TSqlQuery& query, const TOption& options, const std::string& serverName);
    void ReadCurrent(TSqlQuery& query);
    // Matches the rows with the previous snapshot; returns the alert text when an alert is due.
    std::string TrackEvents(TSqlQuery& query, const TOption& options,
                            const std::string& serverName);
    TPollAlert StoreAlert(TTraceInfo& history, const TOption& options,
                          const std::string& alertText);
    void PurgeWhenDue(TSqlQuery& query, TTraceInfo& history, const TOption& options);
    static TDateTime ServerTime(TSqlQuery& query);

    EngineClock& clock_;
    TProcessList previous_;
    TProcessList current_;
    std::atomic<bool> started_{false};
    std::atomic<bool> alertRaised_{false};
    std::atomic<TDateTime> nextPurge_{0};
    TDateTime pollTime_ = 0;
};

}  // namespace quenvar

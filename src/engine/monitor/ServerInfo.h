#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/sqlserver/ConnectionProperties.h"
#include "engine/process/ProcessList.h"
#include "engine/monitor/ServerProperties.h"
#include "engine/monitor/ServerState.h"
#include "platform/DateTime.h"

namespace quenvar {

class EngineClock;
class TBlockingPoll;
class TServerList;
class TServerListener;
class TSqlConnection;
class TSqlQuery;
class TTraceInfo;
class TTraceThread;

// One registered SQL Server as the monitoring engine sees it: its connection, state, history
// database, snapshots and the two kinds of worker thread that drive it.
//
// - Connect starts a connect attempt on a connect thread (one at a time): it opens the history
//   database, connects, tests sysadmin membership, reads the server's properties and sets the
//   state; with the option AutoStart it switches monitoring on (or off when the attempt failed).
// - The ticker thread, started by the first SetMonitoring(true), polls at least RefreshInterval
//   seconds apart while monitoring is on, and waits without polling while it is off.
// - ShowLatest hands the newest finished poll's snapshot to the listener, once.
//
// The connection is used by one of poll and verification at a time: a connect attempt on a
// monitored server waits for the poll in progress, and no poll runs while the connection is being
// reset or verified. The destructor ends both threads (waiting for a poll in progress) before
// anything is freed. What happens is reported through the listener (TServerListener), on any
// thread.
//
// ID is fixed at creation and may be read on any thread; every listener call carries it.
// Settings belong to the thread that owns the server list (the UI thread), and so do the calls
// that read them: DisplayName, SetState, RefreshNode, Connect and SetMonitoring. The server's own
// threads work on copies: the Settings a connect attempt was started with, and the node name
// taken at the last of those calls.
class TServerInfo {
public:
    // Seconds the monitor's statements may run when Settings.ExecutionTimeOut is 0 ("no limit"):
    // a server that stops answering must not hold a poll, a connect attempt or a stop for ever.
    static constexpr int kUnlimitedStatementTimeout = 30;

    // A server without list or listener, on the computer's clock.
    TServerInfo();
    explicit TServerInfo(std::string id);
    TServerInfo(std::string id, TServerList* owner, EngineClock& clock,
                TServerListener* listener);
    ~TServerInfo();
    TServerInfo(const TServerInfo&) = delete;
    TServerInfo& operator=(const TServerInfo&) = delete;

    const std::string ID;
    TConnectionProperties Settings;

    TServerList* Owner() const { return owner_; }
    // Set before anything else runs on the server (TServerList does it at Add).
    void SetListener(TServerListener* listener) { listener_ = listener; }

    // Alias when set, otherwise ServerName.
    std::string DisplayName() const;

    TServerState State() const { return state_; }
    // Stores the state, reports it, then RefreshNode.
    void SetState(TServerState state);
    // Text of the last connect or poll failure; empty when none.
    std::string LastError() const;

    bool Interactive() const { return interactive_; }
    bool Refreshing() const { return refreshing_; }  // a connect attempt is in progress
    bool Verifying() const { return verifying_; }
    bool Polling() const { return polling_; }
    bool Monitoring() const { return monitoring_; }
    bool AlertRaised() const;
    TDateTime VerifiedAt() const { return verifiedAt_; }
    TDateTime LastPoll() const { return lastPoll_; }
    TDateTime LastShown() const { return lastShown_; }
    TDateTime NextPurge() const;
    TServerProperties Properties() const;
    // Seconds a statement of verification or polling may run before it is cancelled, as the last
    // connect attempt applied it (Settings.ExecutionTimeOut, or kUnlimitedStatementTimeout for 0).
    int StatementTimeout() const { return statementTimeout_; }

    // The server's tree node as it should look: DisplayName (as of the last call of the owner's
    // thread), plus " (refreshing...)" during a connect attempt; the image of the state
    // (TreeImage in engine/servertree/TreeImages.h). Any thread.
    std::string NodeText() const;
    int NodeImage() const;
    // Takes DisplayName for the node and reports NodeText and NodeImage to the listener.
    void RefreshNode();

    // The history database file: "<CommonDataFolder()>/<ServerName with '\' and '/' as '.'>.data".
    static std::string HistoryFileName(const std::string& serverName);
    // The monitor's history database (opened by the first verification).
    TTraceInfo& History() { return *history_; }

    // Starts a connect attempt with the current Settings; does nothing while one is in progress.
    // Call it from the thread that owns the server list, not from the listener's OnConnectDone.
    void Connect(bool interactive);
    // Waits until the connect attempt in progress (if any) has ended and its thread is joined.
    void WaitForConnect();

    // Switches monitoring on (the ticker runs, starting at once when due) or off (the ticker
    // finishes a poll in progress and then waits). Either way the next poll starts afresh.
    void SetMonitoring(bool on);

    // Pause handshake: 0 run, 1 asked (SetPauseRequest(1)), 2 answered by the ticker between polls.
    // Once 2 is read no poll runs and none starts until SetPauseRequest(0). A ticker that is
    // waiting with monitoring off answers too.
    int PauseRequest() const;
    void SetPauseRequest(int request);
    // SetPauseRequest(1), then waits until the ticker answers; false on time-out. A server whose
    // ticker has never run is paused at once.
    bool WaitForPause(std::chrono::milliseconds timeout);

    // One blocking poll (the ticker calls it; it never raises). Tests may call it directly while
    // monitoring is off.
    void Poll();

    // When a poll has finished since the last hand-over and none runs now: passes a copy of its
    // snapshot to the listener's OnSnapshot and returns true; otherwise false. Never sees a poll
    // half done. Not to be called from a listener call.
    bool ShowLatest();
    // The same hand-over, returning the snapshot instead of calling the listener.
    std::optional<TProcessList> TakeLatest();

    // Number of polls ended since the server was created.
    uint64_t PollCount() const { return pollCount_; }

private:
    void RunConnectAttempt(TConnectionProperties settings);
    void PrepareConnection(const TConnectionProperties& settings);
    // Opens the history, connects, tests sysadmin membership; with AutoStart switches monitoring
    // on (or off when it failed). True unless an error was raised.
    bool Verify(const TConnectionProperties& settings);
    void CheckSysadmin();
    void ReadServerProperties();
    void ConnectDone();
    void CaptureNodeName();
    void ChangeState(TServerState state);
    void ReportNode();
    void SwitchMonitoring(bool on);
    void JoinConnectThread();
    void PollLocked();
    void SetLastError(const std::string& text);
    void Report(auto&& call);

    TServerList* owner_ = nullptr;
    EngineClock& clock_;
    std::atomic<TServerListener*> listener_{nullptr};

    // Held by the poll and by a connect attempt while they use the connection.
    std::mutex connectionMutex_;
    std::unique_ptr<TSqlConnection> connection_;
    std::unique_ptr<TSqlQuery> query_;
    std::unique_ptr<TTraceInfo> history_;
    std::unique_ptr<TBlockingPoll> poll_;
    std::string pollServerName_;  // ServerName of the last connect attempt, for poll messages

    mutable std::mutex stateMutex_;  // guards lastError_, nodeName_, properties_
    std::string lastError_;
    std::string nodeName_;
    TServerProperties properties_;

    std::atomic<TServerState> state_{TServerState::Unverified};
    std::atomic<bool> interactive_{false};
    std::atomic<bool> refreshing_{false};
    std::atomic<bool> verifying_{false};
    std::atomic<bool> polling_{false};
    std::atomic<bool> monitoring_{false};
    std::atomic<bool> pagesReported_{false};
    std::atomic<TDateTime> verifiedAt_{0};
    std::atomic<TDateTime> lastPoll_{0};
    std::atomic<TDateTime> lastShown_{0};
    std::atomic<uint64_t> pollCount_{0};
    std::atomic<int> statementTimeout_{kUnlimitedStatementTimeout};
    uint64_t shownPollCount_ = 0;  // PollCount at the last hand-over; under connectionMutex_

    std::optional<TConnectionProperties> appliedSettings_;  // of the connection

    std::mutex monitoringMutex_;  // keeps monitoring_ and the ticker's running flag in step

    std::mutex connectThreadMutex_;  // guards connectThread_
    std::thread connectThread_;
    std::atomic<std::thread::id> connectThreadId_{};

    // Last member: its thread is ended first.
    std::unique_ptr<TTraceThread> ticker_;
};

}  // namespace quenvar

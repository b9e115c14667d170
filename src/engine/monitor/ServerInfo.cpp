/*
 * Drives one monitored server. Connect starts a connect thread that holds connectionMutex_ while
 * it works. Under that mutex it rebuilds the connection when needed, then verifies: history file,
 * connect, sysadmin test and server properties. ConnectDone then reports the outcome. The ticker
 * calls PollLocked under the same mutex, so a poll and a verification never share the query at
 * once. A failed poll sets Failed and switches monitoring off. TakeLatest hands out a finished
 * poll's snapshot only when it can take that mutex without waiting, and it compares poll counts so
 * each poll is handed over once. Every event reaches the listener through Report, which skips the
 * call once the listener is cleared.
 */
#include "engine/monitor/ServerInfo.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/history/TraceInfo.h"
#include "engine/poll/BlockingPoll.h"
#include "engine/sqlserver/ConnectionBuilder.h"
#include "engine/clock/EngineClock.h"
#include "engine/sqlserver/RunTemplate.h"
#include "engine/monitor/ServerListener.h"
#include "engine/sqlserver/SqlConnection.h"
#include "engine/sqlserver/SqlQuery.h"
#include "engine/monitor/TraceThread.h"
#include "engine/options/Options.h"
#include "engine/servertree/TreeImages.h"
#include "platform/SpecialFolders.h"

namespace quenvar {

namespace {

constexpr const char* kRefreshingSuffix = " (refreshing...)";
constexpr const char* kNotSysadminMessage =
    "The user credentials supplied do not represent a member of the sysadmin role. "
    "Quenvar requires sysadmin privileges.";

// ExecutionTimeOut 0 asks for no limit; the monitor still gives up on a silent server.
int StatementTimeoutFor(const TConnectionProperties& settings) {
    // E.g. ExecutionTimeOut 15 gives 15; 0 or a negative value gives kUnlimitedStatementTimeout,
    // 30.
    return settings.ExecutionTimeOut > 0 ? settings.ExecutionTimeOut
                                         : TServerInfo::kUnlimitedStatementTimeout;
}

}  // namespace

TServerInfo::TServerInfo() : TServerInfo(std::string()) {}

TServerInfo::TServerInfo(std::string id)
    : TServerInfo(std::move(id), nullptr, EngineClock::System(), nullptr) {}

TServerInfo::TServerInfo(std::string id, TServerList* owner, EngineClock& clock,
                         TServerListener* listener)
    : ID(std::move(id)),
      owner_(owner),
      clock_(clock),
      listener_(listener),
      connection_(std::make_unique<TSqlConnection>()),
      query_(std::make_unique<TSqlQuery>(*connection_)),
      history_(std::make_unique<TTraceInfo>()),
      poll_(std::make_unique<TBlockingPoll>(clock)),
      ticker_(std::make_unique<TTraceThread>(clock, connectionMutex_, [this] { PollLocked(); })) {
    // The default timeout is in force until the first connect attempt applies the one from its
    // settings in PrepareConnection.
    query_->SetCommandTimeout(statementTimeout_);
}

TServerInfo::~TServerInfo() {
    // Nothing is reported about a server that is going away.
    listener_ = nullptr;
    // The ticker finishes a poll in progress and ends; a connect attempt runs to its end. Only then
    // are the connection, the history and the snapshots freed.
    ticker_->End();
    JoinConnectThread();
}

std::string TServerInfo::DisplayName() const {
    return Settings.Alias.empty() ? Settings.ServerName : Settings.Alias;
}

// The display name is taken on the owner's thread before reporting, so the node shows the current
// Settings.
void TServerInfo::SetState(TServerState state) {
    CaptureNodeName();
    ChangeState(state);
}

void TServerInfo::ChangeState(TServerState state) {
    state_ = state;
    // LastError is read once here so the reported state and error text belong together; the node's
    // text and image follow.
    const std::string lastError = LastError();
    Report([&](TServerListener& listener) { listener.OnStateChanged(ID, state, lastError); });
    ReportNode();
}

std::string TServerInfo::LastError() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return lastError_;
}

void TServerInfo::SetLastError(const std::string& text) {
    std::lock_guard<std::mutex> lock(stateMutex_);
    lastError_ = text;
}

bool TServerInfo::AlertRaised() const {
    return poll_->AlertRaised();
}

TDateTime TServerInfo::NextPurge() const {
    return poll_->NextPurge();
}

TServerProperties TServerInfo::Properties() const {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return properties_;
}

// nodeName_ is copied under stateMutex_ and the suffix is appended outside it; during a connect
// attempt a node named "Main" shows "Main (refreshing...)".
std::string TServerInfo::NodeText() const {
    std::string text;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        text = nodeName_;
    }
    if (refreshing_)
        text += kRefreshingSuffix;
    return text;
}

int TServerInfo::NodeImage() const {
    // A connect attempt in progress shows the active image whatever the state.
    if (refreshing_)
        return TreeImage::ServerActive;
    switch (state_.load()) {
        case TServerState::Unverified:
            return TreeImage::None;
        case TServerState::Ready:
            // A Ready server is active while monitoring, or while verifiedAt_ is still 0 (never
            // verified); otherwise it is idle.
            return monitoring_ || verifiedAt_ == 0 ? TreeImage::ServerActive
                                                   : TreeImage::ServerIdle;
        case TServerState::PasswordNeeded:
            return TreeImage::ServerPasswordNeeded;
        case TServerState::NotSysadmin:
            return TreeImage::ServerNotSysadmin;
        case TServerState::Failed:
            return TreeImage::ServerFailed;
    }
    // Reached only for a state value outside the enum.
    return TreeImage::None;
}

void TServerInfo::RefreshNode() {
    CaptureNodeName();
    ReportNode();
}

void TServerInfo::CaptureNodeName() {
    const std::string name = DisplayName();
    std::lock_guard<std::mutex> lock(stateMutex_);
    nodeName_ = name;
}

void TServerInfo::ReportNode() {
    // Text and image are computed before Report so one listener call carries a matching pair.
    const std::string text = NodeText();
    const int image = NodeImage();
    Report([&](TServerListener& listener) { listener.OnNodeChanged(ID, text, image); });
}

std::string TServerInfo::HistoryFileName(const std::string& serverName) {
    std::string name = serverName;
    // E.g. "HOST\INST" gives "<CommonDataFolder()>/HOST.INST.data".
    std::replace(name.begin(), name.end(), '\\', '.');
    // A slash would lead out of the history folder.
    std::replace(name.begin(), name.end(), '/', '.');
    return CommonDataFolder() + "/" + name + ".data";
}

// ---- connect attempt ----

void TServerInfo::Connect(bool interactive) {
    // Stored before the checks, so even a call that is ignored changes the flag that a running
    // attempt's ConnectDone reports.
    interactive_ = interactive;
    // A call from the connect thread itself returns at once, since that thread cannot join itself.
    if (std::this_thread::get_id() == connectThreadId_.load())
        return;
    std::lock_guard<std::mutex> lock(connectThreadMutex_);
    // One attempt at a time: while an attempt or a verification runs, this call does nothing.
    if (refreshing_ || verifying_)
        return;
    // The previous, finished attempt is joined before its std::thread is replaced; assigning over
    // a joinable thread would call std::terminate.
    if (connectThread_.joinable())
        connectThread_.join();
    refreshing_ = true;
    RefreshNode();
    try {
        // The thread receives a copy of Settings, so the owner's thread may edit Settings while
        // the attempt runs.
        connectThread_ = std::thread([this, settings = Settings] { RunConnectAttempt(settings); });
    } catch (const std::exception&) {
        refreshing_ = false;
        ReportNode();
    }
}

void TServerInfo::WaitForConnect() {
    if (std::this_thread::get_id() == connectThreadId_.load())
        return;
    JoinConnectThread();
}

void TServerInfo::JoinConnectThread() {
    std::lock_guard<std::mutex> lock(connectThreadMutex_);
    if (connectThread_.joinable())
        connectThread_.join();
}

void TServerInfo::RunConnectAttempt(TConnectionProperties settings) {
    // Recorded so that Connect and WaitForConnect called on this thread return instead of joining
    // it; the id is cleared after ConnectDone.
    connectThreadId_ = std::this_thread::get_id();
    {
        // Waits for a poll in progress; no poll starts until the verification has ended.
        std::lock_guard<std::mutex> lock(connectionMutex_);
        // An error from PrepareConnection, or one escaping Verify, becomes the Failed state with
        // its text as LastError.
        try {
            PrepareConnection(settings);
            Verify(settings);
        } catch (const std::exception& error) {
            SetLastError(error.what());
            ChangeState(TServerState::Failed);
        }
    }
    // ConnectDone runs after connectionMutex_ is released, so its listener calls are made without
    // holding the connection.
    ConnectDone();
    connectThreadId_ = std::thread::id();
}

void TServerInfo::PrepareConnection(const TConnectionProperties& settings) {
    // The connection is rebuilt when it is not connected, when an earlier attempt or poll left an
    // error, or when the settings differ from the last applied ones (or none were applied yet).
    // Otherwise it is reused as it is.
    const bool changed = !appliedSettings_ || !(*appliedSettings_ == settings);
    if (!connection_->Connected() || !LastError().empty() || changed) {
        ChangeState(TServerState::Unverified);
        query_->Close();
        ApplyConnectionProperties(settings, *connection_);
        // Computed from the settings just applied, so StatementTimeout reports what the connection
        // actually uses.
        statementTimeout_ = StatementTimeoutFor(settings);
        query_->SetCommandTimeout(statementTimeout_);
        appliedSettings_ = settings;
    }
    // Updated on every attempt, even when no rebuild happens, because polls use it in their
    // messages.
    pollServerName_ = settings.ServerName;
}

bool TServerInfo::Verify(const TConnectionProperties& settings) {
    bool result = true;
    // Cleared first, so a successful verification leaves LastError empty.
    SetLastError("");
    // The exchange lets only one verification run. A second caller skips the work but still
    // reaches the AutoStart step and the stamp below, with result true.
    if (!verifying_.exchange(true)) {
        try {
            history_->Open(HistoryFileName(settings.ServerName));
            connection_->Connect();
            CheckSysadmin();
        } catch (const std::exception& error) {
            SetLastError(error.what());
            ChangeState(TServerState::Failed);
            result = false;
        }
        verifying_ = false;
        // OnPagesNeeded is sent once in the server's life, after its first verification, whether
        // that succeeded or not.
        if (!pagesReported_.exchange(true))
            Report([&](TServerListener& listener) { listener.OnPagesNeeded(ID); });
    }
    // result is false only when an error was raised, so a server that CheckSysadmin set to
    // NotSysadmin counts as true here.
    if (Options.Snapshot().AutoStart)
        SwitchMonitoring(result);
    // Stamped after failures too; NodeImage reads 0 as never verified.
    verifiedAt_ = clock_.Now();
    return result;
}

void TServerInfo::CheckSysadmin() {
    RunTemplate(*query_, "IsAdminMember");
    // Membership needs a non-zero first field; an empty result counts as not a member.
    if (!query_->Eof() && query_->Fields(0).AsInt64() != 0) {
        ReadServerProperties();
        ChangeState(TServerState::Ready);
    } else {
        SetLastError(kNotSysadminMessage);
        ChangeState(TServerState::NotSysadmin);
    }
}

void TServerInfo::ReadServerProperties() {
    // Each read runs one named template, then writes one field under stateMutex_; Properties() may
    // see some fields updated and others not yet.
    auto read = [&](const char* name, auto store) {
        RunTemplate(*query_, name);
        std::lock_guard<std::mutex> lock(stateMutex_);
        store(properties_);
    };
    read("ProductVersion",
         [&](TServerProperties& p) { p.ProductVersion = query_->Fields(0).AsString(); });
    read("GetLoginName", [&](TServerProperties& p) { p.LoginName = query_->Fields(0).AsString(); });
    // E.g. a first field of "-5" gives "GMT-5:00".
    read("TimeZone",
         [&](TServerProperties& p) { p.TimeZone = "GMT" + query_->Fields(0).AsString() + ":00"; });
    read("Collation", [&](TServerProperties& p) { p.Collation = query_->Fields(0).AsString(); });
    read("IsClustered",
         [&](TServerProperties& p) { p.IsClustered = query_->Fields(0).AsBoolean(); });
    read("Platform", [&](TServerProperties& p) {
        // Platform is read by column name rather than by position.
        p.Platform = query_->FieldByName("Character_Value").AsString();
    });
}

void TServerInfo::ConnectDone() {
    // Refreshing is cleared before reporting, so the node drops its " (refreshing...)" suffix.
    refreshing_ = false;
    ReportNode();
    // State, error and interactive flag are read before Report, so the listener gets one
    // consistent set.
    const TServerState state = state_;
    const std::string lastError = LastError();
    const bool interactive = interactive_;
    Report([&](TServerListener& listener) {
        listener.OnConnectDone(ID, state, lastError, interactive);
    });
}

// ---- monitoring ----

void TServerInfo::SetMonitoring(bool on) {
    CaptureNodeName();
    SwitchMonitoring(on);
}

void TServerInfo::SwitchMonitoring(bool on) {
    {
        // The mutex makes monitoring_ and the ticker's running flag change together, so concurrent
        // switches cannot leave them apart.
        std::lock_guard<std::mutex> lock(monitoringMutex_);
        monitoring_ = on;
        poll_->Restart();
        ticker_->SetRunning(on);
    }
    ReportNode();
    // When switching off, OnCloseHistory comes before OnMonitoringChanged.
    if (!on)
        Report([&](TServerListener& listener) { listener.OnCloseHistory(ID); });
    Report([&](TServerListener& listener) { listener.OnMonitoringChanged(ID, on); });
}

int TServerInfo::PauseRequest() const {
    return ticker_->PauseRequest();
}

void TServerInfo::SetPauseRequest(int request) {
    ticker_->SetPauseRequest(request);
}

bool TServerInfo::WaitForPause(std::chrono::milliseconds timeout) {
    ticker_->SetPauseRequest(1);
    // The wait ends once the request is no longer 1, so a SetPauseRequest(0) from another thread
    // also ends it, with true.
    return ticker_->WaitForPauseAnswer(timeout);
}

// ---- poll and hand-over ----

void TServerInfo::Poll() {
    // The ticker's gate is this same mutex, so a direct call never overlaps a ticker poll or a
    // connect attempt.
    std::lock_guard<std::mutex> lock(connectionMutex_);
    PollLocked();
}

// Runs with connectionMutex_ held, either by Poll or by the ticker's gate.
void TServerInfo::PollLocked() {
    polling_ = true;
    // Options are taken once, so the whole poll works from one set.
    const TOption options = Options.Snapshot();
    const TPollOutcome outcome = poll_->Run(*query_, *history_, options, pollServerName_);
    if (outcome.Alert)
        Report([&](TServerListener& listener) { listener.OnAlert(ID, *outcome.Alert); });
    // The failure switches monitoring off from the ticker thread itself; SetRunning only sets a
    // flag and wakes the thread, so this cannot wait on itself.
    if (outcome.Failure) {
        SetLastError(outcome.Failure->Text());
        ChangeState(TServerState::Failed);
        SwitchMonitoring(false);
    }
    lastPoll_ = clock_.Now();
    polling_ = false;
    // The count is raised after the stamp, and TakeLatest reads both under connectionMutex_, so
    // they always match.
    ++pollCount_;
    // OnPollDone runs while connectionMutex_ is still held, so a TakeLatest made meanwhile returns
    // nothing.
    Report([&](TServerListener& listener) {
        listener.OnPollDone(ID, outcome, poll_->Current());
    });
}

std::optional<TProcessList> TServerInfo::TakeLatest() {
    // Whoever holds the connection knows no poll runs; while a poll (or a connect attempt) has
    // it, the hand-over waits for a later call rather than block the caller.
    std::unique_lock<std::mutex> gate(connectionMutex_, std::try_to_lock);
    // E.g. pollCount_ 5 with shownPollCount_ 5 means that poll was already handed over; a held
    // mutex also returns nothing rather than wait.
    if (!gate.owns_lock() || shownPollCount_ == pollCount_)
        return std::nullopt;
    shownPollCount_ = pollCount_;
    lastShown_ = lastPoll_.load();
    return poll_->Current();
}

bool TServerInfo::ShowLatest() {
    // The listener is called after TakeLatest has released the gate.
    std::optional<TProcessList> snapshot = TakeLatest();
    if (!snapshot)
        return false;
    Report([&](TServerListener& listener) { listener.OnSnapshot(ID, *snapshot); });
    return true;
}

void TServerInfo::Report(auto&& call) {
    // The listener is loaded once, so clearing it in the destructor takes effect for later calls;
    // null skips the call.
    if (TServerListener* listener = listener_.load())
        call(*listener);
}

}  // namespace quenvar

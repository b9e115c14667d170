#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempProfile.h"
#include "ManualClock.h"
#include "engine/monitor/ServerInfo.h"
#include "engine/monitor/ServerListener.h"
#include "engine/options/Options.h"
#include "simserver/SimServer.h"

namespace quenvar::test {

// Waits in real time, generously, until condition holds; false when it never did.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Records what servers report, from whatever thread they report on, each event with the ID of
// the server that reported it.
class RecordingListener : public TServerListener {
public:
    void OnStateChanged(const std::string& id, TServerState state,
                        const std::string& /*lastError*/) override {
        Add(id, "state " + std::to_string(static_cast<int>(state)));
    }
    void OnNodeChanged(const std::string& id, const std::string& text, int image) override {
        Add(id, "node " + text + " | " + std::to_string(image));
    }
    void OnConnectDone(const std::string& id, TServerState, const std::string&, bool) override {
        Add(id, "connect done");
    }
    void OnMonitoringChanged(const std::string& id, bool on) override {
        Add(id, on ? "monitoring on" : "monitoring off");
    }
    void OnPagesNeeded(const std::string& id) override { Add(id, "pages"); }
    void OnCloseHistory(const std::string& id) override { Add(id, "close history"); }
    void OnAlert(const std::string& id, const TPollAlert& alert) override {
        std::lock_guard<std::mutex> lock(mutex_);
        alerts_.push_back(alert);
        AddLocked(id, "alert");
    }
    void OnPollDone(const std::string& id, const TPollOutcome& outcome,
                    const TProcessList&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        outcomes_.push_back(outcome);
        AddLocked(id, "poll done");
    }
    void OnSnapshot(const std::string& id, const TProcessList& snapshot) override {
        std::lock_guard<std::mutex> lock(mutex_);
        snapshots_.push_back(snapshot);
        AddLocked(id, "snapshot " + std::to_string(snapshot.Count()));
    }

    std::vector<std::string> Events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    std::vector<TProcessList> Snapshots() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return snapshots_;
    }
    std::vector<TPollAlert> Alerts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return alerts_;
    }
    std::vector<TPollOutcome> Outcomes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return outcomes_;
    }
    // The IDs of the servers that reported, one per event.
    std::vector<std::string> Reporters() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return reporters_;
    }
    int Count(const std::string& event) const {
        int count = 0;
        for (const std::string& e : Events())
            count += e == event ? 1 : 0;
        return count;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
        reporters_.clear();
        snapshots_.clear();
        alerts_.clear();
        outcomes_.clear();
    }

private:
    void Add(const std::string& id, std::string event) {
        std::lock_guard<std::mutex> lock(mutex_);
        AddLocked(id, std::move(event));
    }
    void AddLocked(const std::string& id, std::string event) {
        reporters_.push_back(id);
        events_.push_back(std::move(event));
    }

    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::string> reporters_;
    std::vector<TProcessList> snapshots_;
    std::vector<TPollAlert> alerts_;
    std::vector<TPollOutcome> outcomes_;
};

// Rows of a query on a database file, every value as text ("" for NULL).
inline std::vector<std::vector<std::string>> QueryFile(const std::string& path,
                                                       const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 10000);
    auto collect = [](void* target, int count, char** values, char**) {
        auto& out = *static_cast<std::vector<std::vector<std::string>>*>(target);
        out.emplace_back();
        for (int i = 0; i < count; ++i)
            out.back().push_back(values[i] ? values[i] : "");
        return 0;
    };
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), collect, &rows, &error) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << (error ? error : "?");
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return rows;
}

// A temporary profile, a simulator with the logins sa/demo (sysadmin) and monitor/demo (not
// sysadmin), options for tests (AutoStart off, alerts off, purge off, log file in the profile) and
// a manual local clock standing at 2024-03-04 10:00:00.
class MonitorFixture : public ::testing::Test {
protected:
    MonitorFixture() : clock_(EncodeDateTime({2024, 3, 4, 10, 0, 0, 0})) {}

    void SetUp() override {
        port_ = sim_.Start("127.0.0.1", 0);
        Command("login add sa demo sysadmin");
        Command("login add monitor demo user");
        options_ = TOption();
        options_.AutoStart = false;
        options_.DeleteSetting = false;
        options_.AlertSetting = false;
        options_.LogFile = profile_.Path("logs/error.log");
        Options.Replace(options_);
    }

    void TearDown() override {
        servers_.clear();
        Options.SetDefaults();
    }

    void SetOptions(const std::function<void(TOption&)>& change) {
        change(options_);
        Options.Replace(options_);
    }

    // One control line; a reply other than "ok ..." fails the test. Returns the data after "ok".
    std::string Command(const std::string& line) {
        const std::string reply = sim_.Command(line);
        EXPECT_EQ(reply.substr(0, 2), "ok") << line << " -> " << reply;
        return reply.size() > 3 ? reply.substr(3) : std::string();
    }

    // A counter of the simulator's "stats" ("blocking", "inputbuffer", "getdate", "logins" ...).
    long Stat(const std::string& name) {
        std::istringstream fields(Command("stats"));
        std::string field;
        while (fields >> field) {
            const size_t equals = field.find('=');
            if (field.substr(0, equals) == name)
                return std::stol(field.substr(equals + 1));
        }
        ADD_FAILURE() << "no counter " << name;
        return -1;
    }

    std::string ServerName() const { return "127.0.0.1," + std::to_string(port_); }

    TConnectionProperties Login(const std::string& login, const std::string& password) const {
        TConnectionProperties settings;
        settings.ServerName = ServerName();
        settings.AuthenticationMode = 1;
        settings.LoginName = login;
        settings.Password = password;
        settings.RememberPassword = true;
        settings.ConectionTimeOut = 20;
        settings.ExecutionTimeOut = 60;
        return settings;
    }

    // A server on the manual clock reporting to listener_, owned by the fixture.
    TServerInfo& NewServer(const TConnectionProperties& settings) {
        const std::string id = "{SERVER-" + std::to_string(servers_.size() + 1) + "}";
        servers_.push_back(std::make_unique<TServerInfo>(id, nullptr, clock_, &listener_));
        servers_.back()->Settings = settings;
        return *servers_.back();
    }

    // Connects and waits for the attempt's end.
    void ConnectNow(TServerInfo& server, bool interactive = false) {
        server.Connect(interactive);
        server.WaitForConnect();
    }

    // A connected sysadmin server.
    TServerInfo& ReadyServer() {
        TServerInfo& server = NewServer(Login("sa", "demo"));
        ConnectNow(server);
        EXPECT_EQ(server.State(), TServerState::Ready) << server.LastError();
        return server;
    }

    // Switches monitoring on and waits for the ticker's first poll and its sleep after it.
    void StartMonitoring(TServerInfo& server) {
        const uint64_t polls = server.PollCount();
        const int64_t sleeps = clock_.SleepsBegun();
        server.SetMonitoring(true);
        ASSERT_TRUE(WaitUntil([&] { return server.PollCount() > polls; }));
        ASSERT_TRUE(clock_.WaitForSleeps(sleeps + 1));
    }

    // Moves the clock on by seconds and waits until the ticker has slept again (or, after a poll
    // that switched monitoring off, has parked); with a poll due, waits for that poll first.
    void Tick(TServerInfo& server, double seconds, bool expectPoll = true) {
        const uint64_t polls = server.PollCount();
        const int64_t sleeps = clock_.SleepsBegun();
        clock_.Advance(seconds);
        if (expectPoll) {
            ASSERT_TRUE(WaitUntil([&] { return server.PollCount() > polls; }));
        }
        ASSERT_TRUE(WaitUntil([&] {
            return !server.Monitoring() || (clock_.SleepsBegun() > sleeps && clock_.Sleepers() > 0);
        }));
    }

    // Polls directly (monitoring off) and returns the hand-over of that poll.
    TProcessList PollNow(TServerInfo& server) {
        server.Poll();
        std::optional<TProcessList> snapshot = server.TakeLatest();
        EXPECT_TRUE(snapshot.has_value());
        return snapshot.value_or(TProcessList());
    }

    std::string HistoryFile(const TServerInfo& server) const {
        return TServerInfo::HistoryFileName(server.Settings.ServerName);
    }

    TempProfile profile_;
    TManualClock clock_;
    qsim::SimServer sim_;
    uint16_t port_ = 0;
    TOption options_;
    RecordingListener listener_;
    std::vector<std::unique_ptr<TServerInfo>> servers_;  // destroyed before the simulator stops
};

// The row of a snapshot with the given spid; fails the test when there is none.
inline const TProcessItem& Row(const TProcessList& snapshot, int spid) {
    for (const TProcessItem& row : snapshot)
        if (row.spid == spid)
            return row;
    ADD_FAILURE() << "no row for spid " << spid;
    static const TProcessItem none;
    return none;
}

}  // namespace quenvar::test

/*
 * Tests loading scenario JSON, either through the "scenario load" control command with a file path
 * or directly through LoadScenario, which throws std::runtime_error on a bad scenario. A scenario
 * replaces logins, databases, clock settings and processes. Its timeline of timed events is played
 * as "tick" advances the server clock, and it may repeat with a fixed period. The fixture logs in
 * lazily as the scenario's own login to read the blocking template. It writes scenario files into
 * the test temp directory and deletes them in TearDown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "SimTestSupport.h"
#include "TemplateFile.h"

namespace qsim {
namespace {

using test::ExpectOk;
using test::FindProcess;
using test::IntCell;
using test::LoginAs;

// Timeline times are seconds after the frozen start, as the ticks of the first test show (5 + 4 =
// 12:00:09). The entry at 12 is listed first, so events must play in time order rather than list
// order.
constexpr const char* kScenario = R"({
  "description": "a chain that forms, grows and resolves",
  "clock": {"freeze": "2024-05-10 12:00:00.000", "utcoffset": 1},
  "logins": [{"name": "watcher", "password": "pw", "sysadmin": true}],
  "databases": [{"name": "Shop", "dbid": 9, "recovery": "SIMPLE"}],
  "processes": [
    {"spid": 51, "hostname": "APPSRV01", "dbname": "Shop", "open_tran": 1, "last_batch_ago": 30,
     "inputbuffer": "BEGIN TRAN UPDATE dbo.Orders SET Status = 2"},
    {"spid": 52, "hostname": "WEB-03", "dbname": "Shop", "blocked": 51, "status": "suspended"}
  ],
  "timeline": [
    {"at": 12, "end": 51},
    {"at": 5, "appear": {"spid": 60, "hostname": "WEB-01", "dbname": "Shop"}},
    {"at": 6, "block": {"spid": 60, "blocker": 52}},
    {"at": 8, "batch": {"spid": 52, "text": "UPDATE dbo.Orders SET Status = 3"}},
    {"at": 9, "set": {"spid": 60, "cpu": 1234}},
    {"at": 10, "unblock": 60}
  ]
})";

class ScenarioTest : public ::testing::Test {
protected:
    // Logs in only on the first call and reuses spid_ afterwards, so it must first run after a
    // scenario that defines "watcher" with password "pw" is loaded. It returns the spids of the
    // blocking template's rows.
    std::set<int64_t> BlockingSpids() {
        if (spid_ == 0) {
            spid_ = LoginAs(database_, "watcher", "pw");
        }
        const StatementResult result =
            test::RunOne(database_, spid_, test::TemplateText("GetProcessBlocking"));
        std::set<int64_t> spids;
        for (std::size_t row = 0; row < result.resultSet->rows.size(); ++row) {
            spids.insert(IntCell(*result.resultSet, row, "spid"));
        }
        return spids;
    }

    // The name carries the process id and the current test's name, so concurrent runs and
    // different tests never write the same file; each path is recorded for TearDown.
    std::string WriteFile(const std::string& text) {
        const std::filesystem::path path =
            std::filesystem::path(::testing::TempDir()) /
            ("scenario-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is handed out.
        std::ofstream(path) << text;
        files_.push_back(path);
        return path.string();
    }

    void TearDown() override {
        for (const auto& path : files_) {
            std::filesystem::remove(path);
        }
    }

    SimDatabase database_;
    int16_t spid_ = 0;
    std::vector<std::filesystem::path> files_;
};

TEST_F(ScenarioTest, LoadsFromAFileAndPlaysItsTimelineByTheServerClock) {
    ExpectOk(database_, "scenario load " + WriteFile(kScenario));

    // "clock now" answers "ok " plus the time, which stays at the frozen value until a tick.
    EXPECT_EQ(database_.Command("clock now"), "ok 2024-05-10 12:00:00.000");
    EXPECT_TRUE(std::holds_alternative<SqlMessage>(
        database_.Login({"sa", "demo", "H", "app", "", 1})));  // logins were replaced
    // last_batch_ago of 30 puts the last batch 30 seconds before the frozen start: 12:00:00 − 30 s
    // = 11:59:30.
    EXPECT_EQ(FindProcess(database_, 51)["last_batch"], "2024-05-10 11:59:30.000");
    EXPECT_EQ(FindProcess(database_, 51)["dbname"], "Shop");
    // Only the head 51 and its victim 52 form the chain; spid 60 has not appeared yet.
    EXPECT_EQ(BlockingSpids(), (std::set<int64_t>{51, 52}));
    EXPECT_NE(spid_, 60);  // the timeline's spid is kept free for it

    // At 12:00:05 spid 60 appears but is not blocked until second 6, so the chain is unchanged.
    ExpectOk(database_, "tick 5");
    EXPECT_FALSE(FindProcess(database_, 60).is_null());
    EXPECT_EQ(BlockingSpids(), (std::set<int64_t>{51, 52}));

    ExpectOk(database_, "tick 4");  // 12:00:09: blocked at 6, new batch at 8, cpu at 9
    EXPECT_EQ(BlockingSpids(), (std::set<int64_t>{51, 52, 60}));
    EXPECT_EQ(FindProcess(database_, 52)["last_batch"], "2024-05-10 12:00:08.000");
    EXPECT_EQ(FindProcess(database_, 52)["inputbuffer"], "UPDATE dbo.Orders SET Status = 3");
    EXPECT_EQ(FindProcess(database_, 60)["cpu"], 1234);

    // At 12:00:10 spid 60 is unblocked and drops out of the picture again.
    ExpectOk(database_, "tick 1");
    EXPECT_EQ(BlockingSpids(), (std::set<int64_t>{51, 52}));

    // At 12:00:12 spid 51 ends, and 52, no longer blocked, is not listed either, so the set is
    // empty.
    ExpectOk(database_, "tick 2");  // the head ends: its victim is released
    EXPECT_TRUE(FindProcess(database_, 51).is_null());
    EXPECT_TRUE(BlockingSpids().empty());
}

// With a period of 10, spid 52 is blocked from second 2 to second 4 of every period.
TEST_F(ScenarioTest, RepeatingTimelinePlaysAgainEveryPeriod) {
    database_.LoadScenario(R"({
      "clock": {"freeze": "2024-05-10 12:00:00.000"},
      "processes": [{"spid": 51}, {"spid": 52}],
      "timeline": [{"at": 2, "block": {"spid": 52, "blocker": 51}}, {"at": 4, "unblock": 52}],
      "repeat": 10
    })");
    const struct {
        double tick;
        bool blocked;
    } steps[] = {{1, false}, {1, true}, {2, false}, {9, true}, {2, false}, {3598, true}};
    for (const auto& step : steps) {
        ExpectOk(database_, "tick " + std::to_string(step.tick));
        // On a mismatch the current clock is streamed into the failure message.
        EXPECT_EQ(FindProcess(database_, 52)["blocked"], step.blocked ? 51 : 0)
            << database_.Command("clock now");
    }
}

TEST_F(ScenarioTest, InvalidScenariosAreRefusedAndLeaveTheModelAsItWas) {
    // A process added first and a live client session make up the state that every refused load
    // must leave untouched.
    test::AddProcess(database_, R"({"spid":70,"hostname":"KEEP"})");
    const int16_t client = LoginAs(database_, "sa");
    const std::string before = database_.Command("processes");
    // Each of these must be refused: malformed JSON, a non-object, an unknown key, references to
    // unknown databases, a duplicate spid, wrongly typed values, incomplete logins, database
    // clashes, a bad clock, timeline entries with no action, two actions, an unknown action or a
    // negative time, an event past the repeat period, and a zero period.
    const char* const scenarios[] = {
        "not json",
        "[]",
        R"({"surprise": 1})",
        R"({"processes": [{"spid": 51, "dbname": "Nowhere"}]})",
        R"({"processes": [{"spid": 51}, {"spid": 51}]})",
        R"({"processes": [{"spid": 51, "cpu": "x"}]})",
        R"({"logins": [{"name": "x"}]})",
        R"({"logins": [{"name": "x", "password": "y", "sysadmin": "yes"}]})",
        R"({"databases": [{"name": "master"}]})",
        R"({"databases": [{"name": "A", "dbid": 2}]})",
        R"({"clock": {"freeze": "tomorrow"}})",
        R"({"clock": {"utcoffset": 30}})",
        R"({"timeline": [{"at": 1}]})",
        R"({"timeline": [{"at": -1, "end": 51}]})",
        R"({"timeline": [{"at": 1, "end": 51, "unblock": 51}]})",
        R"({"timeline": [{"at": 1, "explode": 51}]})",
        R"({"timeline": [{"at": 1, "block": {"spid": 51}}]})",
        R"({"timeline": [{"at": 1, "appear": {"dbname": "Nowhere"}}]})",
        R"({"timeline": [{"at": 20, "end": 51}], "repeat": 10})",
        R"({"timeline": [{"at": 1, "end": 51}], "repeat": 0})",
    };
    for (const char* scenario : scenarios) {
        SCOPED_TRACE(scenario);
        EXPECT_THROW(database_.LoadScenario(scenario), std::runtime_error);
    }
    // A timeline that would make a process appear with the spid of the live client session is
    // refused too.
    const std::string clash =
        R"({"timeline": [{"at": 1, "appear": {"spid": )" + std::to_string(client) + "}}]}";
    EXPECT_THROW(database_.LoadScenario(clash), std::runtime_error);
    // After all refusals the process listing must match the earlier snapshot exactly, so a load
    // either applies fully or not at all.
    EXPECT_EQ(database_.Command("processes"), before);
    // Through the control command a refused scenario, here a negative repeat, surfaces as a reply
    // starting with "error " rather than as an exception.
    EXPECT_EQ(
        database_.Command("scenario load " + WriteFile("{\"repeat\": -1}")).rfind("error ", 0), 0u);
}

TEST_F(ScenarioTest, ClientSessionsAndSystemProcessesOutliveALoad) {
    const int16_t client = LoginAs(database_, "sa");
    // A process given without a spid gets one assigned; the test expects the first spid after the
    // client's.
    database_.LoadScenario(R"({"processes": [{"hostname": "NEW"}]})");
    EXPECT_TRUE(FindProcess(database_, client)["session"].get<bool>());
    // Spid 1 is a system process and, like the client session, survives the load.
    EXPECT_TRUE(FindProcess(database_, 1)["system"].get<bool>());
    EXPECT_EQ(FindProcess(database_, static_cast<int16_t>(client + 1))["hostname"], "NEW");
}

}  // namespace
}  // namespace qsim

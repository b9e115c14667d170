/*
 * Runs quenvar-monitor in demo mode as a child process and checks its output, a second copy's
 * refusal, its exit on SIGINT and the history it leaves. Output is read through MonitorProcess and
 * parsed with the RunOutput helpers. The history database is inspected read-only with QueryText.
 * Everything happens under a TempProfile, whose own config and data folders must stay untouched.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HistoryCheck.h"
#include "MonitorProcess.h"
#include "RunOutput.h"
#include "TempProfile.h"

namespace quenvar::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The server name as it appears between the time and "poll:" in each poll line.
constexpr const char* kDemoServer = "Demo SQL Server";

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        if (entry.path().extension() == extension)
            files.push_back(entry.path());
    return files;
}

// Given the whole stdout so far, this holds once some poll shows processes and new events
// together, and some poll, not necessarily the same one, reports "alert raised, mail disabled".
bool SawBlockingAndAlert(const std::string& out) {
    bool blocking = false, alert = false;
    for (const PollLine& poll : PollLines(out, kDemoServer)) {
        blocking = blocking || (poll.processes > 0 && poll.newEvents > 0);
        alert = alert || poll.alert == "alert raised, mail disabled";
    }
    return blocking && alert;
}

// The demo end to end: a simulated server in the program, polls with blocking and an alert,
// a second copy refused, an orderly stop on SIGINT, and a sound history left in the demo's own
// profile folder.
TEST(DemoRunTest, MonitorsTheSimulatorAndStopsInOrderOnSigint) {
    TempProfile profile;
    const fs::path demoRoot = profile.RuntimeDir() + "/quenvar-demo";

    MonitorProcess demo({"run", "--demo", "--alert-seconds", "3"});
    // With --alert-seconds 3, the test allows up to 180 s for both to appear.
    ASSERT_TRUE(demo.WaitForOutput(SawBlockingAndAlert, seconds(180))) << demo.Out() << demo.Err();
    EXPECT_EQ(Lines(demo.Out()).at(0).rfind("Demo profile: " + demoRoot.string(), 0), 0u)
        << demo.Out();
    EXPECT_NE(LineIndex(demo.Out(), "  Demo SQL Server  state Ready"), -1) << demo.Out();

    // Started while the first demo still runs, the second copy must exit with status 1 and say so
    // on stderr.
    FinishedRun second = RunMonitorToEnd({"run", "--demo"}, seconds(60));
    EXPECT_EQ(second.exitStatus, 1) << second.out << second.err;
    EXPECT_NE(second.err.find("already running against this profile"), std::string::npos)
        << second.err;

    demo.Signal(SIGINT);
    // SIGINT must end the demo with exit status 0, a "Stopped." line and nothing on stderr.
    EXPECT_EQ(demo.WaitForExit(seconds(60)), 0) << demo.Out() << demo.Err();
    EXPECT_NE(LineIndex(demo.Out(), "  Stopped."), -1) << demo.Out();
    EXPECT_EQ(demo.Err(), "");

    const fs::path historyFolder = demoRoot / "data/Ostrel Software/Quenvar";
    const std::vector<fs::path> histories = FilesIn(historyFolder, ".data");
    // Exactly one .data history file is expected, so indexing [0] is safe after this assertion.
    ASSERT_EQ(histories.size(), 1u) << historyFolder;
    const std::string history = histories[0].string();
    EXPECT_EQ(QueryText(history, "pragma integrity_check"), "ok");
    // The history must pass SQLite's integrity check, hold trace rows, and hold alert rows that
    // all have status 0.
    EXPECT_GT(std::stoi(QueryText(history, "select count(*) from traceinfo")), 0);
    EXPECT_GT(std::stoi(QueryText(history, "select count(*) from alertinfo where status = 0")), 0);
    EXPECT_EQ(QueryText(history, "select count(*) from alertinfo where status <> 0"), "0");
    EXPECT_TRUE(fs::exists(demoRoot / "config/Ostrel Software/Quenvar/Server.xml"));

    // The user's own profile was never touched.
    EXPECT_FALSE(fs::exists(profile.ConfigHome() + "/Ostrel Software"));
    EXPECT_FALSE(fs::exists(profile.DataHome() + "/Ostrel Software"));
}

}  // namespace
}  // namespace quenvar::test

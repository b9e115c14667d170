/*
 * Checks how the run command refuses to start: unknown or badly used flags, an absent or
 * unreadable server list, and a second copy on the same profile, plus what --help prints. Each
 * case gets its own TempProfile and runs the program to its end with RunMonitorToEnd. The case
 * then compares the exit status, standard error and standard output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MonitorProcess.h"
#include "TempProfile.h"

namespace quenvar::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

std::string ServerListPath(const TempProfile& profile) {
    return profile.ConfigHome() + "/Ostrel Software/Quenvar/Server.xml";
}

void WriteFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A list cut off inside a Server element, so it cannot be parsed. The test also checks that it is
// left byte for byte as written.
constexpr const char* kBrokenList = "<?xml version=\"1.0\"?>\n<ServerList>\n  <Server Name=";

// Every refusal is one line on stderr with its exit status, before anything is monitored.
TEST(RunStartupTest, RefusalsGiveOneLineAndTheirExitStatus) {
    // Each case holds a trace label, the arguments, an optional step that writes files into the
    // profile before the run, and the expected exit status and stderr text. Flag errors expect 2
    // and server-list problems expect 1.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::function<void(const TempProfile&)> prepare;
        int exitStatus;
        const char* message;
    } cases[] = {
        {"unknown flag", {"run", "--bogus"}, nullptr, 2, "unknown option '--bogus'"},
        {"alert seconds without the demo",
         {"run", "--alert-seconds", "5"},
         nullptr,
         2,
         "--alert-seconds works only with --demo"},
        {"alert seconds out of range",
         {"run", "--demo", "--alert-seconds", "0"},
         nullptr,
         2,
         "--alert-seconds needs a whole number of seconds"},
        {"missing value", {"run", "--reconnect"}, nullptr, 2, "--reconnect needs a value"},
        {"no server list", {"run"}, nullptr, 1, "no server is registered in "},
        {"broken server list",
         {"run"},
         [](const TempProfile& p) { WriteFile(ServerListPath(p), kBrokenList); },
         1,
         "/Server.xml cannot be read: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh profile per case keeps one case's files from reaching the next.
        TempProfile profile;
        if (c.prepare)
            c.prepare(profile);
        FinishedRun run = RunMonitorToEnd(c.args, seconds(60));
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Exactly one newline on stderr: the refusal is a single line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
        if (c.prepare) {  // a list that could not be read is left as it was
            EXPECT_EQ(ReadFile(ServerListPath(profile)), kBrokenList);
        }
    }
}

TEST(RunStartupTest, RefusesToRunBesideAnotherCopyOfTheSameProfile) {
    TempProfile profile;
    const std::string lockPath = profile.RuntimeDir() + "/Ostrel Quenvar.lock";
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // An exclusive, non-blocking flock on the profile's lock file stands for another running copy.
    // It is held until the child has ended and only then released by closing.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    FinishedRun run = RunMonitorToEnd({"run"}, seconds(60));
    ::close(fd);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("already running against this profile"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(RunStartupTest, HelpPrintsTheUsage) {
    TempProfile profile;
    FinishedRun run = RunMonitorToEnd({"run", "--help"}, seconds(60));
    EXPECT_EQ(run.exitStatus, 0);
    // rfind at position 0 checks that stdout begins with the usage text.
    EXPECT_EQ(run.out.rfind("usage: quenvar-monitor run [--demo", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace quenvar::test

/*
 * Unit tests for the parts behind the run command: option parsing, the formatting of one run event
 * per line, the demo profile folders, and restoring the autostart entry. Each folder test works
 * inside its own TempProfile. DemoProfile also changes XDG variables in this process's
 * environment, and the tests read them back with getenv.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AutostartKeeper.h"
#include "DemoProfile.h"
#include "RunEvent.h"
#include "RunOptions.h"
#include "TempProfile.h"

namespace quenvar::test {
namespace {

namespace fs = std::filesystem;

TEST(RunOptionsTest, ReadsEveryOption) {
    const RunOptions options = ParseRunOptions(
        {"--demo", "--alert-seconds", "5", "--reconnect", "60", "--driver", "ODBC Driver 18"});
    EXPECT_TRUE(options.demo);
    // When an option is absent, alertSeconds stays empty and reconnectSeconds is 0.
    EXPECT_EQ(options.alertSeconds, 5);
    EXPECT_EQ(options.reconnectSeconds, 60);
    EXPECT_EQ(options.driver, "ODBC Driver 18");
    EXPECT_FALSE(options.help);

    const RunOptions defaults = ParseRunOptions({});
    EXPECT_FALSE(defaults.demo);
    EXPECT_EQ(defaults.alertSeconds, std::nullopt);
    EXPECT_EQ(defaults.reconnectSeconds, 0);
}

TEST(RunOptionsTest, RefusesWhatItCannotUse) {
    // Refused, in order: a non-numeric suffix, a negative value, one above 86400, --reconnect
    // followed by another option instead of a number, --alert-seconds without --demo, and "demo"
    // without dashes.
    const std::vector<std::vector<std::string>> cases = {
        {"--demo", "--alert-seconds", "5x"},
        {"--demo", "--alert-seconds", "-1"},
        {"--demo", "--alert-seconds", "86401"},
        {"--reconnect", "--demo"},
        {"--alert-seconds", "30"},
        {"demo"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        EXPECT_THROW(ParseRunOptions(args), RunUsageError);
    }
}

RunEvent Event(RunEvent::Kind kind) {
    RunEvent event;
    event.kind = kind;
    // A fixed time whose clock part prints as 14:02:11, so every expected line can share one
    // prefix.
    event.time = EncodeDateTime({2024, 6, 11, 14, 2, 11, 0});
    return event;
}

TPollAlert Alert(TAlertMailStatus status, const std::string& result = {}) {
    TPollAlert alert;
    alert.MailStatus = status;
    alert.MailResult = result;
    return alert;
}

RunEvent Poll(int processes, int newEvents, std::optional<TPollAlert> alert = std::nullopt) {
    RunEvent event = Event(RunEvent::Kind::Poll);
    event.poll.processes = processes;
    event.poll.newEvents = newEvents;
    event.poll.alert = alert;
    return event;
}

RunEvent State(TServerState state, const std::string& error = {}) {
    RunEvent event = Event(RunEvent::Kind::State);
    event.state = state;
    event.error = error;
    return event;
}

TEST(RunEventTest, OneLinePerEvent) {
    RunEvent failedPoll = Poll(0, 0);
    failedPoll.poll.failed = true;
    RunEvent monitoringOn = Event(RunEvent::Kind::Monitoring);
    monitoringOn.monitoring = true;
    const struct {
        RunEvent event;
        std::string line;
    } cases[] = {
        {Poll(0, 0), "poll: 0 processes, 0 new events, no alert"},
        {Poll(1, 1), "poll: 1 process, 1 new event, no alert"},
        {Poll(7, 2, Alert(TAlertMailStatus::Disabled)),
         "poll: 7 processes, 2 new events, alert raised, mail disabled"},
        {Poll(3, 0, Alert(TAlertMailStatus::Successful)),
         "poll: 3 processes, 0 new events, alert raised, mail sent"},
        {Poll(3, 0, Alert(TAlertMailStatus::Fail, "Connection refused")),
         "poll: 3 processes, 0 new events, alert raised, mail failed: Connection refused"},
        {failedPoll, "poll failed"},
        {State(TServerState::Ready), "state Ready"},
        {State(TServerState::Failed, "Error No: 0  Connection lost"),
         "state Failed: Error No: 0  Connection lost"},
        {State(TServerState::NotSysadmin, "not a member"), "state NotSysadmin: not a member"},
        {State(TServerState::PasswordNeeded),
         "state PasswordNeeded: SQL Server login without a remembered password, not connected"},
        {monitoringOn, "monitoring on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // "time  server  text" with two spaces between the parts is the layout that PollLines in
        // RunOutput.h parses.
        EXPECT_EQ(FormatRunEvent(c.event, "Demo SQL Server"),
                  "14:02:11  Demo SQL Server  " + c.line);
    }
}

mode_t ModeOf(const std::string& path) {
    // lstat does not follow links, and 07777 keeps the permission bits together with the setuid,
    // setgid and sticky bits.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(DemoProfileTest, PointsTheProfileIntoItsOwnPrivateFolders) {
    TempProfile profile;
    EXPECT_EQ(DemoProfile::DefaultRoot(), profile.RuntimeDir() + "/quenvar-demo");
    const std::string root = profile.Path("demo");
    fs::create_directory(root);
    ::chmod(root.c_str(), 0755);  // left open by someone: tightened, not refused

    // Creating the profile must narrow the root, config and data folders to 0700 and point
    // XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR into the root.
    DemoProfile demo(root);
    for (const std::string& folder : {root, demo.ConfigHome(), demo.DataHome()})
        EXPECT_EQ(ModeOf(folder), 0700u) << folder;
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), root + "/config");
    EXPECT_EQ(std::string(std::getenv("XDG_DATA_HOME")), root + "/data");
    EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), root);
}

TEST(DemoProfileTest, RefusesAFolderThatIsALinkOrAFile) {
    TempProfile profile;
    const std::string elsewhere = profile.Path("elsewhere");
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, profile.Path("link"));
    std::ofstream(profile.Path("file")) << "x";
    for (const char* name : {"link", "file"}) {
        SCOPED_TRACE(name);
        // A symlink to a real folder and a plain file must both throw DemoProfileError.
        EXPECT_THROW(DemoProfile(profile.Path(name)), DemoProfileError);
    }
    // After the refusals, XDG_CONFIG_HOME still points at the TempProfile's config folder.
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), profile.ConfigHome());
}

std::optional<std::string> ReadIfPresent(const std::string& path) {
    // An empty optional stands for a missing file, so a case can state "absent" as its expected
    // content.
    if (!fs::exists(path))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::optional<std::string>& content) {
    // An empty optional removes the file, so a case can model a load that deleted the entry.
    if (!content) {
        fs::remove(path);
        return;
    }
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << *content;
}

// Whatever a load of the options does to the autostart entry, Restore puts it back.
TEST(AutostartKeeperTest, PutsTheEntryBackAsItWas) {
    const std::string desktop = "[Desktop Entry]\nExec=/opt/quenvar/bin/quenvar\n";
    const std::string monitor = "[Desktop Entry]\nExec=/usr/bin/quenvar-monitor\n";
    const struct {
        const char* what;
        std::optional<std::string> before;
        std::optional<std::string> afterLoad;
    } cases[] = {
        {"rewritten for this program", desktop, monitor},
        {"created for this program", std::nullopt, monitor},
        {"removed", desktop, std::nullopt},
        {"left alone", desktop, desktop},
        {"never there", std::nullopt, std::nullopt},
    };
    // Each case gets a fresh profile. An existing entry gets mode 0640 so the restore can be
    // checked to keep that mode too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempProfile profile;
        const std::string path = profile.ConfigHome() + "/autostart/quenvar.desktop";
        Put(path, c.before);
        if (c.before)
            ::chmod(path.c_str(), 0640);
        // The keeper is built before Put stands in for what a load did. Restore must then return
        // an empty string and bring back both the content and, when there was a file, its mode.
        const AutostartKeeper keeper;
        Put(path, c.afterLoad);
        EXPECT_EQ(keeper.Restore(), "");
        EXPECT_EQ(ReadIfPresent(path), c.before);
        if (c.before) {
            EXPECT_EQ(ModeOf(path), 0640u);
        }
    }
}

}  // namespace
}  // namespace quenvar::test

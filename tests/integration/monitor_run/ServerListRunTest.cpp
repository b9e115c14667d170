/*
 * Runs the monitor's run command against two simulated servers and a closed loopback port, all
 * named in a server list written into a temporary profile, and checks its output, exit status and
 * the files it leaves. SetUp starts both simulators on free ports, gives each an sa login, and
 * gives Good two processes with a blocking link between them. Each test then writes the list,
 * starts the monitor, and waits on a predicate over its standard output, such as
 * GoodKeptPollingAfterTheFailure or InOrder. It then drives the simulators' faults through Command
 * and stops the monitor with signals.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "MonitorProcess.h"
#include "RunOutput.h"
#include "TempProfile.h"
#include "simserver/SimServer.h"

namespace quenvar::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The three IDs differ only in their last digit, and the saved list is checked by searching for
// these exact strings.
constexpr const char* kGoodId = "{6A0C4C55-6D39-4C1B-9E54-0B7E2D3C1A01}";
constexpr const char* kPasswordId = "{6A0C4C55-6D39-4C1B-9E54-0B7E2D3C1A02}";
constexpr const char* kDeadId = "{6A0C4C55-6D39-4C1B-9E54-0B7E2D3C1A03}";
// Stored in the Password element of the servers that remember it, and the first test counts its
// occurrences in the saved list.
constexpr const char* kDemoPassword = "78B9311B9224B9E0FB50F5B3";  // "demo", encoded
// Written to the autostart folder before a run and compared byte for byte afterwards, so any
// rewrite of that file by the run fails the test.
constexpr const char* kDesktopEntry =
    "[Desktop Entry]\nType=Application\nName=Quenvar\nExec=/opt/quenvar/bin/quenvar\n";

// Missing parent folders are created first. The stream is a temporary, so the file is flushed and
// closed at the end of the statement.
void WriteFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Binary mode returns the UTF-16 bytes of the saved list untouched. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The server list file is UTF-16LE; the test's texts are ASCII.
std::string AsciiOfUtf16(const std::string& bytes) {
    std::string text;
    // The loop starts at byte 2, so the first code unit is skipped, and it keeps the low byte of
    // each pair, since the high byte is zero for ASCII. For example, bytes 'A',0,'<',0,'S',0 give
    // "<S". An odd trailing byte is dropped because i + 1 must be in range.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i];
    return text;
}

// A loopback port that nothing listens on.
uint16_t ClosedPort() {
    // Binding to port 0 lets the kernel pick a free port, and getsockname reads that number back
    // in network order. Closing the socket without listening releases the port, so a connect there
    // is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string ServerElement(const char* name, const char* id, uint16_t port, const char* password,
                          bool remember) {
    return std::string("  <Server Name=\"") + name + "\" Level=\"1\" ID=\"" + id + "\">\n" +
           "    <ServerName>127.0.0.1," + std::to_string(port) + "</ServerName>\n" +
           "    <AuthenticationMode>1</AuthenticationMode>\n    <LoginName>sa</LoginName>\n" +
           "    <Password>" + password + "</Password>\n" + "    <RememberPassword>" +
           (remember ? "True" : "False") + "</RememberPassword>\n    <Alias>" + name +
           "</Alias>\n    <ConectionTimeOut>10</ConectionTimeOut>\n  </Server>\n";
}

// Members are built before SetUp runs, but the two ports hold real values only after SetUp has
// started the servers.
class ServerListRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets each simulator take a free port. Start returns the port it got, and the
        // server list then names that port.
        goodPort_ = good_.Start("127.0.0.1", 0);
        passwordPort_ = passwordOnly_.Start("127.0.0.1", 0);
        // Both servers would accept a login. The second server's list entry carries no password,
        // so its login count shows whether the monitor tried it anyway.
        for (qsim::SimServer* server : {&good_, &passwordOnly_})
            ASSERT_EQ(server->Command("login add sa demo sysadmin"), "ok");
        // Only Good gets processes, which its first poll must report as two processes and two new
        // events.
        ASSERT_EQ(good_.Command("process add {\"spid\":60,\"hostname\":\"app1\"}"), "ok 60");
        ASSERT_EQ(good_.Command("process add {\"spid\":61,\"hostname\":\"app2\"}"), "ok 61");
        ASSERT_EQ(good_.Command("block 61 60"), "ok");
    }

    // The monitor reads and saves its list in this folder under the profile's config home.
    std::string ConfigFolder() const { return profile_.ConfigHome() + "/Ostrel Software/Quenvar"; }

    // Wraps the given elements in a ServerList that starts with a Level 0 group entry. The list is
    // written as ASCII, while the copy the monitor saves is read back as UTF-16.
    void WriteServerList(const std::string& servers) {
        WriteFile(ConfigFolder() + "/Server.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ServerList>\n"
                  "  <Server Name=\"Microsoft SQL Server\" Level=\"0\" Type=\"Group\"/>\n" +
                      servers + "</ServerList>\n");
    }

    // Covers the three start-up outcomes: a remembered password, no password, and a closed port.
    void WriteProfile() {
        WriteServerList(ServerElement("Good", kGoodId, goodPort_, kDemoPassword, true) +
                        ServerElement("Needs Password", kPasswordId, passwordPort_, "", false) +
                        ServerElement("Nobody Home", kDeadId, ClosedPort(), kDemoPassword, true));
        // The desktop program starts at log-on: running the command line must not change that.
        WriteFile(ConfigFolder() + "/registry.reg",
                  "Windows Registry Editor Version 5.00\n\n"
                  "[HKEY_CURRENT_USER\\Software\\Ostrel Software\\Quenvar\\Options]\n"
                  "\"AutoRun\"=dword:00000001\n");
        WriteFile(AutostartPath(), kDesktopEntry);
    }

    std::string AutostartPath() const {
        return profile_.ConfigHome() + "/autostart/quenvar.desktop";
    }

    // Declared before the servers, so it is constructed first and destroyed last.
    TempProfile profile_;
    qsim::SimServer good_;
    qsim::SimServer passwordOnly_;
    // Zero until SetUp stores the ports the simulators took.
    uint16_t goodPort_ = 0;
    uint16_t passwordPort_ = 0;
};

// Polls of Good after Nobody Home was reported failed: the program went on for the others.
bool GoodKeptPollingAfterTheFailure(const std::string& out) {
    // LineIndex gives -1 when the text is absent. Both the failure and the password-needed state
    // must be reported before any later polls are counted.
    const int failed = LineIndex(out, "  Nobody Home  state Failed: ");
    if (failed < 0 || LineIndex(out, "  Needs Password  state PasswordNeeded") < 0)
        return false;
    const std::vector<std::string> lines = Lines(out);
    // At least two Good poll lines must follow the failure line, which shows that polling went on
    // after it.
    int later = 0;
    for (size_t i = static_cast<size_t>(failed) + 1; i < lines.size(); ++i)
        later += lines[i].find("  Good  poll: ") != std::string::npos;
    return later >= 2;
}

TEST_F(ServerListRunTest, ConnectsWhatNeedsNoPasswordAndGoesOnPastAFailedServer) {
    WriteProfile();
    MonitorProcess monitor({"run"});
    ASSERT_TRUE(monitor.WaitForOutput(GoodKeptPollingAfterTheFailure, seconds(120)))
        << monitor.Out() << monitor.Err();

    const std::vector<PollLine> polls = PollLines(monitor.Out(), "Good");
    ASSERT_FALSE(polls.empty());
    // The first poll must show both processes SetUp added and report two new events.
    EXPECT_EQ(polls[0].processes, 2) << monitor.Out();
    EXPECT_EQ(polls[0].newEvents, 2) << monitor.Out();
    EXPECT_EQ(polls[0].alert, "no alert");
    // Servers that never connected must never be polled.
    EXPECT_EQ(LineIndex(monitor.Out(), "  Needs Password  poll"), -1) << monitor.Out();
    EXPECT_EQ(LineIndex(monitor.Out(), "  Nobody Home  poll"), -1) << monitor.Out();
    // Only the last space-separated field of the stats reply is compared: no login may have been
    // tried on the server whose password was never given.
    const std::string stats = passwordOnly_.Command("stats");
    EXPECT_EQ(stats.substr(stats.rfind(' ') + 1), "logins=0") << stats;

    // SIGTERM asks for an orderly stop, and the saved list is read only after the exit.
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.WaitForExit(seconds(60)), 0) << monitor.Out() << monitor.Err();
    EXPECT_EQ(monitor.Err(), "");

    // Saved at the end, in the desktop program's format: the same servers, the password that
    // was never given still empty, the file private.
    const std::string saved = AsciiOfUtf16(ReadFile(ConfigFolder() + "/Server.xml"));
    for (const char* id : {kGoodId, kPasswordId, kDeadId})
        EXPECT_NE(saved.find(id), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Alias>Needs Password</Alias>"), std::string::npos) << saved;
    // Counts each occurrence of the stored password, searching again from one past each hit. Good
    // and Nobody Home remember it and Needs Password does not, so two are expected.
    size_t remembered = 0;
    for (size_t at = saved.find(kDemoPassword); at != std::string::npos;
         at = saved.find(kDemoPassword, at + 1))
        ++remembered;
    EXPECT_EQ(remembered, 2u) << saved;
    struct stat info {};
    ASSERT_EQ(::stat((ConfigFolder() + "/Server.xml").c_str(), &info), 0);
    // Only the owner's read and write bits may be set.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(AutostartPath()), kDesktopEntry);
}

// True once the output holds each text in turn, the next one after the line of the one before.
auto InOrder(std::vector<std::string> texts) {
    // The texts are copied into the closure, so the predicate outlives the call. Each line
    // advances at most one text: with texts A and B, a line holding both counts only A, and B must
    // then appear on a later line.
    return [texts](const std::string& out) {
        const std::vector<std::string> lines = Lines(out);
        size_t next = 0;
        for (const std::string& line : lines)
            if (next < texts.size() && line.find(texts[next]) != std::string::npos)
                ++next;
        return next == texts.size();
    };
}

// With --reconnect a server that failed, at connect or in a poll, is connected again and
// monitored once it answers.
TEST_F(ServerListRunTest, ReconnectsAFailedServerWhenAsked) {
    WriteServerList(ServerElement("Good", kGoodId, goodPort_, kDemoPassword, true));
    // With logins refused, the monitor's first connect fails, which is the case --reconnect must
    // recover from.
    ASSERT_EQ(good_.Command("fault refuse-logins on"), "ok");
    MonitorProcess monitor({"run", "--reconnect", "1"});
    ASSERT_TRUE(monitor.WaitForOutput(InOrder({"  Good  state Failed: "}), seconds(120)))
        << monitor.Out() << monitor.Err();

    // Once logins are allowed again, the predicate repeats the failure line, so Ready, monitoring
    // on and a poll must all come after it.
    ASSERT_EQ(good_.Command("fault refuse-logins off"), "ok");
    ASSERT_TRUE(
        monitor.WaitForOutput(InOrder({"  Good  state Failed: ", "  Good  state Ready",
                                       "  Good  monitoring on", "  Good  poll: 2 processes"}),
                              seconds(120)))
        << monitor.Out() << monitor.Err();

    // This time the error hits a poll on a live connection. The server must be marked failed and
    // monitoring turned off before it is reconnected and polled again.
    ASSERT_EQ(good_.Command("fault error 1 1205 Transaction was deadlocked"), "ok");
    EXPECT_TRUE(monitor.WaitForOutput(
        InOrder({"  Good  poll: 2 processes", "  Good  state Failed: Error No: 0  ",
                 "  Good  monitoring off", "  Good  poll failed", "  Good  state Ready",
                 "  Good  monitoring on", "  Good  poll: 2 processes"}),
        seconds(120)))
        << monitor.Out() << monitor.Err();

    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.WaitForExit(seconds(60)), 0) << monitor.Out() << monitor.Err();
}

// Finds " name=" in the stats reply and parses the digits after it, skipping name.size() + 2
// characters for the space and the equals sign. For " blocking=7 logins=1" with name blocking, at
// is 0 and parsing starts at index 10, giving 7. An absent counter gives -1.
int StatsCounter(qsim::SimServer& server, const std::string& name) {
    const std::string stats = server.Command("stats");
    const size_t at = stats.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::stoi(stats.substr(at + name.size() + 2));
}

// The first signal waits for the poll in progress (the server holds its reply back); a second
// one ends the program at once, the server list saved all the same.
TEST_F(ServerListRunTest, StopWaitsForThePollInProgressAndASecondSignalEndsAtOnce) {
    WriteServerList(ServerElement("Good", kGoodId, goodPort_, kDemoPassword, true));
    MonitorProcess monitor({"run"});
    ASSERT_TRUE(monitor.WaitForOutput(InOrder({"  Good  poll: 2 processes"}), seconds(120)))
        << monitor.Out() << monitor.Err();

    // The count of blocking queries so far shows when the delayed poll has reached the server.
    const int queries = StatsCounter(good_, "blocking");
    // From here the server holds back its reply, so a poll is still in progress when the signal
    // arrives.
    ASSERT_EQ(good_.Command("fault delay 1 120000"), "ok");
    const auto deadline = std::chrono::steady_clock::now() + seconds(60);
    // Checks every 50 ms for up to 60 s until the counter rises, which means a new blocking query
    // arrived and is being held.
    while (StatsCounter(good_, "blocking") == queries &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GT(StatsCounter(good_, "blocking"), queries) << "no poll started";

    // The first SIGINT only begins the stop, which waits for the held poll.
    monitor.Signal(SIGINT);
    ASSERT_TRUE(
        monitor.WaitForOutput(InOrder({"  Stopping: ", "  Still waiting for Good."}), seconds(60)))
        << monitor.Out() << monitor.Err();
    // Removing the list before the second signal shows that the immediate exit still writes it
    // anew.
    fs::remove(ConfigFolder() + "/Server.xml");
    monitor.Signal(SIGINT);
    // Ending at once gives exit status 1, where the orderly stop gives 0.
    EXPECT_EQ(monitor.WaitForExit(seconds(60)), 1) << monitor.Out() << monitor.Err();
    EXPECT_NE(LineIndex(monitor.Out(), "  Ending at once."), -1) << monitor.Out();
    EXPECT_NE(AsciiOfUtf16(ReadFile(ConfigFolder() + "/Server.xml")).find(kGoodId),
              std::string::npos);
}

}  // namespace
}  // namespace quenvar::test

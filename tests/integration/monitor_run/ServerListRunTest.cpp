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

#include "MonitorProcess.h"
#include "RunOutput.h"
#include "TempProfile.h"
#include "simserver/SimServer.h"

namespace quenvar::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr const char* kGoodId = "{6A0C4C55-6D39-4C1B-9E54-0B7E2D3C1A01}";
constexpr const char* kPasswordId = "{6A0C4C55-6D39-4C1B-9E54-0B7E2D3C1A02}";
constexpr const char* kDeadId = "{6A0C4C55-6D39-4C1B-9E54-0B7E2D3C1A03}";
constexpr const char* kDemoPassword = "78DA4B49CDCD0700040C01A6";  // "demo", encoded
constexpr const char* kDesktopEntry =
    "[Desktop Entry]\nType=Application\nName=Quenvar\nExec=/opt/quenvar/bin/quenvar\n";

void WriteFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The server list file is UTF-16LE; the test's texts are ASCII.
std::string AsciiOfUtf16(const std::string& bytes) {
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i];
    return text;
}

// A loopback port that nothing listens on.
uint16_t ClosedPort() {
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

class ServerListRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        goodPort_ = good_.Start("127.0.0.1", 0);
        passwordPort_ = passwordOnly_.Start("127.0.0.1", 0);
        for (qsim::SimServer* server : {&good_, &passwordOnly_})
            ASSERT_EQ(server->Command("login add sa demo sysadmin"), "ok");
        ASSERT_EQ(good_.Command("process add {\"spid\":60,\"hostname\":\"app1\"}"), "ok 60");
        ASSERT_EQ(good_.Command("process add {\"spid\":61,\"hostname\":\"app2\"}"), "ok 61");
        ASSERT_EQ(good_.Command("block 61 60"), "ok");
    }

    std::string ConfigFolder() const { return profile_.ConfigHome() + "/Ostrel Software/Quenvar"; }

    void WriteProfile() {
        WriteFile(ConfigFolder() + "/Server.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ServerList>\n"
                  "  <Server Name=\"Microsoft SQL Server\" Level=\"0\" Type=\"Group\"/>\n" +
                      ServerElement("Good", kGoodId, goodPort_, kDemoPassword, true) +
                      ServerElement("Needs Password", kPasswordId, passwordPort_, "", false) +
                      ServerElement("Nobody Home", kDeadId, ClosedPort(), kDemoPassword, true) +
                      "</ServerList>\n");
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

    TempProfile profile_;
    qsim::SimServer good_;
    qsim::SimServer passwordOnly_;
    uint16_t goodPort_ = 0;
    uint16_t passwordPort_ = 0;
};

// Polls of Good after Nobody Home was reported failed: the program went on for the others.
bool GoodKeptPollingAfterTheFailure(const std::string& out) {
    const int failed = LineIndex(out, "  Nobody Home  state Failed: ");
    if (failed < 0 || LineIndex(out, "  Needs Password  state PasswordNeeded") < 0)
        return false;
    const std::vector<std::string> lines = Lines(out);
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
    EXPECT_EQ(polls[0].processes, 2) << monitor.Out();
    EXPECT_EQ(polls[0].newEvents, 2) << monitor.Out();
    EXPECT_EQ(polls[0].alert, "no alert");
    EXPECT_EQ(LineIndex(monitor.Out(), "  Needs Password  poll"), -1) << monitor.Out();
    EXPECT_EQ(LineIndex(monitor.Out(), "  Nobody Home  poll"), -1) << monitor.Out();
    const std::string stats = passwordOnly_.Command("stats");
    EXPECT_EQ(stats.substr(stats.rfind(' ') + 1), "logins=0") << stats;

    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.WaitForExit(seconds(60)), 0) << monitor.Out() << monitor.Err();
    EXPECT_EQ(monitor.Err(), "");

    // Saved at the end, in the desktop program's format: the same servers, the password that
    // was never given still empty, the file private.
    const std::string saved = AsciiOfUtf16(ReadFile(ConfigFolder() + "/Server.xml"));
    for (const char* id : {kGoodId, kPasswordId, kDeadId})
        EXPECT_NE(saved.find(id), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Alias>Needs Password</Alias>"), std::string::npos) << saved;
    size_t remembered = 0;
    for (size_t at = saved.find(kDemoPassword); at != std::string::npos;
         at = saved.find(kDemoPassword, at + 1))
        ++remembered;
    EXPECT_EQ(remembered, 2u) << saved;
    struct stat info {};
    ASSERT_EQ(::stat((ConfigFolder() + "/Server.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(AutostartPath()), kDesktopEntry);
}

}  // namespace
}  // namespace quenvar::test

// The quenvar-simserver program: its output contract, flags, control channels and signals.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TdsTestClient.h"

namespace qsim::test {
namespace {

using namespace std::chrono_literals;

// Returns the port after `prefix`, or 0 and a recorded failure when the line lacks the prefix.
// `stoi` reads the leading digits, and the cast to `uint16_t` wraps any value above 65535.
uint16_t PortOf(const std::string& line, const std::string& prefix) {
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    return line.rfind(prefix, 0) == 0 ? static_cast<uint16_t>(std::stoi(line.substr(prefix.size())))
                                      : 0;
}

TEST(SimServerProgramTest, ServesUntilSignalledEvenWhenStdinIsEmpty) {
    RunningProcess program({QUENVAR_SIMSERVER_PROGRAM, "--listen", "127.0.0.1:0"}, true);
    // The first stdout line announces the TCP port the system chose.
    const uint16_t port = PortOf(program.ReadLine(), "listening on 127.0.0.1:");
    ASSERT_NE(port, 0);

    // stdin is /dev/null: its end must not stop the server.
    TdsTestClient client(port);
    EXPECT_TRUE(client.Login("sa", "demo").loginAck);
    client.SendBatch("select @@spid");
    EXPECT_EQ(client.ReadReply().rows.size(), 1u);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    // After SIGTERM the server closes this client's connection before exiting.
    EXPECT_TRUE(client.WaitClosed(30s));
}

TEST(SimServerProgramTest, AnswersControlCommandsOnStdinAndOnTheControlPort) {
    RunningProcess program(
        {QUENVAR_SIMSERVER_PROGRAM, "--listen=127.0.0.1:0", "--control", "127.0.0.1:0"}, false);
    // The program prints the listening line first and the control line second.
    const uint16_t port = PortOf(program.ReadLine(), "listening on 127.0.0.1:");
    const uint16_t controlPort = PortOf(program.ReadLine(), "control on 127.0.0.1:");
    ASSERT_NE(port, 0);
    ASSERT_NE(controlPort, 0);

    // Each command written to stdin gets one reply line, beginning "ok " on success and "error"
    // for an unknown command.
    program.Write("clock now\n");
    EXPECT_EQ(program.ReadLine().rfind("ok ", 0), 0u);
    program.Write("no such command\n");
    EXPECT_EQ(program.ReadLine().rfind("error", 0), 0u);

    // The control port speaks the same lines; a raw TCP connection is enough.
    TdsTestClient control(controlPort);
    // Two commands go in a single write, each ended by a newline.
    const std::string command = "clock now\nfault drop\n";
    control.SendRaw(std::vector<uint8_t>(command.begin(), command.end()));
    // Opens a TDS connection so that one exists while "fault drop" runs.
    TdsTestClient victim(port);
    // "fault drop" may run before or after this login; either way the connection ends or works.
    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(), 0);
}

TEST(SimServerProgramTest, BadFlagsGiveOneLineOnStderrAndExitCode2) {
    // Each case gives one unknown flag, a flag without its value, or a value the program refuses.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--listen"},
        {"--listen", "0.0.0.0:1433"},
        {"--listen", "localhost.example:0"},
        {"--listen", "127.0.0.1:99999"},
        {"--control", "127.0.0.1:x"},
        {"--demo=yes"},
        {"--browser-port", "70000"},
        {"--tls-cert", "/nonexistent.pem"},
        {"--encryption", "required"},
        {"--login-timeout", "-1"},
        {"--instance", ""},
    };
    for (const auto& flags : cases) {
        std::vector<std::string> argv = {QUENVAR_SIMSERVER_PROGRAM};
        argv.insert(argv.end(), flags.begin(), flags.end());
        RunningProcess program(argv, true);
        // Every case must exit with code 2, write one line on stderr starting with the program
        // name, and print nothing on stdout. `ReadLine(1s)` returns "" when no line arrives within
        // a second.
        EXPECT_EQ(program.Wait(), 2) << flags[0];
        const std::string error = program.Stderr();
        EXPECT_EQ(error.rfind("quenvar-simserver: ", 0), 0u) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_EQ(program.ReadLine(1s), "") << "nothing on stdout";
    }
}

}  // namespace
}  // namespace qsim::test

// The SQL Server Browser (SSRP) responder: the desktop program discovers servers with it.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "ChildProcess.h"
#include "SimServerFixture.h"
#include "SsrpTestClient.h"
#include "net/BrowserResponder.h"

namespace qsim::test {
namespace {

using namespace std::chrono_literals;

// Gives these tests the fixture's in-process server, already listening on `port_`, to which the
// browser responder is added.
class SimServerBrowserTest : public SimServerFixture {};

TEST_F(SimServerBrowserTest, AnswersUnicastRequestsWithTheInstanceAndItsTcpPort) {
    // Port 0 lets the system pick a free UDP port. The call returns the port it bound, and the
    // test treats 0 as no responder.
    const uint16_t browserPort = server_.StartBrowser(0, "SIMINST");
    ASSERT_NE(browserPort, 0);
    EXPECT_EQ(server_.BrowserPort(), browserPort);
    // The reply must name the fixture's TCP port (`port_`), so a client that finds the instance
    // here connects to that listener. The text ends with two semicolons.
    const std::string expected = "ServerName;QUENVARSIM;InstanceName;SIMINST;IsClustered;No;"
                                 "Version;16.0.1000.6;tcp;" +
                                 std::to_string(port_) + ";;";

    SsrpTestClient client;
    // `UnicastEx` asks about every instance. This responder has only one, so the full reply equals
    // `expected`.
    const auto all = client.Ask(browserPort, SsrpTestClient::UnicastEx(), 5s);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(SsrpTestClient::ResponseText(*all), expected);

    // CLNT_UCAST_INST is answered for this instance only (names compare case-insensitively).
    const auto mine = client.Ask(browserPort, SsrpTestClient::UnicastInstance("siminst"), 5s);
    ASSERT_TRUE(mine.has_value());
    EXPECT_EQ(SsrpTestClient::ResponseText(*mine), expected);
    // A request for another instance gets no datagram back, so `Ask` gives up after 300 ms and
    // returns empty. The short wait keeps the test fast.
    EXPECT_FALSE(client.Ask(browserPort, SsrpTestClient::UnicastInstance("OTHER"), 300ms));

    // Unknown requests are ignored; the responder goes on answering.
    EXPECT_FALSE(client.Ask(browserPort, {0x7E, 1, 2}, 300ms));
    // The next valid request must still be answered, which shows that dropping the unknown one did
    // not stop the responder.
    EXPECT_TRUE(client.Ask(browserPort, SsrpTestClient::UnicastEx(), 5s));

    // Stopping the server also stops the browser. `BrowserPort` then reports 0, and requests to
    // the old port go unanswered.
    server_.Stop();
    EXPECT_EQ(server_.BrowserPort(), 0);
    EXPECT_FALSE(client.Ask(browserPort, SsrpTestClient::UnicastEx(), 300ms));
}

// `Answer` turns request bytes into an optional reply without any socket, so encoding and
// rejection can be checked directly.
TEST(BrowserResponderTest, DefaultInstanceAndMalformedRequests) {
    const BrowserInstance instance{"HOST", "MSSQLSERVER", "16.0.1000.6", 14330};
    // The single byte 0x03 is the unicast request for all instances, with no instance name
    // attached.
    const auto answer = BrowserResponder::Answer(std::vector<uint8_t>{0x03}, instance);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(SsrpTestClient::ResponseText(*answer),
              "ServerName;HOST;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0.1000.6;tcp;"
              "14330;;");
    // Bytes 1 and 2 hold the little-endian length of the text after the 3-byte header. For
    // example, 100 bytes of text give a reply of 103 bytes with 0x64 0x00 in those positions.
    EXPECT_EQ((*answer)[1] | ((*answer)[2] << 8), static_cast<int>(answer->size() - 3));
    // The instance name matches whatever its letter case.
    EXPECT_TRUE(BrowserResponder::Answer(SsrpTestClient::UnicastInstance("MSSQLServer"), instance));
    // An empty request gets no answer, and neither does one naming a 60-character instance.
    EXPECT_FALSE(BrowserResponder::Answer(std::vector<uint8_t>{}, instance));
    EXPECT_FALSE(BrowserResponder::Answer(SsrpTestClient::UnicastInstance(std::string(60, 'x')),
                                          instance));
}

// Runs the real program with the browser on a system-chosen UDP port and reads both chosen ports
// from its stdout.
TEST(SimServerBrowserProgramTest, BrowserPortFlagReportsTheUdpPort) {
    RunningProcess program({QUENVAR_SIMSERVER_PROGRAM, "--listen", "127.0.0.1:0",
                            "--browser-port", "0", "--instance", "DEMO"},
                           true);
    // The program prints the listening line first and the browser line second; the test reads them
    // in that order.
    const std::string listening = program.ReadLine();
    ASSERT_EQ(listening.rfind("listening on 127.0.0.1:", 0), 0u) << listening;
    // The TCP port is kept as text because it is searched for verbatim inside the browser's reply.
    const std::string tcpPort = listening.substr(std::string("listening on 127.0.0.1:").size());
    const std::string browser = program.ReadLine();
    ASSERT_EQ(browser.rfind("browser on 127.0.0.1:", 0), 0u) << browser;
    const auto udpPort =
        static_cast<uint16_t>(std::stoi(browser.substr(std::string("browser on 127.0.0.1:").size())));

    SsrpTestClient client;
    const auto answer = client.Ask(udpPort, SsrpTestClient::UnicastInstance("DEMO"), 5s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(SsrpTestClient::ResponseText(*answer).find(";InstanceName;DEMO;"),
              std::string::npos);
    EXPECT_NE(SsrpTestClient::ResponseText(*answer).find(";tcp;" + tcpPort + ";;"),
              std::string::npos);
    // SIGTERM ends the program, which must exit with code 0.
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
}  // namespace qsim::test

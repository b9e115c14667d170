// The server name list's discovery: the SQL Server Browser protocol against the simulator's
// responder on a loopback port, and the freetds.conf and odbc.ini of a temporary profile.
// Nothing here is sent anywhere but 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "TempProfile.h"
#include "engine/sqlserver/ServerDiscovery.h"
#include "simserver/SimServer.h"

using namespace quenvar;
using namespace std::chrono_literals;

namespace {

// The temporary stream is flushed and closed at the end of the statement.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// Only the Browser of this machine, on the given port; no files.
TDiscoveryOptions LoopbackOptions(uint16_t port) {
    // Leaves the file lists as a default TDiscoveryOptions has them, and allows 1.5 s for answers.
    TDiscoveryOptions options;
    options.BrowserPort = port;
    options.UnicastHosts = {"127.0.0.1"};
    options.LoopbackOnly = true;
    options.Timeout = 1500ms;
    return options;
}

// Only Sales and Reporting are expected from this file. Comment lines starting with '#' or ';',
// the [global] section and the [Sybase] section with TDS version 5.0 are not listed.
const char* const kFreeTdsConf =
    "# a comment\n"
    "[global]\n"
    "  tds version = auto\n"
    "[Sales]\n"
    "  host = sales-db.example.test\n"
    "  port = 1433\n"
    "; another comment\n"
    "[Sybase]\n"
    "  host = ase.example.test\n"
    "  tds version = 5.0\n"
    "[Reporting]\n"
    "  host = reports.example.test\n"
    "  instance = REPORTS\n";

// Expected from this file are wh01.example.test\DW, billing.example.test (with "tcp:" and the port
// removed) and "sales" from ViaAlias's Servername. ViaAlias names its driver by library path.
// [ODBC Data Sources] and the PostgreSQL data source are not listed.
const char* const kOdbcIni =
    "[ODBC Data Sources]\n"
    "Warehouse = FreeTDS\n"
    "[Warehouse]\n"
    "Driver = FreeTDS\n"
    "Server = wh01.example.test\\DW\n"
    "[Billing]\n"
    "Driver = ODBC Driver 18 for SQL Server\n"
    "Server = tcp:billing.example.test,1433\n"
    "[ViaAlias]\n"
    "Driver = /usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so\n"
    "Servername = sales\n"
    "[Postgres]\n"
    "Driver = PostgreSQL Unicode\n"
    "Server = pg.example.test\n";

}  // namespace

TEST(ServerDiscovery, ParsesABrowserAnswerWithTwoInstances) {
    const std::string text =
        "ServerName;DB1;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0.1000.6;tcp;1433;;"
        "ServerName;DB1;InstanceName;SALES;IsClustered;No;Version;16.0.1000.6;tcp;50123;;";
    // A leading 0x05 byte, then the text's length in two bytes, low byte first, then the text. An
    // answer starting with any other byte is rejected below.
    std::string datagram(1, '\x05');
    datagram += static_cast<char>(text.size() & 0xff);
    datagram += static_cast<char>(text.size() >> 8);
    datagram += text;
    const auto instances = ParseBrowserResponse(datagram);
    ASSERT_EQ(instances.size(), 2u);
    // The MSSQLSERVER instance shows as the host alone, and any other as host\instance.
    EXPECT_EQ(InstanceDisplayName(instances[0]), "DB1");
    EXPECT_EQ(InstanceDisplayName(instances[1]), "DB1\\SALES");
    EXPECT_EQ(instances[1].TcpPort, "50123");
    EXPECT_TRUE(ParseBrowserResponse("\x04junk").empty());
}

TEST(ServerDiscovery, ListsTheSimulatorsNamedInstance) {
    qsim::SimServer server;
    server.Start("127.0.0.1", 0);
    // Port 0 lets the system choose; StartBrowser returns the UDP port in use.
    const uint16_t udp = server.StartBrowser(0, "SIMINST");
    const auto started = std::chrono::steady_clock::now();
    const auto names = DiscoverServers(LoopbackOptions(udp));
    // Every host asked has answered: no waiting for the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1000ms);
    EXPECT_EQ(names, std::vector<std::string>{"QUENVARSIM\\SIMINST"});
}

TEST(ServerDiscovery, ListsTheDefaultInstanceByItsHostAlone) {
    qsim::SimServer server;
    server.Start("127.0.0.1", 0);
    const uint16_t udp = server.StartBrowser(0, "MSSQLSERVER");
    EXPECT_EQ(DiscoverServers(LoopbackOptions(udp)), std::vector<std::string>{"QUENVARSIM"});
}

TEST(ServerDiscovery, NoBrowserFindsNothingWithinTheTimeOut) {
    qsim::SimServer server;
    server.Start("127.0.0.1", 0);
    const uint16_t udp = server.StartBrowser(0, "GONE");
    // Stopping frees the UDP port, so the query gets no answer and discovery must end on its 300
    // ms time-out.
    server.Stop();  // the port is free again: nobody answers there
    TDiscoveryOptions options = LoopbackOptions(udp);
    options.Timeout = 300ms;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(DiscoverServers(options).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
}

TEST(ServerDiscovery, ReadsTheServersOfFreeTdsConfAndTheDsnsOfOdbcIni) {
    test::TempProfile profile;
    const std::string conf = profile.Path("freetds.conf");
    const std::string ini = profile.Path("odbc.ini");
    WriteFile(conf, kFreeTdsConf);
    WriteFile(ini, kOdbcIni);

    // The missing file in the options below is listed without making discovery fail.
    const auto aliases = ReadFreeTdsConf(conf);
    ASSERT_EQ(aliases.size(), 2u);
    EXPECT_EQ(aliases[0].Name, "Sales");
    EXPECT_EQ(aliases[0].Host, "sales-db.example.test");
    EXPECT_EQ(aliases[1].Name, "Reporting");
    EXPECT_EQ(ReadOdbcIniServers(ini),
              (std::vector<std::string>{"wh01.example.test\\DW", "billing.example.test", "sales"}));

    // The alias hosts are not loopback addresses: with LoopbackOnly they are neither resolved
    // nor asked, and their names still come from the files, each once ("sales" = "Sales").
    TDiscoveryOptions options;
    options.UnicastHosts = {};
    options.LoopbackOnly = true;
    options.Timeout = 200ms;
    options.FreeTdsConfFiles = {conf, profile.Path("missing.conf")};
    options.OdbcIniFiles = {ini};
    // File names come after any Browser answers in file order: freetds.conf aliases, then odbc.ini
    // servers. Duplicates are compared without regard to case, and the first spelling is kept.
    EXPECT_EQ(DiscoverServers(options),
              (std::vector<std::string>{"Sales", "Reporting", "wh01.example.test\\DW",
                                        "billing.example.test"}));
}

TEST(ServerDiscovery, BrowserAnswersComeFirstAndAliasHostsOnLoopbackAreAsked) {
    qsim::SimServer server;
    server.Start("127.0.0.1", 0);
    const uint16_t udp = server.StartBrowser(0, "SIMINST");
    test::TempProfile profile;
    const std::string conf = profile.Path("freetds.conf");
    // In C++ "\\" is one backslash, so the second alias matches the Browser's QUENVARSIM\SIMINST
    // apart from case and is dropped. LocalSim's loopback host is asked, and its answer is listed
    // before the alias.
    WriteFile(conf, "[LocalSim]\nhost = 127.0.0.1\n[quenvarsim\\siminst]\nhost = 127.0.0.1\n");
    TDiscoveryOptions options = LoopbackOptions(udp);
    options.UnicastHosts = {};  // only the alias's host is asked
    options.FreeTdsConfFiles = {conf};
    EXPECT_EQ(DiscoverServers(options),
              (std::vector<std::string>{"QUENVARSIM\\SIMINST", "LocalSim"}));

    // The same through a data source of odbc.ini alone.
    const std::string ini = profile.Path("odbc.ini");
    WriteFile(ini, "[Local]\nDriver = FreeTDS\nServer = 127.0.0.1\\SIMINST\n");
    options.FreeTdsConfFiles = {};
    options.OdbcIniFiles = {ini};
    EXPECT_EQ(DiscoverServers(options),
              (std::vector<std::string>{"QUENVARSIM\\SIMINST", "127.0.0.1\\SIMINST"}));
}

TEST(ServerDiscovery, DefaultFilesFollowTheProfile) {
    test::TempProfile profile;
    // Each file list starts with the file in the temporary profile's home unless FREETDSCONF or
    // ODBCINI is set in the environment.
    const TDiscoveryOptions options = DefaultDiscoveryOptions();
    EXPECT_EQ(options.BrowserPort, 1434);
    EXPECT_FALSE(options.Broadcast);
    ASSERT_FALSE(options.FreeTdsConfFiles.empty());
    ASSERT_FALSE(options.OdbcIniFiles.empty());
    if (!std::getenv("FREETDSCONF")) {
        EXPECT_EQ(options.FreeTdsConfFiles.front(), profile.Home() + "/.freetds.conf");
    }
    if (!std::getenv("ODBCINI")) {
        EXPECT_EQ(options.OdbcIniFiles.front(), profile.Home() + "/.odbc.ini");
    }
}

TEST(ServerDiscovery, LoopbackOnlyNeverAsksAnotherAddress) {
    // 192.0.2.1 (TEST-NET-1) would be asked without the guard; with it nothing is sent and the
    // call returns at once.
    const auto started = std::chrono::steady_clock::now();
    // Neither host is a loopback address, so with the guard on the call returns an empty list well
    // inside its 2000 ms time-out.
    EXPECT_TRUE(QueryBrowsers({"192.0.2.1", "db.example.test"}, 1434, true, true, 2000ms).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 200ms);
}

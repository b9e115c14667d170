#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quenvar {

// Where the SQL Server instances of the server dialog's name list come from.
struct TDiscoveryOptions {
    // The SQL Server Browser's UDP port (SSRP); tests give the simulator's.
    uint16_t BrowserPort = 1434;
    // Hosts asked directly with CLNT_UCAST_EX; the hosts of the configured client aliases (the
    // servers of freetds.conf and the SQL Server DSNs of odbc.ini) are added to them when
    // QueryAliasHosts is set.
    std::vector<std::string> UnicastHosts{"127.0.0.1"};
    bool QueryAliasHosts = true;
    // CLNT_BCAST_EX to the local network's broadcast address: only on the user's explicit
    // request, never from tests or scripts.
    bool Broadcast = false;
    // Only addresses on this machine (127.0.0.0/8, ::1) are asked, and host names are never
    // resolved: what tests set.
    bool LoopbackOnly = false;
    // freetds.conf files (the first one wins for a server named twice) and odbc.ini files (user
    // and system DSNs); a file that does not exist is passed over.
    std::vector<std::string> FreeTdsConfFiles;
    std::vector<std::string> OdbcIniFiles;
    // How long the Browser's answers are waited for at most.
    std::chrono::milliseconds Timeout{1500};
};

// One SQL Server Browser answer: one instance.
struct TBrowserInstance {
    std::string ServerName;
    std::string InstanceName;
    std::string TcpPort;  // empty when TCP is not offered
};

// The files of this user and of the system: $FREETDSCONF or ~/.freetds.conf and
// /etc/freetds/freetds.conf; $ODBCINI or ~/.odbc.ini, and $ODBCSYSINI/odbc.ini or /etc/odbc.ini.
TDiscoveryOptions DefaultDiscoveryOptions();

// Parses an SSRP SVR_RESP datagram (0x05, length, text); empty when it is not one.
std::vector<TBrowserInstance> ParseBrowserResponse(const std::string& datagram);

// "HOST" for the default instance (MSSQLSERVER), "HOST\INSTANCE" otherwise.
std::string InstanceDisplayName(const TBrowserInstance& instance);

// Asks the SQL Server Browser of each host (and by broadcast when asked to) and collects the
// instances that answer within the time-out; returns early once every host asked has answered.
// Host names are looked up within the first half of the time-out; a host whose lookup takes
// longer is not asked.
std::vector<TBrowserInstance> QueryBrowsers(const std::vector<std::string>& hosts, uint16_t port,
                                            bool broadcast, bool loopbackOnly,
                                            std::chrono::milliseconds timeout);

// A server of freetds.conf: its section name (the alias a connection names) and its host.
struct TFreeTdsServer {
    std::string Name;
    std::string Host;
};

// The server sections of a freetds.conf ([global] is not one, nor is a Sybase server, one with
// "tds version" 4.x or 5.0); none when it cannot be read.
std::vector<TFreeTdsServer> ReadFreeTdsConf(const std::string& path);

// The server names of the SQL Server DSNs of an odbc.ini: the DSN's "Server" (without a "tcp:"
// prefix) or else its "Servername" (a freetds.conf alias); DSNs of other drivers are passed
// over. None when it cannot be read.
std::vector<std::string> ReadOdbcIniServers(const std::string& path);

// Every source in turn: the Browser answers, the freetds.conf servers, the odbc.ini DSNs; each
// name once (compared ignoring case), in that order. Never throws.
std::vector<std::string> DiscoverServers(const TDiscoveryOptions& options);

}  // namespace quenvar

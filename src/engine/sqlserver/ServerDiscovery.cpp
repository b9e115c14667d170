/*
 * Builds the server dialog's name list from three sources: SQL Server Browser answers over UDP,
 * freetds.conf server sections, and SQL Server DSNs in odbc.ini. DiscoverServers reads the files
 * first and adds the hosts of aliases and DSNs to the hosts to ask. ResolveAll looks those hosts
 * up in parallel within half the time-out. QueryBrowsers then sends each address an SSRP request
 * (plus a broadcast when set) and parses answers until the deadline or until every target has
 * answered. Finally the instance names, aliases and DSN names are merged, each once ignoring case.
 * Unreadable files, failed lookups and socket errors give fewer names, not an error.
 */
#include "engine/sqlserver/ServerDiscovery.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace quenvar {

namespace {

// SSRP message types: the one-byte broadcast request for all instances, the one-byte request sent
// to a single host, and the first byte of every answer.
constexpr unsigned char kClntBcastEx = 0x02;
constexpr unsigned char kClntUcastEx = 0x03;
constexpr unsigned char kSvrResp = 0x05;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string Getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// One section of an INI-like file: its name and its keys (lower case) with their values.
struct Section {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Keys;

    // The first entry for a key wins; a missing key gives an empty string, the same as a key with
    // an empty value.
    std::string Value(const std::string& key) const {
        for (const auto& [name, value] : Keys)
            if (name == key)
                return value;
        return {};
    }
};

// "[name]" starts a section; "key = value" lines belong to it; ";" and "#" start comments.
std::vector<Section> ReadSections(const std::string& path) {
    std::vector<Section> sections;
    std::ifstream in(path);
    if (!in)
        return sections;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        // Comment signs count only at the start of a line, so "host = a ; b" keeps "a ; b" as its
        // value.
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            // A "[" line without "]" is skipped, so the keys under it go to the previous section.
            if (close == std::string::npos)
                continue;
            sections.push_back({Trim(line.substr(1, close - 1)), {}});
            continue;
        }
        const auto equals = line.find('=');
        // Key lines before the first section header have no section and are dropped.
        if (equals == std::string::npos || sections.empty())
            continue;
        // Only the key is lower-cased; section names and values keep their case. The split is at
        // the first "=", so a value may itself contain one.
        sections.back().Keys.emplace_back(Lower(Trim(line.substr(0, equals))),
                                          Trim(line.substr(equals + 1)));
    }
    return sections;
}

bool IsLoopback(const sockaddr_in& address) {
    return (ntohl(address.sin_addr.s_addr) >> 24) == 127;
}

// The IPv4 addresses of a host; with loopbackOnly, numeric loopback addresses only (and no
// name is ever looked up).
std::vector<sockaddr_in> Resolve(const std::string& host, uint16_t port, bool loopbackOnly) {
    std::vector<sockaddr_in> result;
    std::string name = host;
    if (Lower(name) == "(local)" || name == "." || Lower(name) == "localhost")
        name = "127.0.0.1";
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    if (loopbackOnly)
        hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0)
        return result;
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        sockaddr_in address{};
        // Under the AF_INET hint every entry is a sockaddr_in; no service was given, so the port
        // is filled in here.
        std::memcpy(&address, entry->ai_addr, sizeof address);
        address.sin_port = htons(port);
        if (loopbackOnly && !IsLoopback(address))
            continue;
        // One address may appear in several entries; it is kept once.
        const bool seen = std::any_of(result.begin(), result.end(), [&](const sockaddr_in& a) {
            return a.sin_addr.s_addr == address.sin_addr.s_addr;
        });
        if (!seen)
            result.push_back(address);
    }
    freeaddrinfo(found);
    return result;
}

// Looks the hosts up in parallel, each on a thread of its own, and takes what is known by the
// deadline: a name server that does not answer must not hold the list up.
std::vector<sockaddr_in> ResolveAll(const std::vector<std::string>& hosts, uint16_t port,
                                    bool loopbackOnly,
                                    std::chrono::steady_clock::time_point deadline) {
    // The caller and every lookup thread share this through shared_ptr, so threads that outlive
    // the deadline still write into live state.
    struct Lookups {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<sockaddr_in> found;
        size_t left = 0;
    };
    auto lookups = std::make_shared<Lookups>();
    lookups->left = hosts.size();
    for (const std::string& host : hosts)
        std::thread([lookups, host, port, loopbackOnly] {
            const std::vector<sockaddr_in> addresses = Resolve(host, port, loopbackOnly);
            const std::lock_guard lock(lookups->mutex);
            for (const sockaddr_in& address : addresses) {
                const bool seen = std::any_of(
                    lookups->found.begin(), lookups->found.end(), [&](const sockaddr_in& a) {
                        return a.sin_addr.s_addr == address.sin_addr.s_addr;
                    });
                if (!seen)
                    lookups->found.push_back(address);
            }
            // left counts lookups still running; the last one's notify ends the wait before the
            // deadline.
            --lookups->left;
            lookups->done.notify_all();
        }).detach();
    std::unique_lock lock(lookups->mutex);
    // The wait ends at the deadline or when left is 0, which holds at once for an empty host list.
    // found is copied while the lock is still held, so a late thread cannot change it mid-copy.
    lookups->done.wait_until(lock, deadline, [&] { return lookups->left == 0; });
    return lookups->found;
}

// The host of a server name: what stands before "\\instance" or ",port".
std::string HostOf(const std::string& serverName) {
    // "db1\\inst" and "db1,1500" both give "db1"; a name with neither separator gets npos from
    // find_first_of and is returned whole, trimmed.
    return Trim(serverName.substr(0, serverName.find_first_of("\\,")));
}

void AddOnce(std::vector<std::string>& names, std::set<std::string>& seen,
             const std::string& name) {
    if (name.empty())
        return;
    // Names compare ignoring case, but the first spelling seen is the one kept.
    if (seen.insert(Lower(name)).second)
        names.push_back(name);
}

// A "Server" value of a DSN as a server name: "tcp:host,port" becomes "host,port"; a port of
// 1433 is the default and is dropped.
std::string DsnServerName(std::string server) {
    // substr(0, 4) on a shorter string takes the whole string and does not throw. Example:
    // "tcp:db1,1433" becomes "db1", while "db1,1500" stays as it is.
    if (Lower(server.substr(0, 4)) == "tcp:")
        server = server.substr(4);
    const auto comma = server.find(',');
    // The port is dropped only when it is exactly "1433" after trimming, so "db1, 1433 " also
    // becomes "db1".
    if (comma != std::string::npos && Trim(server.substr(comma + 1)) == "1433")
        server = server.substr(0, comma);
    return Trim(server);
}

}  // namespace

// $FREETDSCONF replaces the user's ~/.freetds.conf but not the system file, which is added last in
// every case; with neither $FREETDSCONF nor $HOME set, only the system file is read. $ODBCSYSINI
// names a directory, to which "/odbc.ini" is appended.
TDiscoveryOptions DefaultDiscoveryOptions() {
    TDiscoveryOptions options;
    const std::string home = Getenv("HOME");
    const std::string freetds = Getenv("FREETDSCONF");
    if (!freetds.empty())
        options.FreeTdsConfFiles.push_back(freetds);
    else if (!home.empty())
        options.FreeTdsConfFiles.push_back(home + "/.freetds.conf");
    options.FreeTdsConfFiles.push_back("/etc/freetds/freetds.conf");
    const std::string odbcini = Getenv("ODBCINI");
    if (!odbcini.empty())
        options.OdbcIniFiles.push_back(odbcini);
    else if (!home.empty())
        options.OdbcIniFiles.push_back(home + "/.odbc.ini");
    const std::string sysini = Getenv("ODBCSYSINI");
    options.OdbcIniFiles.push_back(sysini.empty() ? "/etc/odbc.ini" : sysini + "/odbc.ini");
    return options;
}

std::vector<TBrowserInstance> ParseBrowserResponse(const std::string& datagram) {
    std::vector<TBrowserInstance> instances;
    // The type byte and the two-byte length are needed at least.
    if (datagram.size() < 3 || static_cast<unsigned char>(datagram[0]) != kSvrResp)
        return instances;
    // The length is little-endian: bytes 0x2A then 0x01 give 0x012A = 298 text bytes.
    const size_t length = static_cast<unsigned char>(datagram[1]) |
                          (static_cast<size_t>(static_cast<unsigned char>(datagram[2])) << 8);
    // A declared length longer than what arrived is cut to the bytes present, so a short datagram
    // is parsed as far as it goes.
    const std::string text = datagram.substr(3, std::min(length, datagram.size() - 3));
    // Records "key;value;key;value;...;;" one after the other.
    size_t start = 0;
    while (start < text.size()) {
        // A record ends at ";;"; the last one may lack it, and start then moves past the text's
        // end.
        size_t end = text.find(";;", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string record = text.substr(start, end - start);
        start = end + 2;
        std::vector<std::string> tokens;
        size_t from = 0;
        // Splitting at every ";" keeps empty tokens, so keys and values stay paired:
        // "ServerName;DB1;tcp;1433" gives four tokens.
        while (from <= record.size()) {
            const size_t semi = record.find(';', from);
            tokens.push_back(
                record.substr(from, semi == std::string::npos ? std::string::npos : semi - from));
            if (semi == std::string::npos)
                break;
            from = semi + 1;
        }
        TBrowserInstance instance;
        // Tokens pair up as key then value, and keys match ignoring case; an odd last token is
        // ignored.
        for (size_t i = 0; i + 1 < tokens.size(); i += 2) {
            const std::string key = Lower(tokens[i]);
            if (key == "servername")
                instance.ServerName = tokens[i + 1];
            else if (key == "instancename")
                instance.InstanceName = tokens[i + 1];
            else if (key == "tcp")
                instance.TcpPort = tokens[i + 1];
        }
        // A record without ServerName, such as empty text between separators, yields no instance.
        if (!instance.ServerName.empty())
            instances.push_back(instance);
    }
    return instances;
}

std::string InstanceDisplayName(const TBrowserInstance& instance) {
    // MSSQLSERVER, in any case, is the default instance and shows as the bare server name.
    if (instance.InstanceName.empty() || Lower(instance.InstanceName) == "mssqlserver")
        return instance.ServerName;
    return instance.ServerName + "\\" + instance.InstanceName;
}

std::vector<TBrowserInstance> QueryBrowsers(const std::vector<std::string>& hosts, uint16_t port,
                                            bool broadcast, bool loopbackOnly,
                                            std::chrono::milliseconds timeout) {
    std::vector<TBrowserInstance> instances;
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + timeout;
    // Half the time at most for the host names, the rest for the answers.
    std::vector<sockaddr_in> targets = ResolveAll(hosts, port, loopbackOnly, started + timeout / 2);
    if (loopbackOnly)
        broadcast = false;
    // With nothing to ask, this returns before a socket is opened.
    if (targets.empty() && !broadcast)
        return instances;

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return instances;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // Bound to any local address with port 0, so the system picks a port and the answers come back
    // to this socket.
    bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);

    for (const sockaddr_in& target : targets)
        sendto(fd, &kClntUcastEx, 1, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    if (broadcast) {
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in all{};
        all.sin_family = AF_INET;
        all.sin_port = htons(port);
        all.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        sendto(fd, &kClntBcastEx, 1, 0, reinterpret_cast<const sockaddr*>(&all), sizeof all);
    }

    std::set<in_addr_t> answered;
    while (true) {
        // Without broadcast, the loop ends once each target address has answered; with broadcast,
        // it waits to the deadline, since any host may still answer.
        if (!broadcast && answered.size() >= targets.size())
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd waiting{fd, POLLIN, 0};
        // poll waits at most the time left; a time-out (0) or an error (-1) ends the collection.
        if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[65536];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got =
            recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got <= 0)
            continue;
        // Without broadcast, only answers from an address and port that were asked count; with
        // broadcast, any answer is taken.
        const bool asked =
            broadcast || std::any_of(targets.begin(), targets.end(), [&](const sockaddr_in& t) {
                return t.sin_addr.s_addr == from.sin_addr.s_addr && t.sin_port == from.sin_port;
            });
        if (!asked)
            continue;
        // The address is recorded before parsing, so a host counts as answered even when its
        // datagram holds no instance.
        answered.insert(from.sin_addr.s_addr);
        for (const TBrowserInstance& instance :
             ParseBrowserResponse(std::string(buffer, static_cast<size_t>(got))))
            instances.push_back(instance);
    }
    close(fd);
    return instances;
}

std::vector<TFreeTdsServer> ReadFreeTdsConf(const std::string& path) {
    std::vector<TFreeTdsServer> servers;
    for (const Section& section : ReadSections(path)) {
        // [global], in any case, holds defaults and is no server; an unnamed "[]" section is
        // skipped too.
        if (section.Name.empty() || Lower(section.Name) == "global")
            continue;
        // TDS 4.x and 5.0 are Sybase's: not a SQL Server.
        const std::string version = section.Value("tds version");
        // rfind(x, 0) tests for a prefix: "4.2" and "5.0" are dropped, while "7.4" and a missing
        // version are kept.
        if (version.rfind("4.", 0) == 0 || version.rfind("5.", 0) == 0)
            continue;
        servers.push_back({section.Name, section.Value("host")});
    }
    return servers;
}

std::vector<std::string> ReadOdbcIniServers(const std::string& path) {
    std::vector<std::string> servers;
    for (const Section& section : ReadSections(path)) {
        const std::string lower = Lower(section.Name);
        // These sections of odbc.ini list data sources or defaults and are not DSNs.
        if (lower == "odbc data sources" || lower == "odbc" || lower == "default")
            continue;
        const std::string driver = Lower(section.Value("driver"));
        // The driver value is matched by substring, ignoring case, so a library path containing
        // libtdsodbc or a driver name containing "SQL Server" both qualify.
        const bool sqlServer = driver.find("freetds") != std::string::npos ||
                               driver.find("libtdsodbc") != std::string::npos ||
                               driver.find("sql server") != std::string::npos ||
                               driver.find("msodbcsql") != std::string::npos;
        if (!sqlServer)
            continue;
        std::string name = DsnServerName(section.Value("server"));
        // A DSN without Server falls back to Servername, a freetds.conf alias, which is used as it
        // stands without the tcp: and port handling.
        if (name.empty())
            name = section.Value("servername");
        if (!name.empty())
            servers.push_back(name);
    }
    return servers;
}

std::vector<std::string> DiscoverServers(const TDiscoveryOptions& options) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    try {
        std::vector<TFreeTdsServer> aliases;
        std::set<std::string> aliasNames;
        for (const std::string& file : options.FreeTdsConfFiles)
            for (const TFreeTdsServer& server : ReadFreeTdsConf(file))
                if (aliasNames.insert(Lower(server.Name)).second)
                    aliases.push_back(server);

        std::vector<std::string> dataSources;
        for (const std::string& file : options.OdbcIniFiles)
            for (const std::string& server : ReadOdbcIniServers(file))
                dataSources.push_back(server);

        // The explicit hosts come first; repeated hosts are not removed here, but ResolveAll keeps
        // each address once.
        std::vector<std::string> hosts = options.UnicastHosts;
        if (options.QueryAliasHosts) {
            for (const TFreeTdsServer& alias : aliases)
                if (!alias.Host.empty())
                    hosts.push_back(alias.Host);
            // A data source that names a freetds.conf server is asked at that server's host.
            for (const std::string& server : dataSources)
                if (!aliasNames.count(Lower(server)))
                    hosts.push_back(HostOf(server));
        }
        // Browser instances come first in the list, then aliases, then DSN servers; AddOnce keeps
        // the first spelling of each name.
        for (const TBrowserInstance& instance :
             QueryBrowsers(hosts, options.BrowserPort, options.Broadcast, options.LoopbackOnly,
                           options.Timeout))
            AddOnce(names, seen, InstanceDisplayName(instance));
        for (const TFreeTdsServer& alias : aliases)
            AddOnce(names, seen, alias.Name);
        for (const std::string& server : dataSources)
            AddOnce(names, seen, server);
    } catch (...) {
        // What was found so far.
    }
    return names;
}

}  // namespace quenvar

/*
 * Builds bench server registrations and writes them into the server list file. The index overload
 * spreads servers round-robin over the simulator ports, adding a leading zero for each full pass.
 * WriteBenchServerList registers each server in a TServerList, adds a tree node for it under a
 * single group and saves the tree.
 */
#include "support/BenchServers.h"

#include "engine/monitor/ServerInfo.h"
#include "engine/monitor/ServerList.h"
#include "engine/serverlist/ServerListFile.h"
#include "engine/servertree/TreeImages.h"
#include "engine/servertree/TreeNodes.h"

namespace quenvar {

TConnectionProperties BenchRegistration(uint16_t port, int zeros) {
    TConnectionProperties server;
    server.ServerName =
        "127.0.0.1," + std::string(static_cast<size_t>(zeros), '0') + std::to_string(port);
    server.AuthenticationMode = 1;
    server.LoginName = "sa";
    server.Password = "demo";
    server.RememberPassword = true;
    server.ConectionTimeOut = 30;
    return server;
}

TConnectionProperties BenchRegistration(int index, const std::vector<uint16_t>& ports) {
    const int simulators = static_cast<int>(ports.size());
    // With two ports, index 5 picks ports[1] with one zero; indexes 0 to 1 get none and 2 to 3 get
    // one.
    return BenchRegistration(ports[static_cast<size_t>(index % simulators)], index / simulators);
}

void WriteBenchServerList(int count, const std::vector<uint16_t>& ports,
                          const std::vector<std::pair<std::string, TConnectionProperties>>& extra) {
    TTreeNodes nodes;
    TServerList servers;
    TTreeNode* group = nodes.AddChild(nullptr, "Bench", TreeImage::Group);
    auto add = [&](const std::string& id, const TConnectionProperties& settings) {
        TServerInfo* server = servers.Add(id);
        server->Settings = settings;
        // The node carries a pointer to the server entry, linking the tree to the list it saves.
        nodes.AddChild(group, settings.ServerName, TreeImage::None, server);
    };
    for (int i = 0; i < count; ++i)
        add("{bench-" + std::to_string(i) + "}", BenchRegistration(i, ports));
    for (const auto& [id, settings] : extra)
        add(id, settings);
    TServerListFile(ServerListFilePath()).SaveServerListFile(nodes);
}

}  // namespace quenvar

/*
 * Loads the stored server list into the server collection and the tree, then calls Connect(false)
 * on each server that the load returns for connecting.
 */
#include "engine/serverlist/ServerListStartup.h"

#include "engine/monitor/ServerInfo.h"
#include "engine/monitor/ServerList.h"

namespace quenvar {

TServerListLoad LoadAndConnectServers(TServerListFile& file, TServerList& servers,
                                      TTreeNodes& nodes) {
    TServerListLoad load = file.LoadServerListFile(servers.Factory(), nodes);
    for (TServerInfo* server : load.ServersToConnect())
        server->Connect(false);
    return load;
}

}  // namespace quenvar

#pragma once

#include "engine/serverlist/ServerListFile.h"

namespace quenvar {

class TServerList;
class TTreeNodes;

// Loads the server list file into servers (which must be empty) and nodes, then starts a connect
// attempt for every server that can log in without asking for a password. Throws
// TServerListError as LoadServerListFile does.
TServerListLoad LoadAndConnectServers(TServerListFile& file, TServerList& servers,
                                      TTreeNodes& nodes);

}  // namespace quenvar

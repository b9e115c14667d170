#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "engine/monitor/ServerList.h"
#include "engine/servertree/GroupItem.h"
#include "engine/servertree/TreeNodes.h"

namespace quenvar {

struct TLoadedServer {
    TServerInfo* Server = nullptr;
    TTreeNode* Node = nullptr;
    // The server can log in without asking for a password: the caller starts its connect attempt.
    // Otherwise it was left in the state PasswordNeeded.
    bool MustConnect = false;
};

// What reading a server list produced besides the tree.
struct TServerListLoad {
    std::vector<TLoadedServer> Servers;  // in file order
    // Problems the user should be told about; the rest of the list was loaded regardless.
    std::vector<std::string> Problems;

    std::vector<TServerInfo*> ServersToConnect() const;
};

// Clears the tree and rebuilds it from server list XML (UTF-16 either way round, or UTF-8; the
// byte-order mark decides). Every server element gets its server object from addServer, with
// the stored settings, and state Unverified, or PasswordNeeded for an SQL Server login without a
// remembered password. A server element without an ID, or with an ID already seen, gets a fresh
// one. Without a factory, server elements are passed over (a copy of the groups alone).
// Throws TServerListError when the XML cannot be parsed; the tree is then empty.
TServerListLoad ReadServerList(const TServerFactory& addServer, TTreeNodes& nodes,
                               std::istream& stream);

// Clears items and fills them from server list XML: one entry per element, captioned with its
// name and indented 2 * level - 1. Throws TServerListError when the XML cannot be parsed.
void ReadGroupItems(TGroupItems& items, std::istream& stream);

}  // namespace quenvar

#pragma once

#include <string>

#include "engine/serverlist/ServerListReader.h"
#include "engine/servertree/TreeNodes.h"

namespace quenvar {

// "<user config folder>/Server.xml".
std::string ServerListFilePath();

// The server list file at a fixed path. Meant to be saved after every change of the tree as well
// as at shutdown, so that a crash loses nothing. It remembers a load that failed: the file it
// could not read is then copied aside ("Server.xml.broken-<date>-<time>") before the next save
// replaces it, so a damaged list can still be repaired by hand.
class TServerListFile {
public:
    explicit TServerListFile(std::string path = ServerListFilePath());

    const std::string& Path() const { return path_; }

    // Rebuilds the tree from the file; without a file, the tree is the single group
    // "Microsoft SQL Server". Throws TServerListError when the file exists but cannot be read or
    // parsed (the tree is then empty).
    TServerListLoad LoadServerListFile(const TServerFactory& addServer, TTreeNodes& nodes);

    // Writes the whole tree (groups and servers) atomically with mode 0600, creating the folder
    // when needed. Throws TServerListError; the previous file then stays as it was.
    void SaveServerListFile(const TTreeNodes& nodes);

    // The last load failed and its file has not been copied aside yet.
    bool KeepsBrokenFile() const { return loadFailed_; }

private:
    void CopyBrokenFileAside();

    std::string path_;
    bool loadFailed_ = false;
};

}  // namespace quenvar

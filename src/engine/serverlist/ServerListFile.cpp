/*
 * Loads and saves the server list at one path and remembers a failed load. The file it could not
 * read is then copied aside before the next save overwrites it.
 */
#include "engine/serverlist/ServerListFile.h"

#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/serverlist/ServerListError.h"
#include "engine/serverlist/ServerListWriter.h"
#include "engine/servertree/TreeImages.h"
#include "platform/FileUtil.h"
#include "platform/SpecialFolders.h"

namespace quenvar {

namespace {

constexpr const char* kDefaultGroup = "Microsoft SQL Server";

}  // namespace

std::string ServerListFilePath() {
    return AddBackslash(UserConfigFolder()) + "Server.xml";
}

TServerListFile::TServerListFile(std::string path) : path_(std::move(path)) {}

TServerListLoad TServerListFile::LoadServerListFile(const TServerFactory& addServer,
                                                    TTreeNodes& nodes) {
    nodes.Clear();
    std::error_code error;
    // Only a file known to be absent gives the default group. When exists() itself fails, the read
    // below is attempted and its error is reported.
    if (!std::filesystem::exists(path_, error) && !error) {
        loadFailed_ = false;
        nodes.AddChild(nullptr, kDefaultGroup, TreeImage::Group);
        return {};
    }
    // Whatever stops the load (the server factory included) leaves the file to be kept aside.
    loadFailed_ = true;
    try {
        std::istringstream stream(ReadWholeFile(path_));
        TServerListLoad load = ReadServerList(addServer, nodes, stream);
        loadFailed_ = false;
        return load;
    } catch (const FileError& failure) {
        throw TServerListError(failure.what());
    } catch (const TServerListError& failure) {
        // The reader's messages name no file, so the path is prefixed here; FileError messages
        // pass on unchanged.
        throw TServerListError("\"" + path_ + "\": " + failure.what());
    }
}

void TServerListFile::SaveServerListFile(const TTreeNodes& nodes) {
    std::ostringstream stream;
    // The whole tree is serialized before anything touches the disk.
    WriteServerList(nodes, stream, false);
    try {
        // A failed copy throws before the write and leaves the flag set, so the next save tries
        // the copy again.
        if (loadFailed_)
            CopyBrokenFileAside();
        WriteFileAtomically(path_, stream.str(), 0600);
    } catch (const FileError& failure) {
        throw TServerListError(failure.what());
    }
}

void TServerListFile::CopyBrokenFileAside() {
    if (FileExists(path_))
        CopyFileBlocks(path_, BrokenFileAsideName(path_));
    // The flag is cleared even when the file no longer exists, since there is then nothing to
    // keep.
    loadFailed_ = false;
}

}  // namespace quenvar

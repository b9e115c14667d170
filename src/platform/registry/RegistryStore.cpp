/*
 * Keeps the registry file at path_: Read parses it without a lock, while Update changes it under
 * an exclusive lock on "<path>.lock", reading afresh, letting the caller's function edit the keys
 * and saving atomically only when that function returns true. A file that cannot be parsed makes
 * Read throw, whereas Update moves it aside and starts from no keys.
 */
#include "platform/registry/RegistryStore.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "platform/FileUtil.h"
#include "platform/SpecialFolders.h"
#include "platform/instance/ExclusiveFileLock.h"
#include "platform/registry/RegistryError.h"
#include "platform/registry/RegistryText.h"

namespace quenvar {

namespace {

// The file's text, or "" when it does not exist.
std::string ReadText(const std::string& path) {
    try {
        return ReadWholeFile(path);
    } catch (const FileError& error) {
        struct stat info {};
        // Only a file that is truly absent counts as empty; any other read failure is an error, so
        // an unreadable file is never replaced by a new one.
        if (::stat(path.c_str(), &info) != 0 && errno == ENOENT)
            return {};
        throw RegistryError(error.what());
    }
}

// Renames a file that cannot be parsed to "<path>.broken-<date>-<time>[-n]"; returns the new name.
std::string SetAside(const std::string& path) {
    const std::string target = BrokenFileAsideName(path);
    if (std::rename(path.c_str(), target.c_str()) != 0)
        throw RegistryError("Cannot move the unreadable registry file \"" + path + "\" aside");
    return target;
}

}  // namespace

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {}

std::string RegistryStore::DefaultPath() {
    if (SpecialFolderPath(CSIDL_APPDATA).empty())
        throw RegistryError(
            "No folder for the registry file: neither XDG_CONFIG_HOME nor HOME is set");
    return UserConfigFolder() + "/registry.reg";
}

RegistryKeys RegistryStore::Read() const {
    return ParseRegistryText(ReadText(path_), path_);
}

void RegistryStore::Update(const std::function<bool(RegistryKeys&)>& change) const {
    std::string folder = ExtractFileDir(path_);
    if (!folder.empty() && !ForceDirectories(folder))
        throw RegistryError("Cannot create the folder of the registry file \"" + path_ + "\"");
    // The lock is taken before reading so that no other writer can save between this read and the
    // write below; it is released when lock goes out of scope after the write.
    ExclusiveFileLock lock(path_ + ".lock", ExclusiveFileLock::Mode::Wait);
    if (!lock.Acquired())
        throw RegistryError(lock.Failure());
    RegistryKeys keys = ReadForUpdate();
    if (!change(keys))
        return;
    try {
        WriteFileAtomically(path_, FormatRegistryText(keys), 0600);
    } catch (const FileError& error) {
        throw RegistryError(error.what());
    }
}

RegistryKeys RegistryStore::ReadForUpdate() const {
    std::string text = ReadText(path_);
    try {
        return ParseRegistryText(text, path_);
    } catch (const RegistryError& error) {
        // The damaged file is renamed first, so the save that follows does not overwrite it.
        std::string kept = SetAside(path_);
        std::cerr << error.what() << "\nThe file was kept as \"" << kept
                  << "\" and a new registry file started.\n";
        return {};
    }
}

}  // namespace quenvar

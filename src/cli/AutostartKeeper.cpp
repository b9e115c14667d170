/*
 * Takes a snapshot of a file (its bytes and permission bits, or its absence) at construction, and
 * later writes it back or removes it when it differs.
 */
#include "AutostartKeeper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>

#include "platform/FileUtil.h"
#include "platform/registry/AutostartEntry.h"

namespace quenvar {

namespace {

std::optional<std::string> ReadIfPresent(const std::string& path) {
    if (!FileExists(path))
        return std::nullopt;
    return ReadWholeFile(path);
}

}  // namespace

AutostartKeeper::AutostartKeeper() {
    try {
        path_ = AutostartEntry::DefaultPath();
        content_ = ReadIfPresent(path_);
        struct stat info {};
        if (content_ && ::stat(path_.c_str(), &info) == 0)
            mode_ = info.st_mode & 07777;
        known_ = true;
    } catch (const std::exception&) {
        known_ = false;
    }
}

std::string AutostartKeeper::Restore() const {
    if (!known_)
        return {};
    try {
        // An entry absent both then and now compares equal as two empty optionals, so nothing is
        // touched.
        if (ReadIfPresent(path_) == content_)
            return {};
        if (content_)
            WriteFileAtomically(path_, *content_, mode_);
        else if (::unlink(path_.c_str()) != 0)
            return "cannot remove the autostart entry " + path_;
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace quenvar

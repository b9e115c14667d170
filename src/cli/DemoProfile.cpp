/*
 * Creates an isolated profile tree of private folders and points the XDG variables at it for the
 * rest of the process.
 */
#include "DemoProfile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenvar {

namespace {

std::string Environment(const char* name) {
    const char* value = ::getenv(name);
    return value ? value : "";
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string DemoProfile::DefaultRoot() {
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    // A relative or missing runtime folder is ignored. The uid in the fallback name keeps users
    // apart in the shared /tmp.
    if (!runtime.empty() && runtime.front() == '/' && IsFolder(runtime))
        return runtime + "/quenvar-demo";
    return "/tmp/quenvar-demo-" + std::to_string(::getuid());
}

DemoProfile::DemoProfile(std::string root) : root_(std::move(root)) {
    // The root is made first because config and data are created inside it. The setenv calls
    // overwrite any existing values.
    MakePrivateFolder(root_);
    MakePrivateFolder(ConfigHome());
    MakePrivateFolder(DataHome());
    ::setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    ::setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
}

void DemoProfile::MakePrivateFolder(const std::string& path) {
    // An existing entry is accepted here and checked below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw DemoProfileError("Cannot create the demo folder " + path + ": " + ::strerror(errno));
    // Checked and changed through one descriptor, so the folder cannot be swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw DemoProfileError("The demo folder " + path + " cannot be used (" + ::strerror(errno) +
                               "); remove it if it is not a folder.");
    struct stat info {};
    const bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
    // Any group or other bits trigger fchmod. For example, mode 0755 gives 0755 & 077 = 055, so
    // the folder is set to 0700.
    const bool isPrivate = ours && ((info.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    // The descriptor is already closed before either throw.
    if (!ours)
        throw DemoProfileError("The demo folder " + path +
                               " belongs to another user; remove it or set XDG_RUNTIME_DIR to a "
                               "folder of your own.");
    if (!isPrivate)
        throw DemoProfileError("Cannot make the demo folder " + path + " private.");
}

}  // namespace quenvar

/*
 * Builds the per-user lock path and takes it with TryOnly, so a second start finds the lock busy
 * instead of waiting.
 */
#include "platform/instance/SingleInstanceLock.h"

#include <unistd.h>

#include <cstdlib>

namespace quenvar {

SingleInstanceLock::SingleInstanceLock()
    : lock_(LockFilePath(), ExclusiveFileLock::Mode::TryOnly) {}

std::string SingleInstanceLock::LockFilePath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or empty XDG_RUNTIME_DIR is ignored.
    if (runtime && runtime[0] == '/') {
        std::string folder(runtime);
        if (folder.back() != '/')
            folder += '/';
        return folder + "Ostrel Quenvar.lock";
    }
    return "/tmp/Ostrel Quenvar-" + std::to_string(::getuid()) + ".lock";
}

}  // namespace quenvar

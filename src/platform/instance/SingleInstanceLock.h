#pragma once

#include <string>

#include "platform/instance/ExclusiveFileLock.h"

namespace quenvar {

// Lets one copy of the program run per user: an exclusive lock on "Ostrel Quenvar.lock" in
// $XDG_RUNTIME_DIR (or "/tmp/Ostrel Quenvar-<uid>.lock" without it), held while the object
// lives. The lock goes away with the process, however it ends.
class SingleInstanceLock {
public:
    SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when another process holds the lock (or the lock file cannot be used).
    bool Acquired() const { return lock_.Acquired(); }

    // True only when another process holds the lock: the one case in which a new start should end
    // at once. A lock file that cannot be used at all leaves Acquired() and this both false.
    bool HeldElsewhere() const { return lock_.Busy(); }

    // Why the lock file could not be used, when it could not.
    const std::string& Failure() const { return lock_.Failure(); }

    static std::string LockFilePath();

private:
    ExclusiveFileLock lock_;
};

}  // namespace quenvar

#pragma once

#include <string>

namespace quenvar {

// An exclusive flock on a lock file, held until destruction. The file is created with mode 0600
// when missing; a symbolic link or a file of another user is never locked.
class ExclusiveFileLock {
public:
    enum class Mode { Wait, TryOnly };

    ExclusiveFileLock(const std::string& path, Mode mode);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    bool Acquired() const { return fd_ >= 0; }

    // True when TryOnly found the lock held by another holder.
    bool Busy() const { return busy_; }

    // Why the lock was not taken ("" when it was, or when another holder has it).
    const std::string& Failure() const { return failure_; }

private:
    int fd_ = -1;
    bool busy_ = false;
    std::string failure_;
};

}  // namespace quenvar

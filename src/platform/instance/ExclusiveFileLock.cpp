/*
 * Takes the exclusive flock in the constructor and keeps the open descriptor until the destructor
 * closes it, which releases the lock; on any failure fd_ stays -1 and busy_ or failure_ tells why.
 */
#include "platform/instance/ExclusiveFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quenvar {

ExclusiveFileLock::ExclusiveFileLock(const std::string& path, Mode mode) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        failure_ = "Cannot open the lock file \"" + path + "\": " + std::strerror(errno);
        return;
    }
    struct stat info {};
    // The checks use the open descriptor, not the path, so the file tested is the very file that
    // gets locked.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        failure_ = "The lock file \"" + path + "\" is not a file of this user";
        ::close(fd);
        return;
    }
    int operation = mode == Mode::TryOnly ? LOCK_EX | LOCK_NB : LOCK_EX;
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Only a non-blocking attempt can end in EWOULDBLOCK.
        busy_ = errno == EWOULDBLOCK;
        if (!busy_)
            failure_ = "Cannot lock \"" + path + "\": " + std::strerror(errno);
        ::close(fd);
        return;
    }
    fd_ = fd;
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace quenvar

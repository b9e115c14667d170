#include "engine/notify/ErrorLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/DateTime.h"
#include "platform/FileUtil.h"

namespace quenvar {

namespace {

// Our own writers hold the lock only for one write, so a short wait lets them take turns; a
// program that keeps the file locked for longer makes us drop the entry.
constexpr int kLockAttempts = 10;
constexpr auto kLockRetryDelay = std::chrono::milliseconds(20);

class LogFile {
public:
    explicit LogFile(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)) {}
    ~LogFile() {
        if (fd_ >= 0)
            ::close(fd_);  // also releases the lock
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    bool LockExclusively() {
        for (int attempt = 1;; ++attempt) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || attempt == kLockAttempts)
                return false;
            std::this_thread::sleep_for(kLockRetryDelay);
        }
    }

    void Append(const std::string& text) {
        const char* data = text.data();
        size_t left = text.size();
        while (left > 0) {
            ssize_t written = ::write(fd_, data, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            data += written;
            left -= static_cast<size_t>(written);
        }
    }

private:
    int fd_;
};

}  // namespace

void WriteErrorLog(const std::string& fileName, const std::string& source,
                   const std::string& message) noexcept {
    try {
        if (fileName.empty())
            return;
        std::string folder = ExtractFileDir(fileName);
        if (!folder.empty() && !ForceDirectories(folder))
            return;
        LogFile log(fileName);
        if (!log.IsOpen() || !log.LockExclusively())
            return;
        log.Append(FormatDateTime(NowLocal()) + "\t" + source + "\t" + message + "\r\n\r\n");
    } catch (...) {
        // Logging must never disturb the caller.
    }
}

}  // namespace quenvar

/*
 * POSIX file helpers that report failures as FileError, built from the operation, the path and
 * strerror of errno. FileDescriptor closes its descriptor on every way out of a scope, including a
 * throw. release lets the caller close it itself and check the result. WriteAll retries partial
 * and interrupted writes and is shared by the atomic writer and the block copy.
 * WriteFileAtomically writes a temporary file in the target's folder, flushes it, renames it over
 * the target and then flushes the folder.
 */
#include "platform/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <utility>
#include <vector>

namespace quenvar {

namespace {

FileError SystemError(const std::string& what, const std::string& path, int error) {
    return FileError(what + " \"" + path + "\": " + std::strerror(error));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // The descriptor becomes -1, so the destructor no longer closes it. This lets
    // WriteFileAtomically check the result of close itself.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

void WriteAll(int fd, const char* data, size_t size, const std::string& path) {
    while (size > 0) {
        // write may accept fewer bytes than asked. The loop advances by the count written until
        // nothing is left.
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw SystemError("Cannot write", path, errno);
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
}

}  // namespace

bool FileExists(const std::string& path) {
    struct stat info {};
    // False both when stat fails (for example, a missing path) and for directories and other
    // non-regular files.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code error;
    // The error_code overload does not throw. Success is judged by is_directory afterwards, so a
    // folder that already exists gives true.
    std::filesystem::create_directories(path, error);
    return std::filesystem::is_directory(path, error);
}

std::string ExtractFileDir(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    // "/x" gives "/", "a/b/c" gives "a/b", and "c" gives "".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ReadWholeFile(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw SystemError("Cannot open", path, errno);
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw SystemError("Cannot read", path, errno);
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<size_t>(got));
    }
    return content;
}

void WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode) {
    std::string folder = ExtractFileDir(path);
    // ForceDirectories reports through std::error_code, so errno may hold no code here. EACCES is
    // then reported instead.
    if (!folder.empty() && !ForceDirectories(folder))
        throw SystemError("Cannot create the folder of", path, errno ? errno : EACCES);
    // mkstemp replaces the six X's with a unique suffix. The temporary file sits in the target's
    // folder, so rename stays on one file system.
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    FileDescriptor fd(::mkstemp(name.data()));
    if (fd.get() < 0)
        throw SystemError("Cannot create a temporary file for", path, errno);
    std::string tempPath(name.data());
    try {
        // mkstemp creates the file with mode 0600, so the requested mode is set explicitly.
        if (::fchmod(fd.get(), mode) != 0)
            throw SystemError("Cannot set the mode of", tempPath, errno);
        WriteAll(fd.get(), content.data(), content.size(), tempPath);
        // The data is flushed before the rename, so the target's name never points at unflushed
        // content after a crash.
        if (::fsync(fd.get()) != 0)
            throw SystemError("Cannot flush", tempPath, errno);
        if (::close(fd.release()) != 0)
            throw SystemError("Cannot close", tempPath, errno);
        if (::rename(tempPath.c_str(), path.c_str()) != 0)
            throw SystemError("Cannot replace", path, errno);
    } catch (...) {
        ::unlink(tempPath.c_str());
        throw;
    }
    // Flushing the folder makes the rename itself durable. Failures here are ignored because the
    // new content is already in place.
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

std::string BrokenFileAsideName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".broken-" + stamp;
    std::string name = base;
    struct stat info {};
    // lstat also counts a dangling symbolic link as taken. The second candidate gets "-2", the
    // third "-3", and so on.
    for (int n = 2; ::lstat(name.c_str(), &info) == 0; ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

void CopyFileBlocks(const std::string& source, const std::string& target) {
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        throw SystemError("Cannot open", source, errno);
    // A new target gets mode 0600. An existing one is truncated and keeps its mode.
    FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.get() < 0)
        throw SystemError("Cannot create", target, errno);
    // The 40960-byte block is on the heap rather than the stack.
    std::vector<char> block(40960);
    for (;;) {
        ssize_t got = ::read(in.get(), block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw SystemError("Cannot read", source, errno);
        }
        if (got == 0)
            break;
        WriteAll(out.get(), block.data(), static_cast<size_t>(got), target);
    }
    // The copy is flushed before returning. Both descriptors are closed by their destructors.
    if (::fsync(out.get()) != 0)
        throw SystemError("Cannot flush", target, errno);
}

}  // namespace quenvar

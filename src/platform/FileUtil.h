#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>

namespace quenvar {

// Raised by the file helpers; the message names the file and the system's reason.
class FileError : public std::exception {
public:
    explicit FileError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

bool FileExists(const std::string& path);

// Creates a folder with all missing parents; false when that fails.
bool ForceDirectories(const std::string& path);

// The folder part of a path ("" when it has none).
std::string ExtractFileDir(const std::string& path);

// Reads a whole file; throws FileError when it cannot.
std::string ReadWholeFile(const std::string& path);

// Writes content to path atomically: a temporary file in the same folder, fsync, rename over the
// target, fsync of the folder. The file gets the given mode. Throws FileError; on failure the
// previous file is left as it was.
void WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode = 0600);

// A free name beside path for keeping an unreadable file aside before it is replaced:
// "<path>.broken-<YYYYMMDD-HHMMSS>", with "-2", "-3" ... appended when that name is taken.
std::string BrokenFileAsideName(const std::string& path);

// Copies a file in blocks of 40960 bytes, overwriting the target. Throws FileError.
void CopyFileBlocks(const std::string& source, const std::string& target);

}  // namespace quenvar

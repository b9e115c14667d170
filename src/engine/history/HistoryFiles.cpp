/*
 * Provides the file steps behind copying, replacing and deleting history databases. A private
 * temporary file is created beside the target and filled with a consistent copy; a rename then
 * moves it over the target, or the database is deleted with its companions. Copies are fsynced,
 * and the folder is fsynced after renames and deletions. Failed opens, file flushes, renames and
 * unlinks raise HistoryError through SystemFailure; a folder flush that fails is ignored.
 */
#include "engine/history/HistoryFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/history/HistoryError.h"
#include "engine/history/HistoryFailure.h"
#include "engine/history/SqliteDatabase.h"
#include "engine/history/SqliteStatement.h"
#include "platform/FileUtil.h"

namespace quenvar {

namespace {

void SyncFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw SystemFailure("Cannot open", path, errno);
    int rc = ::fsync(fd);
    // errno is saved before close, which may overwrite it.
    int error = errno;
    ::close(fd);
    if (rc != 0)
        throw SystemFailure("Cannot flush", path, error);
}

}  // namespace

std::string CreateTemporarySibling(const std::string& path) {
    std::string pattern = path + ".new-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp replaces the six X's in place, so the buffer must be writable and null-terminated.
    // The file is created and opened with mode 0600; only its name is kept.
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw SystemFailure("Cannot create a file beside", path, errno);
    ::close(fd);
    return name.data();
}

void CopyDatabaseInto(SqliteDatabase& source, const std::string& target) {
    SqliteStatement vacuum(source, "vacuum into ?");
    vacuum.Bind(1, target);
    vacuum.Execute();
    SyncFile(target);
}

void ReplaceFile(const std::string& source, const std::string& target) {
    if (::rename(source.c_str(), target.c_str()) != 0)
        throw SystemFailure("Cannot replace", target, errno);
    SyncFolderOf(target);
}

void RemoveDatabaseFiles(const std::string& path) {
    for (const char* suffix : {"-wal", "-shm", "-journal", ""}) {
        std::string name = path + suffix;
        // A companion that does not exist (ENOENT) is skipped; any other unlink failure stops the
        // deletion at that file.
        if (::unlink(name.c_str()) != 0 && errno != ENOENT)
            throw SystemFailure("Cannot delete", name, errno);
    }
    SyncFolderOf(path);
}

void SyncFolderOf(const std::string& path) {
    std::string folder = ExtractFileDir(path);
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened, or an fsync that fails, is passed over without an error.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace quenvar

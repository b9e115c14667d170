/*
 * Turns failed SQLite and system calls on history files into HistoryError values that carry a
 * THistoryFailure reason and name the file. SqliteFailure sorts by the primary result code. Open
 * and I/O failures go on to FileLayerFailure, which uses the errno SQLite kept or, failing that,
 * one inferred from the file's situation by ProbableErrno. SystemFailure sorts a plain errno the
 * same way.
 */
#include "engine/history/HistoryFailure.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FileUtil.h"

namespace quenvar {

namespace {

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// EROFS counts as a permission failure, because a read-only mount stops writing just as file modes
// do.
bool IsPermissionErrno(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// EFBIG counts as full, because the file size limit stops growth just like a full disk.
bool IsFullErrno(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

HistoryError Locked(const std::string& fileName, const std::string& detail) {
    return HistoryError("The history database " + Quoted(fileName) +
                            " is locked by another program (" + detail + ")",
                        THistoryFailure::Locked);
}

HistoryError NoPermission(const std::string& fileName, const std::string& detail) {
    return HistoryError("No permission to write the history database " + Quoted(fileName) +
                            " or its folder (" + detail + ")",
                        THistoryFailure::NoPermission);
}

HistoryError DiskFull(const std::string& fileName, const std::string& detail) {
    return HistoryError("The disk is full: the history database " + Quoted(fileName) +
                            " cannot grow (" + detail + ")",
                        THistoryFailure::DiskFull);
}

// SQLite does not always keep the system's error number; then the file's situation tells:
// a folder or file that may not be written, a disk without free space, the file size limit.
int ProbableErrno(const std::string& fileName) {
    std::string folder = ExtractFileDir(fileName);
    // The folder is checked first, and an empty folder means the path had no directory part, so
    // the current directory is used. Only permission errnos count here; for example, ENOENT falls
    // through to the next check.
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0 && IsPermissionErrno(errno))
        return errno;
    if (::access(fileName.c_str(), W_OK) != 0 && IsPermissionErrno(errno))
        return errno;
    struct statvfs disk {};
    // f_bavail counts the blocks free to unprivileged users, so a disk with only reserved blocks
    // left counts as full.
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &disk) == 0 && disk.f_bavail == 0)
        return ENOSPC;
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        off_t largest = 0;
        for (const char* suffix : {"", "-wal", "-journal"}) {
            struct stat info {};
            if (::stat((fileName + suffix).c_str(), &info) == 0)
                largest = std::max(largest, info.st_size);
        }
        // Uses the largest of the database, its WAL and its journal, plus a 64 KiB margin. With a
        // limit of 1048576 bytes, a 1000000-byte WAL gives 1065536, which is at or above the
        // limit, so the result is EFBIG.
        if (static_cast<rlim_t>(largest) + 65536 >= limit.rlim_cur)
            return EFBIG;
    }
    // Zero: nothing in the file's situation explains the failure.
    return 0;
}

// A failure the system reported through SQLite's file layer, told by its errno.
HistoryError FileLayerFailure(const std::string& what, const std::string& fileName, int error,
                              const std::string& detail) {
    // An errno that already classifies the failure is kept; any other, including 0, is replaced by
    // the probable one when ProbableErrno finds one.
    if (!IsPermissionErrno(error) && !IsFullErrno(error)) {
        if (int probable = ProbableErrno(fileName))
            error = probable;
    }
    if (IsPermissionErrno(error))
        return NoPermission(fileName, std::strerror(error) + (", " + detail));
    if (IsFullErrno(error))
        return DiskFull(fileName, std::strerror(error) + (", " + detail));
    // With no errno at all, the message carries SQLite's detail alone.
    std::string reason = error ? std::strerror(error) + (" (" + detail + ")") : detail;
    return HistoryError(what + " " + Quoted(fileName) + ": " + reason, THistoryFailure::IoError);
}

}  // namespace

HistoryError SqliteFailure(const std::string& what, const std::string& fileName, sqlite3* handle,
                           int rc) {
    // With a handle, the message is SQLite's text for that connection, otherwise the generic text
    // for rc. The system errno is only available through a handle.
    const std::string detail = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    const int error = handle ? sqlite3_system_errno(handle) : 0;
    // Masking strips the extended code down to the primary one: SQLITE_IOERR_WRITE (778) becomes
    // SQLITE_IOERR (10).
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Locked(fileName, detail);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return NoPermission(fileName, detail);
    case SQLITE_FULL:
        return DiskFull(fileName, detail);
    case SQLITE_NOTADB:
        return HistoryError("The file " + Quoted(fileName) + " is not a history database (" +
                                detail + ")",
                            THistoryFailure::NotHistory);
    case SQLITE_CORRUPT:
        return HistoryError("The history database " + Quoted(fileName) + " is damaged (" +
                                detail + ")",
                            THistoryFailure::Damaged);
    case SQLITE_CANTOPEN:
        return FileLayerFailure("Cannot open the history database", fileName, error, detail);
    case SQLITE_IOERR:
        return FileLayerFailure("I/O error on the history database", fileName, error, detail);
    default:
        // Any other code, such as SQLITE_ERROR or SQLITE_CONSTRAINT, keeps the reason Other, with
        // the caller's what leading the message.
        return HistoryError(what + " " + Quoted(fileName) + ": " + detail);
    }
}

HistoryError SystemFailure(const std::string& what, const std::string& path, int error) {
    if (IsPermissionErrno(error))
        return NoPermission(path, what + ": " + std::strerror(error));
    if (IsFullErrno(error))
        return DiskFull(path, what + ": " + std::strerror(error));
    // Only EIO is marked IoError; every other errno not matched above gives Other.
    return HistoryError(what + " " + Quoted(path) + ": " + std::strerror(error),
                        error == EIO ? THistoryFailure::IoError : THistoryFailure::Other);
}

}  // namespace quenvar

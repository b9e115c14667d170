#include "engine/history/DataStorage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/history/HistoryError.h"
#include "engine/history/HistoryFailure.h"
#include "engine/history/HistoryFiles.h"
#include "engine/history/SqliteDatabase.h"
#include "engine/history/SqliteStatement.h"
#include "platform/FileUtil.h"

namespace quenvar {

namespace {

HistoryError CreationError(const std::string& fileName, int error) {
    return SystemFailure("Cannot create the history database", fileName, error);
}

// Moves source to target unless target exists by now; false when target was already there.
bool RenameUnlessPresent(const std::string& source, const std::string& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        throw CreationError(target, errno);
    // A file system without RENAME_NOREPLACE.
    if (FileExists(target))
        return false;
    if (::rename(source.c_str(), target.c_str()) != 0)
        throw CreationError(target, errno);
    return true;
}

}  // namespace

TDataStorage::TDataStorage() = default;

TDataStorage::~TDataStorage() = default;

void TDataStorage::CreateSchema() {}

void TDataStorage::Open(const std::string& fileName) {
    auto lock = Lock();
    CloseConnection();
    fileName_ = fileName;
    if (!FileExists(fileName))
        CreateFile(fileName);
    Connect(fileName, SQLITE_OPEN_READWRITE);
    try {
        CheckSchema();
        UseWriteAheadLog();
    } catch (...) {
        CloseConnection();
        throw;
    }
}

void TDataStorage::Close() {
    auto lock = Lock();
    CloseConnection();
}

bool TDataStorage::IsOpen() const {
    auto lock = Lock();
    return database_ != nullptr;
}

std::string TDataStorage::FileName() const {
    auto lock = Lock();
    return fileName_;
}

void TDataStorage::SetBusyTimeout(int milliseconds) {
    auto lock = Lock();
    busyTimeoutMs_ = milliseconds;
    if (database_)
        database_->SetBusyTimeout(milliseconds);
}

int TDataStorage::BusyTimeout() const {
    auto lock = Lock();
    return busyTimeoutMs_;
}

SqliteDatabase& TDataStorage::Database() {
    if (!database_)
        throw HistoryError("The history database \"" + fileName_ + "\" is not open");
    return *database_;
}

std::unique_lock<std::recursive_mutex> TDataStorage::Lock() const {
    return std::unique_lock<std::recursive_mutex>(mutex_);
}

// The schema is built in a temporary file that only becomes the database once complete, so a
// crash, a full disk or a failing statement never leaves an empty or half-made database behind.
void TDataStorage::CreateFile(const std::string& fileName) {
    ForceDirectories(ExtractFileDir(fileName));  // a failure shows in the next step
    std::string temporary = CreateTemporarySibling(fileName);
    try {
        Connect(temporary, SQLITE_OPEN_READWRITE);
        CreateSchema();
        CloseConnection();
        if (!RenameUnlessPresent(temporary, fileName))
            ::unlink(temporary.c_str());
        SyncFolderOf(fileName);
    } catch (...) {
        CloseConnection();
        ::unlink(temporary.c_str());
        ::unlink((temporary + "-journal").c_str());
        throw;
    }
}

void TDataStorage::Connect(const std::string& fileName, int flags) {
    database_ = std::make_unique<SqliteDatabase>(fileName, flags);
    database_->SetBusyTimeout(busyTimeoutMs_);
}

// WAL lets the view read while the monitor writes; synchronous NORMAL keeps every commit atomic
// and the file sound after a crash, at the price of the last commits after a power loss.
void TDataStorage::UseWriteAheadLog() {
    SqliteStatement mode(*database_, "pragma journal_mode = wal");
    mode.Step();  // a write-protected file stays in its mode and is only read
    mode.Reset();
    database_->Execute("pragma synchronous = normal");
}

void TDataStorage::CloseConnection() {
    if (!database_)
        return;
    BeforeClose();
    database_.reset();
}

}  // namespace quenvar

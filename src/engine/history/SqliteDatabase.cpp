/*
 * Owns one SQLite connection, opened in the constructor and closed in the destructor. Every
 * failing call becomes a HistoryError that carries the message, the file name and the extended
 * error code.
 */
#include "engine/history/SqliteDatabase.h"

#include <sqlite3.h>

#include "engine/history/HistoryError.h"
#include "engine/history/HistoryFailure.h"
#include "engine/history/SqliteStatement.h"

namespace quenvar {

SqliteDatabase::SqliteDatabase(const std::string& fileName, int flags) : fileName_(fileName) {
    // SQLITE_OPEN_FULLMUTEX is added to the caller's flags, so the connection serializes calls
    // made from several threads.
    int rc = sqlite3_open_v2(fileName.c_str(), &handle_, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // The error is built before the handle is closed, because closing would lose its error
        // code. SQLite can return a handle even when opening fails, so it is closed here.
        HistoryError failure = SqliteFailure("Cannot open the history database", fileName,
                                             handle_, handle_ ? sqlite3_extended_errcode(handle_) : rc);
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        throw failure;
    }
    sqlite3_extended_result_codes(handle_, 1);
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(handle_);
}

void SqliteDatabase::Execute(const std::string& sql) {
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail("Statement failed on");
}

void SqliteDatabase::SetBusyTimeout(int milliseconds) {
    if (sqlite3_busy_timeout(handle_, milliseconds) != SQLITE_OK)
        Fail("Cannot set the time-out of");
}

bool SqliteDatabase::TableExists(const std::string& name) {
    SqliteStatement query(*this, "select 1 from sqlite_master where type = 'table' and name = ?");
    query.Bind(1, name);
    // Step reports a row exactly when a table of that name exists.
    return query.Step();
}

// Counts only the rows changed by the most recent insert, update or delete on this connection.
long long SqliteDatabase::Changes() const {
    return sqlite3_changes64(handle_);
}

int64_t SqliteDatabase::LastInsertRowid() const {
    return sqlite3_last_insert_rowid(handle_);
}

HistoryError SqliteDatabase::Failure(const std::string& what) const {
    return SqliteFailure(what, fileName_, handle_, sqlite3_extended_errcode(handle_));
}

void SqliteDatabase::Fail(const std::string& what) const {
    throw Failure(what);
}

}  // namespace quenvar

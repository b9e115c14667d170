#pragma once

#include <cstdint>
#include <string>

#include "engine/history/HistoryError.h"

struct sqlite3;

namespace quenvar {

// An open SQLite connection; the constructor opens and the destructor closes. Errors raise
// HistoryError saying what happened, with SQLite's text and the file name.
class SqliteDatabase {
public:
    // flags: SQLITE_OPEN_* (SQLITE_OPEN_NOMUTEX is never added: the library's own mutex stays).
    SqliteDatabase(const std::string& fileName, int flags);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs statements without values (DDL, pragmas, transaction control).
    void Execute(const std::string& sql);
    void SetBusyTimeout(int milliseconds);
    // Whether a table of that name exists.
    bool TableExists(const std::string& name);
    long long Changes() const;
    // The rowid of the row the last successful insert on this connection made.
    int64_t LastInsertRowid() const;

    sqlite3* Handle() const { return handle_; }
    const std::string& FileName() const { return fileName_; }

    // The error of the connection's last failed call (SqliteFailure: what happened, the file,
    // SQLite's message); what leads the message when no plainer reason applies.
    HistoryError Failure(const std::string& what) const;
    [[noreturn]] void Fail(const std::string& what) const;

private:
    sqlite3* handle_ = nullptr;
    std::string fileName_;
};

}  // namespace quenvar

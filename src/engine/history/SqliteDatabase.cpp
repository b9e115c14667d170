#include "engine/history/SqliteDatabase.h"

#include <sqlite3.h>

#include "engine/history/HistoryError.h"
#include "engine/history/SqliteStatement.h"

namespace quenvar {

SqliteDatabase::SqliteDatabase(const std::string& fileName, int flags) : fileName_(fileName) {
    int rc = sqlite3_open_v2(fileName.c_str(), &handle_, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(rc);
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        throw HistoryError("Cannot open the history database \"" + fileName + "\": " + message);
    }
    sqlite3_extended_result_codes(handle_, 1);
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(handle_);
}

void SqliteDatabase::Execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(handle_);
        sqlite3_free(error);
        throw HistoryError("Statement failed on \"" + fileName_ + "\": " + message);
    }
}

void SqliteDatabase::SetBusyTimeout(int milliseconds) {
    if (sqlite3_busy_timeout(handle_, milliseconds) != SQLITE_OK)
        Fail("Cannot set the time-out of");
}

bool SqliteDatabase::TableExists(const std::string& name) {
    SqliteStatement query(*this, "select 1 from sqlite_master where type = 'table' and name = ?");
    query.Bind(1, name);
    return query.Step();
}

long long SqliteDatabase::Changes() const {
    return sqlite3_changes64(handle_);
}

int64_t SqliteDatabase::LastInsertRowid() const {
    return sqlite3_last_insert_rowid(handle_);
}

std::string SqliteDatabase::ErrorText(const std::string& what) const {
    return what + " \"" + fileName_ + "\": " + sqlite3_errmsg(handle_);
}

void SqliteDatabase::Fail(const std::string& what) const {
    throw HistoryError(ErrorText(what));
}

}  // namespace quenvar

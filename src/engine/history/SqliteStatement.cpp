/*
 * Wraps one prepared SQLite statement tied to a SqliteDatabase, which supplies the error text for
 * every failure. Callers bind parameters, then either call Step until it returns false or call
 * Execute, which steps to the end and resets. Column reads are meaningful only while Step has just
 * returned true. Moves hand over the statement handle and leave the source holding null, which
 * sqlite3_finalize accepts.
 */
#include "engine/history/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

#include "engine/history/HistoryError.h"
#include "engine/history/SqliteDatabase.h"

namespace quenvar {

SqliteStatement::SqliteStatement(SqliteDatabase& database, const std::string& sql)
    : database_(&database) {
    int rc = sqlite3_prepare_v2(database.Handle(), sql.c_str(), static_cast<int>(sql.size()),
                                &handle_, nullptr);
    // On error sqlite3_prepare_v2 leaves the handle null, and Check throws through Fail, so the
    // constructor never completes.
    Check(rc, "Cannot prepare a statement on");
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(handle_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : database_(other.database_), handle_(std::exchange(other.handle_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // Finalizes the statement this object held before taking over other's. The self-check
        // stops a self-move from finalizing the handle it is about to keep.
        sqlite3_finalize(handle_);
        database_ = other.database_;
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

void SqliteStatement::Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(handle_, index, value), "Cannot bind a value on");
}

void SqliteStatement::Bind(int index, double value) {
    Check(sqlite3_bind_double(handle_, index, value), "Cannot bind a value on");
}

void SqliteStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view only has to live until this call
    // returns.
    Check(sqlite3_bind_text64(handle_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8),
          "Cannot bind a value on");
}

void SqliteStatement::BindNull(int index) {
    Check(sqlite3_bind_null(handle_, index), "Cannot bind a value on");
}

bool SqliteStatement::Step() {
    int rc = sqlite3_step(handle_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error text is the connection's; reset so the statement can be used again.
    HistoryError failure = database_->Failure("Statement failed on");
    sqlite3_reset(handle_);
    throw failure;
}

void SqliteStatement::Execute() {
    // Step throws on any code other than ROW or DONE, so Reset here runs only after SQLITE_DONE;
    // on failure Step has already reset.
    while (Step()) {
    }
    Reset();
}

void SqliteStatement::Reset() {
    sqlite3_reset(handle_);
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(handle_, column) == SQLITE_NULL;
}

int64_t SqliteStatement::ColumnInt64(int column) const {
    return sqlite3_column_int64(handle_, column);
}

double SqliteStatement::ColumnDouble(int column) const {
    return sqlite3_column_double(handle_, column);
}

std::string_view SqliteStatement::ColumnView(int column) const {
    const unsigned char* text = sqlite3_column_text(handle_, column);
    // A NULL column gives a null pointer and an empty view, so NULL and empty text read the same
    // here; IsNull tells them apart.
    if (!text)
        return {};
    // The byte count is read after sqlite3_column_text, so it matches the text just converted.
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<size_t>(sqlite3_column_bytes(handle_, column)));
}

std::string SqliteStatement::ColumnText(int column) const {
    const unsigned char* text = sqlite3_column_text(handle_, column);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(handle_, column)));
}

int SqliteStatement::ColumnCount() const {
    return sqlite3_column_count(handle_);
}

void SqliteStatement::Check(int rc, const char* what) const {
    if (rc != SQLITE_OK)
        database_->Fail(what);
}

}  // namespace quenvar

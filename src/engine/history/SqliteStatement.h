#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace quenvar {

class SqliteDatabase;

// A prepared statement; movable, not copyable. Parameters bind by 1-based index, columns read
// by 0-based index. Errors raise HistoryError.
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& database, const std::string& sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void Bind(int index, int64_t value);
    void Bind(int index, int value) { Bind(index, static_cast<int64_t>(value)); }
    void Bind(int index, double value);
    void Bind(int index, std::string_view text);
    void Bind(int index, const char* text) { Bind(index, std::string_view(text)); }
    void BindNull(int index);

    // Advances to the next row; false when there is none (the statement is done).
    bool Step();
    // Runs a statement that returns no rows.
    void Execute();
    // Makes the statement ready to run again; bindings are kept until rebound.
    void Reset();

    bool IsNull(int column) const;
    int64_t ColumnInt64(int column) const;
    int ColumnInt(int column) const { return static_cast<int>(ColumnInt64(column)); }
    double ColumnDouble(int column) const;
    std::string ColumnText(int column) const;
    // The text without a copy; valid until the next Step, Reset or column read of this column.
    std::string_view ColumnView(int column) const;
    int ColumnCount() const;

private:
    void Check(int rc, const char* what) const;

    SqliteDatabase* database_;
    sqlite3_stmt* handle_ = nullptr;
};

}  // namespace quenvar

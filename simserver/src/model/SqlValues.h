#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qsim {

// Column types the simulator puts on the wire, named after their SQL Server types.
enum class ColumnType {
    Bit,
    TinyInt,
    SmallInt,
    Int,
    BigInt,
    Float,
    DateTime,
    Char,
    VarChar,
    NChar,
    NVarChar,
    NText,
    Binary,
    VarBinary,
    SqlVariant,
};

struct ColumnInfo {
    std::string name;
    ColumnType type = ColumnType::Int;
    // Declared length: characters for the character types (nchar(128) is 128), bytes for binary.
    // Ignored for the fixed-size types.
    uint32_t length = 0;
    bool nullable = true;
};

// SQL Server datetime: days since 1900-01-01 and ticks of 1/300 second since midnight.
struct SqlDateTime {
    int32_t days = 0;
    uint32_t ticks = 0;
    bool operator==(const SqlDateTime&) const = default;
    auto operator<=>(const SqlDateTime&) const = default;
};

// One value. Text is UTF-8. For a SqlVariant column the alternative gives the base type on the
// wire: int64_t as int, double as float, SqlDateTime as datetime, std::string as nvarchar.
using Value = std::variant<std::monostate, int64_t, double, SqlDateTime, std::string,
                           std::vector<uint8_t>>;

struct ResultSet {
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<Value>> rows;
};

// An ERROR (severity > 10) or INFO (severity <= 10) message as SQL Server sends it.
struct SqlMessage {
    int32_t number = 0;
    uint8_t state = 1;
    uint8_t severity = 16;
    std::string text;
    std::string procedure;
    int32_t line = 1;
};

// The outcome of one statement of a batch: a result set, or a row count, or nothing (SET ...),
// plus any messages; a statement with an error carries it in messages (severity > 10) and
// failed is set.
struct StatementResult {
    std::optional<ResultSet> resultSet;
    std::optional<int64_t> rowCount;
    std::vector<SqlMessage> messages;
    bool failed = false;
};

// The reply to one SQL batch or RPC request.
struct BatchReply {
    std::vector<StatementResult> statements;
};

}  // namespace qsim

/*
 * Runs a batch on one statement handle and reads its results. ExecDirect sends the text as UTF-16,
 * SkipToResultWithColumns steps past row-count results, DescribeColumns gives names and SQL types,
 * and each Fetch is followed by ReadColumn calls on that row; DrainResults consumes what is left.
 * Each value is read with SQLGetData in a C type chosen from its SQL type: integers as 64-bit,
 * floats as double, dates as a timestamp, everything else as UTF-16 text read in chunks. Every
 * failing call throws OdbcError through the handle's Check.
 */
#include "engine/sqlserver/OdbcStatement.h"

#include <algorithm>
#include <cstdint>

#include "engine/sqlserver/OdbcText.h"
#include "platform/DateTime.h"

namespace quenvar {

namespace {

// SQL_BIT is read as an integer too, so a bit column yields 0 or 1.
bool IsIntegerType(SQLSMALLINT type) {
    switch (type) {
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return true;
        default:
            return false;
    }
}

bool IsFloatType(SQLSMALLINT type) {
    return type == SQL_REAL || type == SQL_FLOAT || type == SQL_DOUBLE;
}

// SQL_TYPE_TIME is not among these, so a time column is read as text.
bool IsDateTimeType(SQLSMALLINT type) {
    return type == SQL_TYPE_TIMESTAMP || type == SQL_TIMESTAMP || type == SQL_TYPE_DATE ||
           type == SQL_DATE;
}

// Nanoseconds to whole milliseconds, rounded; datetime's 1/300 s ticks come back as .997 and not
// as .996666.
int MillisecondsOf(SQLUINTEGER fractionNanoseconds) {
    // Adding half a million rounds to the nearest millisecond: 996666667 ns gives 997166667 /
    // 1000000 = 997. A value of 999600000 ns would round to 1000, and the clamp holds it at 999 so
    // the second is never carried over.
    int ms = static_cast<int>((fractionNanoseconds + 500000u) / 1000000u);
    return ms > 999 ? 999 : ms;
}

}  // namespace

OdbcStatement::OdbcStatement(SQLHDBC connection, int queryTimeoutSeconds)
    : handle_(SQL_HANDLE_STMT, connection) {
    // The time-out is passed by value in the pointer argument, as ODBC does for integer
    // attributes; per ODBC, 0 means no time-out.
    handle_.Check(SQLSetStmtAttr(
                      handle_.Get(), SQL_ATTR_QUERY_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(queryTimeoutSeconds)), 0),
                  "The ODBC driver refuses the command time-out.");
}

void OdbcStatement::ExecDirect(const std::string& text) {
    OdbcWideString wide = ToOdbcWide(text);
    // The length is counted in wide characters, not bytes, so the text needs no terminator.
    handle_.Check(SQLExecDirectW(handle_.Get(), wide.data(), static_cast<SQLINTEGER>(wide.size())),
                  "The statement failed.");
}

bool OdbcStatement::SkipToResultWithColumns() {
    for (;;) {
        SQLSMALLINT columns = 0;
        // A result with zero columns is a row count (INSERT, UPDATE, SET ...); each one is stepped
        // over with SQLMoreResults until a result with columns or the end.
        handle_.Check(SQLNumResultCols(handle_.Get(), &columns), "The result cannot be read.");
        if (columns > 0)
            return true;
        SQLRETURN rc = SQLMoreResults(handle_.Get());
        if (rc == SQL_NO_DATA)
            return false;
        // Errors of a later statement in the batch surface here, once SQLMoreResults reaches them.
        handle_.Check(rc, "The result cannot be read.");
    }
}

std::vector<OdbcStatement::Column> OdbcStatement::DescribeColumns() {
    SQLSMALLINT count = 0;
    handle_.Check(SQLNumResultCols(handle_.Get(), &count), "The result cannot be read.");
    std::vector<Column> columns;
    for (SQLUSMALLINT number = 1; number <= count; ++number) {
        // The buffer and the 512 passed below are counted in characters. For a longer name the
        // driver cuts it, but nameLength still reports the full length, so the min below clamps it
        // to the 511 characters the buffer holds.
        SQLWCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        handle_.Check(SQLDescribeColW(handle_.Get(), number, name, 512, &nameLength, &type, &size,
                                      &digits, &nullable),
                      "The result's columns cannot be read.");
        size_t length = nameLength < 0 ? 0 : std::min<size_t>(static_cast<size_t>(nameLength), 511);
        columns.push_back({FromOdbcWide(name, length), type});
    }
    return columns;
}

bool OdbcStatement::Fetch() {
    // SQL_NO_DATA ends the current result set and is no error.
    SQLRETURN rc = SQLFetch(handle_.Get());
    if (rc == SQL_NO_DATA)
        return false;
    handle_.Check(rc, "The next row cannot be read.");
    return true;
}

TSqlField OdbcStatement::ReadColumn(SQLUSMALLINT number, SQLSMALLINT sqlType) {
    SQLLEN indicator = 0;
    if (IsIntegerType(sqlType)) {
        SQLBIGINT value = 0;
        handle_.Check(SQLGetData(handle_.Get(), number, SQL_C_SBIGINT, &value, 0, &indicator),
                      "A value cannot be read.");
        // Only the indicator tells NULL apart from 0; value stays 0 in both cases.
        return indicator == SQL_NULL_DATA ? TSqlField() : TSqlField::FromInteger(value);
    }
    if (IsFloatType(sqlType)) {
        double value = 0;
        handle_.Check(SQLGetData(handle_.Get(), number, SQL_C_DOUBLE, &value, 0, &indicator),
                      "A value cannot be read.");
        return indicator == SQL_NULL_DATA ? TSqlField() : TSqlField::FromFloat(value);
    }
    if (IsDateTimeType(sqlType)) {
        SQL_TIMESTAMP_STRUCT value = {};
        handle_.Check(
            SQLGetData(handle_.Get(), number, SQL_C_TYPE_TIMESTAMP, &value, 0, &indicator),
            "A value cannot be read.");
        if (indicator == SQL_NULL_DATA)
            return TSqlField();
        // A SQL_TYPE_DATE value converted to a timestamp has zero time fields, so a date becomes
        // midnight of that day.
        return TSqlField::FromDateTime(
            EncodeDateTime({value.year, value.month, value.day, value.hour, value.minute,
                            value.second, MillisecondsOf(value.fraction)}));
    }
    // Every other type, decimal and numeric included, is read as text, so its digits stay as the
    // driver formats them.
    TSqlField text = ReadText(number);
    // Fixed-length columns (sysprocesses' nchar hostname, status, cmd ...) come padded with
    // blanks; like a data access layer's fixed-char trimming, hand out the text without them.
    if ((sqlType == SQL_CHAR || sqlType == SQL_WCHAR) && !text.IsNull()) {
        std::string value = text.AsString();
        // For an all-blank value find_last_not_of returns npos, and npos + 1 wraps to 0, so
        // everything is erased: "   " becomes "". Only spaces are trimmed, not tabs.
        value.erase(value.find_last_not_of(' ') + 1);
        return TSqlField::FromText(std::move(value));
    }
    return text;
}

TSqlField OdbcStatement::ReadText(SQLUSMALLINT number) {
    // Long values (nvarchar(max), text) come in pieces: read until the driver has no more.
    constexpr size_t kChunk = 4096;
    // The buffer holds 4096 SQLWCHARs; the length passed to SQLGetData is sizeof(buffer), in
    // bytes, as SQLGetData expects.
    SQLWCHAR buffer[kChunk];
    OdbcWideString text;
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc =
            SQLGetData(handle_.Get(), number, SQL_C_WCHAR, buffer, sizeof(buffer), &indicator);
        // SQL_NO_DATA means earlier calls already returned the whole value, so the text gathered
        // so far is the value.
        if (rc == SQL_NO_DATA)
            break;
        handle_.Check(rc, "A value cannot be read.");
        if (indicator == SQL_NULL_DATA)
            return TSqlField();
        // When the value does not fit, the driver fills the buffer but keeps room for a
        // terminator, so 4095 characters arrive. The indicator is then the remaining length in
        // bytes (at least sizeof(buffer)) or SQL_NO_TOTAL. Example: 10000 characters arrive as
        // 4095, 4095 and a final 1810, whose indicator of 3620 bytes is below 8192 and ends the
        // loop.
        const bool truncated =
            indicator == SQL_NO_TOTAL || static_cast<size_t>(indicator) >= sizeof(buffer);
        const size_t units =
            truncated ? kChunk - 1 : static_cast<size_t>(indicator) / sizeof(SQLWCHAR);
        text.append(buffer, units);
        if (!truncated)
            break;
    }
    return TSqlField::FromText(FromOdbcWide(text.data(), text.size()));
}

void OdbcStatement::DrainResults() {
    for (;;) {
        // Each further result is stepped over; the first failing step throws and leaves the rest
        // unread.
        SQLRETURN rc = SQLMoreResults(handle_.Get());
        if (rc == SQL_NO_DATA)
            return;
        handle_.Check(rc, "The statement failed.");
    }
}

long long OdbcStatement::RowCount() {
    SQLLEN count = -1;
    // A failed call gives -1, the same value ODBC uses for a count that is not available, so
    // callers cannot tell the two apart.
    if (!SQL_SUCCEEDED(SQLRowCount(handle_.Get(), &count)))
        return -1;
    return count;
}

}  // namespace quenvar

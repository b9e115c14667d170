/*
 * Helpers shared by the model tests for logging in, running a batch expected to hold one
 * statement, reading typed cells by column name, and sending control commands and parsing their
 * replies. Each problem is reported as a non-fatal gtest failure, and a fallback value (0, -1, an
 * empty string, a default result or JSON null) is returned so the calling test goes on.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "model/SimDatabase.h"

namespace qsim::test {

// Logs in and returns the session's spid; fails the test when the login is refused.
inline int16_t LoginAs(SimDatabase& database, const std::string& user,
                       const std::string& password = "demo", const std::string& host = "TESTHOST") {
    // The database field is empty, and the last field is fixed at 4242 for every login these
    // helpers make.
    const auto result = database.Login({user, password, host, "model tests", "", 4242});
    if (!std::holds_alternative<int16_t>(result)) {
        ADD_FAILURE() << "login of " << user << " failed: " << std::get<SqlMessage>(result).text;
        return 0;
    }
    return std::get<int16_t>(result);
}

// The single statement's result of a batch.
inline StatementResult RunOne(SimDatabase& database, int16_t spid, const std::string& sql) {
    const BatchReply reply = database.ExecuteBatch(spid, sql);
    EXPECT_EQ(reply.statements.size(), 1u) << sql;
    // With no statements, a default StatementResult without a result set is returned. With
    // several, only the first is returned.
    return reply.statements.empty() ? StatementResult{} : reply.statements.front();
}

// Compares names exactly and returns the first match, so "" finds the first unnamed column. A
// missing name fails the test and yields 0, which makes Cell read the first column instead.
inline std::size_t ColumnIndex(const ResultSet& set, const std::string& name) {
    for (std::size_t i = 0; i < set.columns.size(); ++i) {
        if (set.columns[i].name == name) {
            return i;
        }
    }
    ADD_FAILURE() << "no column " << name;
    return 0;
}

inline const Value& Cell(const ResultSet& set, std::size_t row, const std::string& column) {
    // at() throws std::out_of_range when the row or column index is past the end.
    return set.rows.at(row).at(ColumnIndex(set, column));
}

inline int64_t IntCell(const ResultSet& set, std::size_t row, const std::string& column) {
    const Value& value = Cell(set, row, column);
    EXPECT_TRUE(std::holds_alternative<int64_t>(value)) << column;
    // A cell of another type fails the test and yields -1.
    return std::holds_alternative<int64_t>(value) ? std::get<int64_t>(value) : -1;
}

inline std::string TextCell(const ResultSet& set, std::size_t row, const std::string& column) {
    const Value& value = Cell(set, row, column);
    EXPECT_TRUE(std::holds_alternative<std::string>(value)) << column;
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "";
}

inline void ExpectOk(SimDatabase& database, const std::string& line) {
    const std::string reply = database.Command(line);
    // Only "ok" alone or "ok " followed by more counts; any other reply fails the test and shows
    // the command with its reply.
    EXPECT_TRUE(reply == "ok" || reply.rfind("ok ", 0) == 0) << line << " -> " << reply;
}

// The spid that "process add" returned.
inline int16_t AddProcess(SimDatabase& database, const std::string& json) {
    const std::string reply = database.Command("process add " + json);
    EXPECT_EQ(reply.rfind("ok ", 0), 0u) << json << " -> " << reply;
    // The spid is the number after "ok "; a refused add yields 0.
    return reply.rfind("ok ", 0) == 0 ? static_cast<int16_t>(std::stoi(reply.substr(3))) : 0;
}

inline const SqlMessage* FirstError(const StatementResult& result) {
    for (const SqlMessage& message : result.messages) {
        // Only messages above severity 10 count as errors, so severity-0 informational messages
        // are skipped.
        if (message.severity > 10) {
            return &message;
        }
    }
    return nullptr;
}

// The sysprocesses row of spid as the "processes" command lists it; null when there is none.
inline nlohmann::json FindProcess(SimDatabase& database, int16_t spid) {
    const std::string reply = database.Command("processes");
    EXPECT_EQ(reply.rfind("ok [", 0), 0u) << reply;
    // Parsing without exceptions gives a discarded value on bad JSON, which is not an array, so
    // the result is null.
    const auto rows = nlohmann::json::parse(reply.substr(3), nullptr, false);
    if (rows.is_array()) {
        for (const auto& row : rows) {
            // A row without a spid field compares as 0.
            if (row.value("spid", 0) == spid) {
                return row;
            }
        }
    }
    return nullptr;
}

// One counter of the "stats" reply.
inline int64_t Stat(SimDatabase& database, const std::string& name) {
    const std::string reply = database.Command("stats");
    // The leading space keeps the name from matching the end of a longer counter name. For "ok
    // rpcs=2 inputbuffer=1" and name rpcs, at is 2, the value starts at 2 + 4 + 2 = 8, and stoll
    // reads 2, stopping at the following space.
    const auto at = reply.find(" " + name + "=");
    EXPECT_NE(at, std::string::npos) << reply;
    return at == std::string::npos ? -1 : std::stoll(reply.substr(at + name.size() + 2));
}

}  // namespace qsim::test

#pragma once

#include <string>
#include <vector>

#include "engine/sqlserver/SqlField.h"

namespace quenvar {

class TSqlConnection;

// A statement on a TSqlConnection in the manner of a data access layer's query: set the SQL
// lines, then Open (a result set is expected) or Execute (none is). Open reads every row of the
// first result set into memory (blocking snapshots are small), so the rows stay readable after
// the statement has ended and the connection is free for the next statement.
//
//   query.SQL() = {"select spid, hostname", "from master.dbo.sysprocesses"};
//   query.Open();
//   for (; !query.Eof(); query.Next()) use(query.FieldByName("spid").AsInteger());
//
// Every failure throws OdbcError. Open and Execute connect the connection when it is not
// connected. A statement that runs past CommandTimeout is cancelled (OdbcError::IsTimeout); the
// connection is usable afterwards, or, when its link died, reconnects at the next statement.
class TSqlQuery {
public:
    explicit TSqlQuery(TSqlConnection& connection);
    TSqlQuery(const TSqlQuery&) = delete;
    TSqlQuery& operator=(const TSqlQuery&) = delete;

    TSqlConnection& Connection() const { return connection_; }

    // The statement as lines; they are joined with line breaks when sent.
    std::vector<std::string>& SQL() { return sql_; }
    const std::vector<std::string>& SQL() const { return sql_; }
    void SetSQLText(const std::string& text);  // one statement text (may hold line breaks)
    std::string SQLText() const;

    // Seconds a statement may run before it is cancelled; 0 means no limit.
    void SetCommandTimeout(int seconds) { commandTimeout_ = seconds < 0 ? 0 : seconds; }
    int CommandTimeout() const { return commandTimeout_; }

    // Runs the statement and reads its first result set (statements before it that return no
    // columns are skipped); positioned on the first row. Throws OdbcError when the statement
    // fails or returns no result set.
    void Open();
    // Runs the statement without a result set; returns the rows affected (-1 when unknown).
    long long Execute();
    // Drops the rows read by Open; the SQL lines stay.
    void Close();
    bool Active() const { return active_; }

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    void First() { row_ = 0; }
    void Next();
    bool Eof() const { return row_ >= rows_.size(); }
    int RecNo() const { return static_cast<int>(row_); }  // 0-based index of the current row

    int FieldCount() const { return static_cast<int>(columns_.size()); }
    const std::string& FieldName(int index) const;
    bool HasField(const std::string& name) const;  // case-insensitive
    // The current row's value of a column by name (case-insensitive) or by 0-based position.
    // A name the result does not have, or a position out of range, throws OdbcError; with no
    // current row (empty result, past the end) the value reads as NULL.
    const TSqlField& FieldByName(const std::string& name) const;
    const TSqlField& Fields(int index) const;

private:
    int FieldIndex(const std::string& name) const;

    TSqlConnection& connection_;
    std::vector<std::string> sql_;
    int commandTimeout_ = 0;
    bool active_ = false;
    std::vector<std::string> columns_;
    std::vector<std::vector<TSqlField>> rows_;
    size_t row_ = 0;
};

}  // namespace quenvar

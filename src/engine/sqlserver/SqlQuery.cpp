/*
 * Runs SQL on a TSqlConnection through an OdbcStatement and keeps the result of Open in memory as
 * column names and rows of TSqlField, with row_ as the cursor. Open and Execute first drop the
 * previous result with Close, fetch the connection handle (which may connect), and run the round
 * trip inside Guarded, which closes a connection whose link died and rewords the error. After
 * Open, First, Next, Eof and the field readers only read the stored rows and never reach the
 * server.
 */
#include "engine/sqlserver/SqlQuery.h"

#include "engine/sqlserver/OdbcError.h"
#include "engine/sqlserver/OdbcStatement.h"
#include "engine/sqlserver/SqlConnection.h"

namespace quenvar {

namespace {

// Folds only A to Z; any other byte, such as part of a UTF-8 letter, must match exactly.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// A single shared Null value, so a reference can be returned when there is no current row.
const TSqlField& NullField() {
    static const TSqlField field;
    return field;
}

// Runs one statement round trip. When it fails because the link died, the connection is closed
// (after the statement handle is gone) so the next statement opens a fresh one, and the error
// says what happened: the driver's own text for it can be as vague as "Unknown error".
template <typename Body>
auto Guarded(TSqlConnection& connection, Body body) {
    try {
        return body();
    } catch (const OdbcError& error) {
        // An error that does not report a lost link is rethrown unchanged while the connection
        // still looks alive; if the connection now reports dead, the error is handled as a lost
        // link even though the driver did not flag it.
        if (!error.IsConnectionLost() && connection.Connected())
            throw;
        connection.MarkLinkLost();
        // A time-out is rethrown as it is, so the caller can still tell it from other failures,
        // but the connection has been dropped first.
        if (error.IsTimeout())
            throw;
        throw OdbcError("The connection to the server was lost: " + error.Message(),
                        error.IsConnectionLost() ? error.SqlState() : "08S01", error.NativeError());
    }
}

}  // namespace

TSqlQuery::TSqlQuery(TSqlConnection& connection) : connection_(connection) {}

void TSqlQuery::SetSQLText(const std::string& text) {
    // Replaces all lines with one.
    sql_.assign(1, text);
}

std::string TSqlQuery::SQLText() const {
    std::string text;
    // Lines are joined without a trailing break: {"a", "b"} becomes "a\nb".
    for (size_t i = 0; i < sql_.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += sql_[i];
    }
    return text;
}

void TSqlQuery::Open() {
    Close();
    // Connecting comes first and outside the guard: a failed login is no lost link.
    auto dbc = static_cast<SQLHDBC>(connection_.NativeHandle());
    // Rows are built in a local and moved into rows_ only after the fetch and the drain succeed,
    // so any failure leaves the query closed (Close already ran) with active_ still false.
    Guarded(connection_, [this, dbc] {
        OdbcStatement statement(dbc, commandTimeout_);
        statement.ExecDirect(SQLText());
        if (!statement.SkipToResultWithColumns())
            throw OdbcError("The statement returned no result set.");
        std::vector<OdbcStatement::Column> columns = statement.DescribeColumns();
        std::vector<std::vector<TSqlField>> rows;
        while (statement.Fetch()) {
            std::vector<TSqlField>& row = rows.emplace_back();
            row.reserve(columns.size());
            for (size_t i = 0; i < columns.size(); ++i)
                row.push_back(
                    statement.ReadColumn(static_cast<SQLUSMALLINT>(i + 1), columns[i].sqlType));
        }
        statement.DrainResults();
        for (OdbcStatement::Column& column : columns)
            columns_.push_back(std::move(column.name));
        rows_ = std::move(rows);
    });
    // With zero rows Eof is true at once.
    row_ = 0;
    active_ = true;
}

long long TSqlQuery::Execute() {
    Close();
    auto dbc = static_cast<SQLHDBC>(connection_.NativeHandle());
    return Guarded(connection_, [this, dbc] {
        OdbcStatement statement(dbc, commandTimeout_);
        statement.ExecDirect(SQLText());
        long long affected = statement.RowCount();
        statement.DrainResults();
        return affected;
    });
}

void TSqlQuery::Close() {
    active_ = false;
    columns_.clear();
    rows_.clear();
    row_ = 0;
}

void TSqlQuery::Next() {
    // The cursor stops at rows_.size(), so Eof stays true and Fields never indexes past the end.
    if (row_ < rows_.size())
        ++row_;
}

const std::string& TSqlQuery::FieldName(int index) const {
    if (index < 0 || index >= FieldCount())
        throw OdbcError("Field index " + std::to_string(index) + " is out of range.");
    return columns_[static_cast<size_t>(index)];
}

int TSqlQuery::FieldIndex(const std::string& name) const {
    // On duplicate column names the first one wins; -1 means no match.
    for (size_t i = 0; i < columns_.size(); ++i)
        if (SameName(columns_[i], name))
            return static_cast<int>(i);
    return -1;
}

bool TSqlQuery::HasField(const std::string& name) const {
    return FieldIndex(name) >= 0;
}

const TSqlField& TSqlQuery::FieldByName(const std::string& name) const {
    int index = FieldIndex(name);
    if (index < 0)
        throw OdbcError("Field '" + name + "' not found.");
    return Fields(index);
}

const TSqlField& TSqlQuery::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        throw OdbcError("Field index " + std::to_string(index) + " is out of range.");
    // The range test comes first, so a bad index throws even on an empty result; only a valid
    // index reads as Null with no current row.
    if (Eof())
        return NullField();
    return rows_[row_][static_cast<size_t>(index)];
}

}  // namespace quenvar

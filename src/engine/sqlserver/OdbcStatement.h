#pragma once

#include <string>
#include <vector>

#include "engine/sqlserver/OdbcHandle.h"
#include "engine/sqlserver/SqlField.h"

namespace quenvar {

// One statement handle on an open connection: runs a batch and walks its results.
class OdbcStatement {
public:
    struct Column {
        std::string name;
        SQLSMALLINT sqlType = 0;
    };

    OdbcStatement(SQLHDBC connection, int queryTimeoutSeconds);

    // Sends the batch; a statement that affects no rows is no failure.
    void ExecDirect(const std::string& text);
    // Moves to the first result that has columns, skipping row counts; false when none is left.
    bool SkipToResultWithColumns();
    std::vector<Column> DescribeColumns();
    bool Fetch();
    // The value of a column (1-based) of the fetched row, read whole whatever its length.
    TSqlField ReadColumn(SQLUSMALLINT number, SQLSMALLINT sqlType);
    // Reads past every remaining result so their errors surface and the link is clean.
    void DrainResults();
    long long RowCount();

private:
    TSqlField ReadText(SQLUSMALLINT number);

    OdbcHandle handle_;
};

}  // namespace quenvar

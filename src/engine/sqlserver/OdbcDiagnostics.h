#pragma once

#include <sql.h>

#include <string>
#include <vector>

#include "engine/sqlserver/OdbcError.h"

namespace quenvar {

// One diagnostic record of an ODBC handle.
struct OdbcDiagnostic {
    std::string sqlState;
    long nativeError = 0;
    std::string text;  // as the driver gives it, "[FreeTDS][SQL Server]..." tags included
};

std::vector<OdbcDiagnostic> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// The text without the leading bracketed tags the driver manager and the driver put in front.
std::string StripDriverTags(const std::string& text);

// The error a user should see for a set of records: the server's own message (a record that
// carries a SQL Server error number) when there is one, otherwise the first record's text.
OdbcError ErrorFromDiagnostics(const std::vector<OdbcDiagnostic>& records, const char* what);

}  // namespace quenvar

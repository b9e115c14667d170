#pragma once

#include <string>

namespace quenvar {

class TSqlQuery;

// Closes the query, loads the named SQL template into its lines (a name that is no template is
// itself the statement, e.g. "dbcc inputbuffer(53)") and opens it: a result set is expected and
// the query stands on its first row. Errors reach the caller as OdbcError.
void RunTemplate(TSqlQuery& query, const std::string& name);

}  // namespace quenvar

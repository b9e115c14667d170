#pragma once

namespace quenvar {

class TSqlQuery;
class TProcessList;

// Appends one record per row of the open query, from its current row on, reading the columns of
// the process row by name (ProcessColumns): ct loses its milliseconds, login_time and last_batch
// keep theirs, NULL gives 0 or empty, sqlcommand is read only when the result has that column,
// and the short texts are cut and trimmed as the history stores them, so what is shown and what
// is stored agree. firstseen, newevent and newblocking are left as they are. Errors reach the
// caller as OdbcError.
void ReadSnapshot(TSqlQuery& query, TProcessList& list);

}  // namespace quenvar

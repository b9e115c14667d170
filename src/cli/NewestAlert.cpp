/*
 * Opens the history database read-only with a two-second busy timeout and returns the status and
 * result of the alertinfo row with the highest id. An empty table gives none, and so does any
 * exception, such as a missing file.
 */
#include "NewestAlert.h"

#include <sqlite3.h>

#include <exception>

#include "engine/history/SqliteDatabase.h"
#include "engine/history/SqliteStatement.h"

namespace quenvar {

std::optional<AlertOutcome> ReadNewestAlert(const std::string& historyFile) {
    try {
        SqliteDatabase database(historyFile, SQLITE_OPEN_READONLY);
        database.SetBusyTimeout(2000);
        SqliteStatement newest(database,
                               "select status, result from alertinfo order by id desc limit 1");
        if (!newest.Step())
            return std::nullopt;
        // A NULL result column becomes an empty string.
        return AlertOutcome{newest.ColumnInt(0), newest.IsNull(1) ? "" : newest.ColumnText(1)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quenvar

#include "engine/history/SqliteTransaction.h"

#include <sqlite3.h>

#include "engine/history/SqliteDatabase.h"

namespace quenvar {

SqliteTransaction::SqliteTransaction(SqliteDatabase& database) : database_(database) {
    database_.Execute("begin immediate");
}

SqliteTransaction::~SqliteTransaction() {
    // SQLite may already have rolled back on its own (e.g. after a full disk); that is fine.
    if (open_ && !sqlite3_get_autocommit(database_.Handle()))
        sqlite3_exec(database_.Handle(), "rollback", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
    database_.Execute("commit");
    open_ = false;
}

}  // namespace quenvar

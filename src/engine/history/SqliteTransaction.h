#pragma once

namespace quenvar {

class SqliteDatabase;

// A write transaction: BEGIN IMMEDIATE in the constructor (takes the write lock at once, waiting
// up to the busy time-out), ROLLBACK in the destructor unless Commit was called.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& database);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void Commit();

private:
    SqliteDatabase& database_;
    bool open_ = true;
};

}  // namespace quenvar

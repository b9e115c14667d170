/*
 * Builds process records and snapshots for the history tests and gives them a second, read-only
 * view of a history file. MakeProcess derives every field of a record from its spid, so records in
 * one snapshot differ. MakeSnapshot lines records up under consecutive spids for one poll time.
 * HistoryReader opens the file read-only with a busy timeout, so it can count and query tables
 * while another object holds the same file for writing.
 */
#pragma once

#include <string>
#include <vector>

#include <sqlite3.h>

#include "engine/history/SqliteDatabase.h"
#include "engine/history/SqliteStatement.h"
#include "engine/process/ProcessList.h"
#include "platform/DateTime.h"

namespace quenvar::test {

// A process record with every field set, distinct per spid.
inline TProcessItem MakeProcess(int spid, TDateTime pollTime) {
    TProcessItem item;
    item.dt = spid * 3;
    item.ct = pollTime;
    item.dbname = "sales";
    // Odd spids are blocked by the spid one below and name it here, as "app01 (52)" for spid 53;
    // even spids get an empty blockname, which marks a head blocker.
    item.blockname = spid % 2 ? "app01 (" + std::to_string(spid - 1) + ")" : "";
    item.spid = spid;
    item.kpid = 4000 + spid;
    // Kept in step with blockname: odd spids point at spid - 1, even spids at 0.
    item.blocked = spid % 2 ? spid - 1 : 0;
    item.cpu = 100 + spid;
    // Beyond the 32-bit integer range, so a value cut to 32 bits would not read back; spid 53
    // gives 3000000053.
    item.physical_io = 3000000000LL + spid;
    item.memusage = 7 + spid;
    // Both times carry milliseconds (123 and 997), so a store that drops fractions of a second
    // would not compare equal.
    item.login_time = EncodeDateTime({2024, 3, 1, 8, 0, 0, 123});
    item.last_batch = EncodeDateTime({2024, 3, 1, 9, 30, 15, 997});
    item.status = "sleeping";
    item.hostname = "app01";
    item.cmd = "SELECT";
    item.nt_domain = "CORP";
    item.nt_username = "svc";
    item.loginame = "CORP\\svc";
    item.program_name = "Billing";
    item.sqlcommand =
        "update accounts set balance = balance - 1 where id = " + std::to_string(spid);
    // True for even spids only; newblocking is always true, so the two flags differ for odd spids.
    item.newevent = spid % 2 == 0;
    item.newblocking = true;
    return item;
}

// Spids run from firstSpid to firstSpid + count - 1; a count of 0 gives an empty list, which
// callers use as "no blocking".
inline TProcessList MakeSnapshot(int count, TDateTime pollTime, int firstSpid = 51) {
    TProcessList list;
    for (int i = 0; i < count; ++i)
        list.Add() = MakeProcess(firstSpid + i, pollTime);
    return list;
}

// A separate connection for looking at a history file the way another program would.
class HistoryReader {
public:
    explicit HistoryReader(const std::string& path) : database_(path, SQLITE_OPEN_READONLY) {
        // Waits instead of failing at once when the writer holds a lock on the file.
        database_.SetBusyTimeout(10000);
    }

    long long Count(const std::string& table) {
        // The table name is pasted into the SQL text, so callers pass only fixed table names.
        SqliteStatement count(database_, "select count(*) from " + table);
        count.Step();
        return count.ColumnInt64(0);
    }

    // Every row of a query, each column as text ("NULL" for null).
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        SqliteStatement query(database_, sql);
        std::vector<std::vector<std::string>> rows;
        while (query.Step()) {
            std::vector<std::string> row;
            for (int i = 0; i < query.ColumnCount(); ++i)
                row.push_back(query.IsNull(i) ? "NULL" : query.ColumnText(i));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    SqliteDatabase& Database() { return database_; }

private:
    SqliteDatabase database_;
};

}  // namespace quenvar::test
